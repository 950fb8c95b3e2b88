#include "tests/e2e/support/WindowQueries.h"

#include "tests/e2e/support/RemoteMemory.h"

namespace e2e {
namespace {

struct Walk {
    DWORD process;
    bool visibleOnly;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM param) {
    auto* walk = reinterpret_cast<Walk*>(param);
    if (walk->process != 0 && ProcessOf(window) != walk->process) return TRUE;
    if (walk->visibleOnly && !::IsWindowVisible(window)) return TRUE;
    walk->found.push_back(window);
    return TRUE;
}

struct ChildSearch {
    const wchar_t* className;
    HWND found;
};

BOOL CALLBACK TakeChildOfClass(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<ChildSearch*>(param);
    if (ClassName(window) != search->className) return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

std::vector<HWND> TopLevelWindows(DWORD process, bool visibleOnly) {
    Walk walk{process, visibleOnly, {}};
    ::EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&walk));
    return walk.found;
}

HWND FindWindowWithProperty(const wchar_t* name, DWORD process) {
    for (HWND window : TopLevelWindows(process, false)) {
        if (::GetPropW(window, name)) return window;
    }
    return nullptr;
}

HWND FindVisibleWindow(DWORD process, const wchar_t* className, HWND except) {
    for (HWND window : TopLevelWindows(process, true)) {
        if (window != except && ClassName(window) == className) return window;
    }
    return nullptr;
}

std::wstring WindowText(HWND window) {
    const std::optional<LRESULT> length = SendBounded(window, WM_GETTEXTLENGTH, 0, 0);
    if (!length || *length <= 0) return {};
    std::wstring text(static_cast<size_t>(*length) + 1, L'\0');
    const std::optional<LRESULT> copied =
        SendBounded(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied ? static_cast<size_t>(*copied) : 0);
    return text;
}

std::wstring ClassName(HWND window) {
    wchar_t name[256];
    const int n = ::GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return std::wstring(name, n > 0 ? static_cast<size_t>(n) : 0);
}

std::wstring ControlText(HWND dialog, int id) {
    HWND control = ::GetDlgItem(dialog, id);
    return control ? WindowText(control) : std::wstring();
}

HWND FindChild(HWND parent, const wchar_t* className) {
    ChildSearch search{className, nullptr};
    ::EnumChildWindows(parent, TakeChildOfClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

DWORD ProcessOf(HWND window) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    return process;
}

}  // namespace e2e
