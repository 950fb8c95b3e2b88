// A window of the program's own that is never shown, the owner of its main window for
// as long as that runs. Windows gives every visible top-level window without an owner a
// taskbar button, whatever its extended styles but WS_EX_TOOLWINDOW (which would also
// shrink the main window's caption); an owned window without WS_EX_APPWINDOW gets none.
// So the tray icon stays the program's only face. Owned, the main window is still a
// top-level window: a second start's search for its property, Windows' session-end and
// device broadcasts and Explorer's TaskbarCreated reach it as before.
//
// The owner is a top-level window too, so Windows' session-end messages reach it as
// well, and while the main window disconnects at the end of a session, Windows' screen
// of the programs that hold the end up lists the owner among the windows still to
// answer, by its title and icon: it carries the program's, not an empty title.
#pragma once

#include <windows.h>

#include <string>

class HiddenOwnerWindow {
public:
    // Null Handle when the window cannot be made; the main window then runs unowned.
    // `title` and the program's icon resource `iconId` are what Windows shows of it.
    HiddenOwnerWindow(const std::wstring& title, UINT iconId);
    ~HiddenOwnerWindow();
    HiddenOwnerWindow(const HiddenOwnerWindow&) = delete;
    HiddenOwnerWindow& operator=(const HiddenOwnerWindow&) = delete;

    HWND Handle() const { return hwnd_; }

private:
    HWND hwnd_ = nullptr;
};
