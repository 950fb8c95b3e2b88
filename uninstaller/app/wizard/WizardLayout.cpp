#include "uninstaller/app/wizard/WizardLayout.h"

#include "uninstaller/app/Resource.h"
#include "uninstaller/support/ini/IniText.h"

#include <commctrl.h>

const LayoutEntry FRAME_LAYOUT[] = {
    {0, L"TITLE", L"TITLE", 250, 200, 586, 362},
    {IDC_BACK, L"BUTTON", L"BACK", 292, 307, 88, 21},
    {IDC_NEXT, L"BUTTON", L"NEXT", 380, 307, 88, 21},
    {IDCANCEL, L"BUTTON", L"CANCEL", 480, 307, 88, 21},
    {IDC_BANNER_LINE, nullptr, nullptr, 0, 58, 586, 2},
    {IDC_BUTTON_LINE, nullptr, nullptr, 0, 294, 586, 2},
    {0, nullptr, nullptr, 0, 0, 0, 0},
};

const LayoutEntry PROGRESS_LAYOUT[] = {
    {0, L"TITLE", L"UNINSTALL", 0, 60, 586, 234},
    {IDC_PROGRESS_TEXT_00, L"LABEL", L"UNINSTALL_00", 49, 22, 482, 40},
    {IDC_PROGRESS_TEXT_01, L"LABEL", L"UNINSTALL_01", 49, 62, 482, 40},
    {IDC_PROGRESS_ITEM, L"LABEL", L"UNINSTALL_02", 49, 82, 482, 20},
    {IDC_PROGRESS_BAR, nullptr, nullptr, 49, 102, 482, 17},
    {0, nullptr, nullptr, 0, 0, 0, 0},
};

const LayoutEntry FINISH_LAYOUT[] = {
    {0, L"TITLE", L"FINISH", 164, 0, 422, 294},
    {IDC_FINISH_TITLE, L"LABEL", L"FINISH_00", 37, 12, 342, 50},
    {IDC_FINISH_TEXT, L"LABEL", L"FINISH_01", 37, 72, 342, 40},
    {0, nullptr, nullptr, 0, 0, 0, 0},
};

const LayoutEntry REBOOT_LAYOUT[] = {
    {0, L"TITLE", L"FINISH", 164, 0, 422, 294},
    {IDC_FINISH_TITLE, L"LABEL", L"FINISH_00", 37, 12, 342, 50},
    {IDC_FINISH_TEXT, L"LABEL", L"FINISH_02", 37, 72, 342, 40},
    {IDC_FINISH_RESTART_TEXT, L"LABEL", L"FINISH_03", 37, 130, 342, 40},
    {IDC_RESTART_NOW, L"LABEL", L"FINISH_04", 37, 175, 300, 40},
    {IDC_RESTART_LATER, L"LABEL", L"FINISH_05", 37, 210, 300, 40},
    {0, nullptr, nullptr, 0, 0, 0, 0},
};

const RECT IDB_BIG = {0, 0, 164, 294};
const RECT IDB_SMALL = {97, 13, 97 + 50, 13 + 50};
const RECT IDB_LONG = {0, 0, 586, 58};
const RECT IDB_RIGHT = {525, 5, 525 + 49, 5 + 49};
const RECT IDC_TITLE = {22, 10, 22 + 450, 10 + 20};
const RECT IDC_CONTENTS = {44, 25, 44 + 450, 25 + 35};

namespace {

// Texts of the layout are read into this many bytes.
constexpr DWORD LAYOUT_TEXT_BYTES = 2048;

void AddExStyle(HWND window, LONG_PTR add) {
    LONG_PTR style = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
    if ((style & add) != add) ::SetWindowLongPtrW(window, GWL_EXSTYLE, style | add);
}

}  // namespace

void ApplyLayout(HWND dialog, HFONT font, const LayoutEntry* table, int mode, const wchar_t* uiIniPath) {
    if (dialog == nullptr || table == nullptr) return;
    const LayoutEntry& self = table[0];
    if (mode == LAYOUT_SIZE_FRAME) {
        int height = ::GetSystemMetrics(SM_CYCAPTION) + self.height - 19;
        ::SetWindowPos(dialog, HWND_NOTOPMOST, 0, 0, self.width, height, SWP_NOMOVE);
    } else if (mode == LAYOUT_MOVE_PAGE) {
        ::MoveWindow(dialog, self.x, self.y, self.width, self.height, TRUE);
    }
    wchar_t text[LAYOUT_TEXT_BYTES / sizeof(wchar_t)];
    if (self.section != nullptr &&
        GetIniText(uiIniPath, self.section, self.key, nullptr, text, sizeof(text)) > 0) {
        ::SetWindowTextW(dialog, text);
    }
    for (const LayoutEntry* row = table + 1; row->controlId != 0; ++row) {
        HWND control = ::GetDlgItem(dialog, row->controlId);
        if (control == nullptr) continue;
        ::MoveWindow(control, row->x, row->y, row->width, row->height, TRUE);
        if (row->section == nullptr) continue;
        if (font != nullptr) ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (row->key != nullptr && GetIniText(uiIniPath, row->section, row->key, nullptr, text, sizeof(text)) > 0) {
            ::SetWindowTextW(control, text);
        }
        if (font != nullptr) ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
}

void MirrorLayout(HWND dialog, const LayoutEntry* table) {
    if (dialog == nullptr || table == nullptr) return;
    AddExStyle(dialog, WS_EX_LAYOUTRTL);
    for (const LayoutEntry* row = table + 1; row->controlId != 0; ++row) {
        HWND control = ::GetDlgItem(dialog, row->controlId);
        if (control == nullptr) continue;
        AddExStyle(control, WS_EX_LAYOUTRTL);
        wchar_t className[128];
        if (::GetClassNameW(control, className, 128) == 0) continue;
        if (::lstrcmpiW(className, WC_LISTVIEWW) == 0) {
            HWND header = reinterpret_cast<HWND>(::SendMessageW(control, LVM_GETHEADER, 0, 0));
            if (header != nullptr) AddExStyle(header, WS_EX_LAYOUTRTL);
        } else if (::lstrcmpiW(className, WC_COMBOBOXW) == 0) {
            COMBOBOXINFO info = {};
            info.cbSize = sizeof(info);
            if (::GetComboBoxInfo(control, &info)) {
                if (info.hwndItem != nullptr) AddExStyle(info.hwndItem, WS_EX_LAYOUTRTL);
                if (info.hwndList != nullptr) AddExStyle(info.hwndList, WS_EX_LAYOUTRTL);
            }
        } else if (::lstrcmpiW(className, WC_EDITW) == 0) {
            LONG_PTR exStyle = ::GetWindowLongPtrW(control, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_LAYOUTRTL);
            ::SetWindowLongPtrW(control, GWL_EXSTYLE, exStyle | WS_EX_RIGHT | WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR);
            ::SetWindowLongPtrW(control, GWL_STYLE, ::GetWindowLongPtrW(control, GWL_STYLE) | ES_RIGHT);
        }
    }
}

int FindLayoutRow(const LayoutEntry* table, int controlId, LayoutEntry* row) {
    if (table == nullptr) return 0;
    for (int index = 0; index == 0 || table[index].controlId != 0; ++index) {
        if (table[index].controlId == controlId) {
            if (row != nullptr) *row = table[index];
            return index;
        }
    }
    return 0;
}
