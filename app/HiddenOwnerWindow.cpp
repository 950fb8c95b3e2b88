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

void SetIcon(HWND window, WPARAM which, HINSTANCE program, UINT iconId, int widthMetric, int heightMetric) {
    const HANDLE icon = ::LoadImageW(program, MAKEINTRESOURCEW(iconId), IMAGE_ICON, ::GetSystemMetrics(widthMetric),
                                     ::GetSystemMetrics(heightMetric), LR_SHARED);
    if (icon) ::SendMessageW(window, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
}

}  // namespace

HiddenOwnerWindow::HiddenOwnerWindow(const std::wstring& title, UINT iconId) {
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
    if (!hwnd_) return;
    // Shared icons of the standard sizes: the system frees them.
    SetIcon(hwnd_, ICON_BIG, program, iconId, SM_CXICON, SM_CYICON);
    SetIcon(hwnd_, ICON_SMALL, program, iconId, SM_CXSMICON, SM_CYSMICON);
}

HiddenOwnerWindow::~HiddenOwnerWindow() {
    if (hwnd_) ::DestroyWindow(hwnd_);
}
