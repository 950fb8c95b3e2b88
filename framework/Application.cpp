#include "framework/Application.h"

#include <commctrl.h>

namespace framework {

bool InitCommonControlClasses() {
    INITCOMMONCONTROLSEX classes{};
    classes.dwSize = sizeof(classes);
    classes.dwICC = ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES | ICC_USEREX_CLASSES;
    return ::InitCommonControlsEx(&classes) != FALSE;
}

bool RegisterDialogClass(const wchar_t* name, HINSTANCE module) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    if (!::GetClassInfoExW(nullptr, L"#32770", &wc)) return false;
    wc.hInstance = module ? module : ::GetModuleHandleW(nullptr);
    wc.lpszClassName = name;
    return ::RegisterClassExW(&wc) != 0;
}

void RegisterForRestart() { ::RegisterApplicationRestart(nullptr, 0); }

}  // namespace framework
