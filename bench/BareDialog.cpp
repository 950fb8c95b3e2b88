// The yardstick of the window benchmark: a plain Win32 dialog with a list view of as
// many rows as the command line says, filled at once, found by the window property
// "BareDialog" like Tandrel's by "Tandrel". WM_CLOSE ends it.
#include <windows.h>

#include <commctrl.h>

#include <cwchar>
#include <string>

namespace {

constexpr int kDialogId = 100;
constexpr int kListId = 1024;

INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        HWND list = ::GetDlgItem(dialog, kListId);
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH;
        column.cx = 400;
        ::SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        const int rows = static_cast<int>(lParam);
        for (int i = 0; i < rows; ++i) {
            std::wstring text = L"Device " + std::to_wstring(i + 1);
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = i;
            item.pszText = text.data();
            ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        ::SetPropW(dialog, L"BareDialog", reinterpret_cast<HANDLE>(1));
        return TRUE;
    }
    case WM_CLOSE:
        ::EndDialog(dialog, 0);
        return TRUE;
    case WM_DESTROY:
        ::RemovePropW(dialog, L"BareDialog");
        return FALSE;
    }
    return FALSE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    const int rows = static_cast<int>(std::wcstol(commandLine, nullptr, 10));
    return static_cast<int>(
        ::DialogBoxParamW(instance, MAKEINTRESOURCEW(kDialogId), nullptr, Procedure, static_cast<LPARAM>(rows)));
}
