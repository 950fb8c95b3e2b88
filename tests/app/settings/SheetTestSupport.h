// Running a property sheet in-process: the sheet runs modally as in the program, and a
// script of the test runs inside its loop once it shows, as a user at the keyboard
// would, and says which button ends it.
#pragma once

#include "framework/PropertySheet.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <utility>

// The script's answer: PSBTN_OK or PSBTN_CANCEL.
using SheetScript = std::function<int()>;

namespace sheet_test {

inline SheetScript& PendingScript() {
    static SheetScript script;
    return script;
}
inline framework::PropertySheet*& RunningSheet() {
    static framework::PropertySheet* sheet = nullptr;
    return sheet;
}

inline void CALLBACK RunScript(HWND, UINT, UINT_PTR timer, DWORD) {
    // Waits for the sheet's window; a script runs once.
    if (!RunningSheet()->Handle()) return;
    ::KillTimer(nullptr, timer);
    SheetScript script = std::exchange(PendingScript(), nullptr);
    const int button = script ? script() : PSBTN_CANCEL;
    ::PostMessageW(RunningSheet()->Handle(), PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
}

}  // namespace sheet_test

// Runs `sheet` modally with `owner`; `script` runs inside its loop once it shows.
// Returns the sheet's result: positive after OK, 0 after Cancel.
inline INT_PTR RunSheet(framework::PropertySheet& sheet, SheetScript script, HWND owner = nullptr) {
    sheet_test::PendingScript() = std::move(script);
    sheet_test::RunningSheet() = &sheet;
    ::SetTimer(nullptr, 0, 10, sheet_test::RunScript);
    const INT_PTR result = sheet.DoModal(owner);
    sheet_test::RunningSheet() = nullptr;
    return result;
}

// A control's own WS_VISIBLE, whatever its page's.
inline bool Shown(HWND page, int id) { return (::GetWindowLongPtrW(::GetDlgItem(page, id), GWL_STYLE) & WS_VISIBLE) != 0; }

// Sends `page` the notification a control sends its parent when the user works it.
inline void Command(HWND page, int id, UINT code) {
    ::SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(::GetDlgItem(page, id)));
}
// A click on a check box or button: the box changes its tick, then tells the page.
inline void Click(HWND page, int id) { ::SendMessageW(::GetDlgItem(page, id), BM_CLICK, 0, 0); }
