// A window by its handle: does not own it, never destroys it. The one-line helpers
// turn BOOL into bool and hide the casts of the messages they send.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace framework {

class Window {
public:
    Window() = default;
    explicit Window(HWND window) : hwnd_(window) {}

    HWND Handle() const { return hwnd_; }
    explicit operator bool() const { return hwnd_ != nullptr; }
    void Attach(HWND window) { hwnd_ = window; }

    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageW(hwnd_, message, wParam, lParam);
    }
    bool Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::PostMessageW(hwnd_, message, wParam, lParam) != FALSE;
    }

    HWND Item(int id) const { return ::GetDlgItem(hwnd_, id); }
    HWND Parent() const { return ::GetParent(hwnd_); }

    bool IsVisible() const { return ::IsWindowVisible(hwnd_) != FALSE; }
    bool IsEnabled() const { return ::IsWindowEnabled(hwnd_) != FALSE; }
    bool IsIconic() const { return ::IsIconic(hwnd_) != FALSE; }
    bool Show(int command) const { return ::ShowWindow(hwnd_, command) != FALSE; }
    bool Enable(bool enable) const { return ::EnableWindow(hwnd_, enable) != FALSE; }
    bool ShowItem(int id, bool show) const { return ::ShowWindow(Item(id), show ? SW_SHOW : SW_HIDE) != FALSE; }
    bool EnableItem(int id, bool enable) const { return ::EnableWindow(Item(id), enable) != FALSE; }
    bool BringToForeground() const { return ::SetForegroundWindow(hwnd_) != FALSE; }

    bool SetText(std::wstring_view text) const { return ::SetWindowTextW(hwnd_, std::wstring(text).c_str()) != FALSE; }
    std::wstring Text() const { return TextOf(hwnd_); }
    bool SetItemText(int id, std::wstring_view text) const {
        return ::SetDlgItemTextW(hwnd_, id, std::wstring(text).c_str()) != FALSE;
    }
    std::wstring ItemText(int id) const { return TextOf(Item(id)); }

    LONG_PTR Style() const { return ::GetWindowLongPtrW(hwnd_, GWL_STYLE); }
    LONG_PTR ExStyle() const { return ::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE); }
    void ModifyExStyle(LONG_PTR remove, LONG_PTR add) const {
        ::SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, (ExStyle() & ~remove) | add);
    }

    bool SetProperty(const wchar_t* name, HANDLE value) const { return ::SetPropW(hwnd_, name, value) != FALSE; }
    HANDLE Property(const wchar_t* name) const { return ::GetPropW(hwnd_, name); }

    RECT ClientRect() const {
        RECT r{};
        ::GetClientRect(hwnd_, &r);
        return r;
    }
    bool Invalidate(bool erase = true) const { return ::InvalidateRect(hwnd_, nullptr, erase) != FALSE; }

    // Stops or resumes drawing of this window alone (unlike LockWindowUpdate, which
    // holds the one lock of the whole desktop); resuming repaints it.
    void SetRedraw(bool redraw) const {
        Send(WM_SETREDRAW, redraw ? TRUE : FALSE);
        if (redraw) ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    }

    UINT_PTR SetTimer(UINT_PTR id, UINT ms) const { return ::SetTimer(hwnd_, id, ms, nullptr); }
    bool KillTimer(UINT_PTR id) const { return ::KillTimer(hwnd_, id) != FALSE; }

    // The horizontal logical pixels per inch of this window's device context; the
    // screen's for a window that does not exist yet.
    int LogicalPixelsX() const;

    static std::wstring TextOf(HWND window);

protected:
    HWND hwnd_ = nullptr;
};

}  // namespace framework
