// Takes a window's messages before its class does (the common controls' subclass
// chain), for a control object that handles some of its own messages. Removed when
// the window is destroyed or the object goes, whichever comes first.
#pragma once

#include <windows.h>

namespace framework {

class WindowSubclass {
public:
    WindowSubclass() = default;
    virtual ~WindowSubclass() { RemoveSubclass(); }
    WindowSubclass(const WindowSubclass&) = delete;
    WindowSubclass& operator=(const WindowSubclass&) = delete;

    // False when the window is null or the chain refuses.
    bool InstallSubclass(HWND window);
    void RemoveSubclass();

protected:
    // True when handled; `result` is then the message's answer. Otherwise the window's
    // own procedure runs.
    virtual bool OnSubclassMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self);

    HWND subclassed_ = nullptr;
};

}  // namespace framework
