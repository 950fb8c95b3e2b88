// A small dialog program that the harness's own tests drive, so the driving library
// is known to work before it meets Tandrel: a list whose double-click asks a
// question in a message box, a toolbar with an enabled and a disabled button, a tray
// icon whose menu quits, and a line that shows the locale and a variable it was
// started with.
#include "base/Format.h"
#include "tests/e2e/harness/HarnessTargetIds.h"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <string>

namespace {

constexpr UINT kTrayMessage = WM_APP + 1;
constexpr wchar_t kProperty[] = L"HarnessTarget";
const wchar_t* const kItems[] = {L"Alpha", L"Beta", L"\u30AC\u30F3\u30DE"};

NOTIFYICONDATAW TrayIcon(HWND dialog) {
    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof(icon);
    icon.hWnd = dialog;
    icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    icon.uCallbackMessage = kTrayMessage;
    icon.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    wcscpy_s(icon.szTip, kProperty);
    return icon;
}

void Initialise(HWND dialog) {
    ::SetPropW(dialog, kProperty, reinterpret_cast<HANDLE>(1));
    wchar_t note[256] = L"";
    ::GetEnvironmentVariableW(L"HARNESS_NOTE", note, 256);
    ::SetDlgItemTextW(dialog, IDC_TARGET_ENVIRONMENT,
                      base::Format(std::wstring_view(L"LCID=%04X NOTE=%s"), ::GetUserDefaultLCID(), note).c_str());

    HWND list = ::GetDlgItem(dialog, IDC_TARGET_LIST);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = 300;
    ::SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    for (int i = 0; i < 3; ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<wchar_t*>(kItems[i]);
        ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }

    HWND toolbar = ::CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT, 0, 0, 0, 0,
                                     dialog, nullptr, nullptr, nullptr);
    ::SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON buttons[3] = {};
    buttons[0] = {I_IMAGENONE, ID_TARGET_ENABLED, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0};
    buttons[1] = {0, 0, 0, BTNS_SEP, {}, 0, 0};
    buttons[2] = {I_IMAGENONE, ID_TARGET_DISABLED, 0, BTNS_BUTTON, {}, 0, 0};
    ::SendMessageW(toolbar, TB_ADDBUTTONSW, 3, reinterpret_cast<LPARAM>(buttons));
    ::SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);

    NOTIFYICONDATAW icon = TrayIcon(dialog);
    ::Shell_NotifyIconW(NIM_ADD, &icon);
}

void ShowTrayMenu(HWND dialog) {
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenuW(menu, MF_STRING, ID_TARGET_MENU_SHOW, L"&Show");
    ::AppendMenuW(menu, MF_STRING, ID_TARGET_MENU_QUIT, L"&Quit");
    POINT at;
    ::GetCursorPos(&at);
    ::SetForegroundWindow(dialog);
    ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, dialog, nullptr);
    ::PostMessageW(dialog, WM_NULL, 0, 0);
    ::DestroyMenu(menu);
}

void AskAboutItem(HWND dialog, int item) {
    wchar_t text[64] = L"";
    LVITEMW request{};
    request.pszText = text;
    request.cchTextMax = 64;
    ::SendDlgItemMessageW(dialog, IDC_TARGET_LIST, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&request));
    const int answer = ::MessageBoxW(dialog, text, L"Harness target", MB_OKCANCEL | MB_ICONEXCLAMATION);
    ::SetDlgItemTextW(dialog, IDC_TARGET_STATE,
                      base::Format(std::wstring_view(L"answer %d item %d"), answer, item).c_str());
}

INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        Initialise(dialog);
        return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom == IDC_TARGET_LIST && header->code == NM_DBLCLK) {
            AskAboutItem(dialog, reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
        }
        return TRUE;
    }
    case kTrayMessage:
        if (lParam == WM_RBUTTONDOWN) ShowTrayMenu(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == ID_TARGET_MENU_SHOW) ::SetDlgItemTextW(dialog, IDC_TARGET_STATE, L"menu show");
        if (LOWORD(wParam) == ID_TARGET_MENU_QUIT) ::EndDialog(dialog, TARGET_QUIT_CODE);
        if (LOWORD(wParam) == IDCANCEL) ::EndDialog(dialog, 0);
        return TRUE;
    case WM_DESTROY: {
        NOTIFYICONDATAW icon = TrayIcon(dialog);
        ::Shell_NotifyIconW(NIM_DELETE, &icon);
        ::RemovePropW(dialog, kProperty);
        return FALSE;
    }
    }
    return FALSE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    return static_cast<int>(::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_HARNESS_TARGET), nullptr, Procedure, 0));
}
