#include "app/HiddenOwnerWindow.h"

namespace {

constexpr wchar_t kClassName[] = L"Tandrel Owner";

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A WM_CLOSE sent to every top-level window of the process (as some tools do) would
    // otherwise destroy the owner and the main window with it, past the main window's
    // own close, which hides a resident program or asks before the exit. The main
    // window gets its own WM_CLOSE from such a tool.
    if (message == WM_CLOSE) return 0;
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HiddenOwnerWindow::HiddenOwnerWindow(const std::wstring& title, HICON icon) {
    const HINSTANCE program = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = OwnerProc;
    windowClass.hInstance = program;
    windowClass.lpszClassName = kClassName;
    // Registered by an earlier run in the same process, the class is there already.
    if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
    // A pop-up, not a message-only window: only a real top-level window can own one.
    // Without WS_VISIBLE, and nothing ever shows it.
    hwnd_ = ::CreateWindowExW(0, kClassName, title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, program, nullptr);
    // The window's own icon rather than the class's: the class may have been registered
    // before, and WM_SETICON is what the shell reads first.
    if (hwnd_ && icon) {
        ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
}

HiddenOwnerWindow::~HiddenOwnerWindow() {
    if (hwnd_) ::DestroyWindow(hwnd_);
}
