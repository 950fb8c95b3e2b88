#include "framework/Application.h"

#include <commctrl.h>

namespace framework {

bool InitCommonControlClasses() {
    INITCOMMONCONTROLSEX classes{};
    classes.dwSize = sizeof(classes);
    // More than the Windows 95 set: Windows registers the IP address control (the
    // broadcast page) only with ICC_INTERNET_CLASSES and ComboBoxEx (the easy-connection
    // page) only with ICC_USEREX_CLASSES, and without them those pages would not open.
    // Wine registers every class whatever is asked, so no test here can tell.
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
