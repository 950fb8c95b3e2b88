// What a test needs to create Tandrel's windows from its resources: the common
// controls, the main dialog's window class, and an owner that destroys a window.
#pragma once

#include "base/Handle.h"

#include <windows.h>
#include <commctrl.h>

namespace resources {

struct WindowTraits {
    using Type = HWND;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type h) { return h != nullptr; }
    static void Close(Type h) { ::DestroyWindow(h); }
};
using UniqueWindow = base::ScopedHandle<WindowTraits>;

// The control classes of the dialogs and the "Tandrel" class that the Japanese main
// dialog names, registered as the program's start-up does.
inline void PrepareWindowClasses() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES | ICC_USEREX_CLASSES};
    ::InitCommonControlsEx(&controls);
    WNDCLASSW dialogClass{};
    if (!::GetClassInfoW(::GetModuleHandleW(nullptr), L"Tandrel", &dialogClass) &&
        ::GetClassInfoW(nullptr, L"#32770", &dialogClass)) {
        dialogClass.hInstance = ::GetModuleHandleW(nullptr);
        dialogClass.lpszClassName = L"Tandrel";
        ::RegisterClassW(&dialogClass);
    }
}

// A hidden top-level window for child templates (property pages) and controls.
inline UniqueWindow HiddenHost() {
    return UniqueWindow(::CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr));
}

}  // namespace resources
