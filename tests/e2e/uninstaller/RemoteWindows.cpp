#include "RemoteWindows.h"

#include "AppTestSupport.h"

namespace {

constexpr int kMessageBoxTextId = 0xFFFF;

struct Search {
    DWORD processId;
    int controlId;
    HWND found;
};

BOOL CALLBACK Visit(HWND window, LPARAM parameter) {
    Search* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    wchar_t className[16] = {};
    ::GetClassNameW(window, className, 16);
    if (owner != search->processId || std::wstring(className) != L"#32770" || !::IsWindowVisible(window) ||
        ::GetDlgItem(window, search->controlId) == nullptr) {
        return TRUE;
    }
    search->found = window;
    return FALSE;
}

}  // namespace

HWND FindDialogWith(DWORD processId, int controlId) {
    Search search = {processId, controlId, nullptr};
    ::EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindMessageBox(DWORD processId) { return FindDialogWith(processId, kMessageBoxTextId); }

HWND FindPage(HWND frame, int controlId) {
    for (HWND child = ::GetWindow(frame, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::GetDlgItem(child, controlId) != nullptr) return child;
    }
    return nullptr;
}

std::wstring TextOf(HWND window) {
    wchar_t text[1024] = {};
    DWORD_PTR length = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &length);
    return text;
}

std::wstring ControlText(HWND dialog, int controlId) { return TextOf(::GetDlgItem(dialog, controlId)); }

bool IsControlEnabled(HWND dialog, int controlId) { return ::IsWindowEnabled(::GetDlgItem(dialog, controlId)) != 0; }

bool IsButtonChecked(HWND dialog, int controlId) {
    DWORD_PTR state = 0;
    ::SendMessageTimeoutW(::GetDlgItem(dialog, controlId), BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &state);
    return state == BST_CHECKED;
}

void Click(HWND dialog, int controlId) { ::PostMessageW(::GetDlgItem(dialog, controlId), BM_CLICK, 0, 0); }

std::wstring AnswerMessageBox(DWORD processId, int button) {
    HWND box = nullptr;
    if (!WaitUntil([&] { return (box = FindMessageBox(processId)) != nullptr; })) return L"";
    const std::wstring text = ControlText(box, kMessageBoxTextId);
    Click(box, button);
    return text;
}
