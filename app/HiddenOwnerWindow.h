// A window of the program's own that is never shown, the owner of its main window for
// as long as that runs. Windows gives every visible top-level window without an owner a
// taskbar button, whatever its extended styles but WS_EX_TOOLWINDOW (which would also
// shrink the main window's caption); an owned window without WS_EX_APPWINDOW gets none.
// So the tray icon stays the program's only face. Owned, the main window is still a
// top-level window: a second start's search for its property, Windows' session-end and
// device broadcasts and Explorer's TaskbarCreated reach it as before.
#pragma once

#include <windows.h>

class HiddenOwnerWindow {
public:
    // Null Handle when the window cannot be made; the main window then runs unowned.
    HiddenOwnerWindow();
    ~HiddenOwnerWindow();
    HiddenOwnerWindow(const HiddenOwnerWindow&) = delete;
    HiddenOwnerWindow& operator=(const HiddenOwnerWindow&) = delete;

    HWND Handle() const { return hwnd_; }

private:
    HWND hwnd_ = nullptr;
};
