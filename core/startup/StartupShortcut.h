// Tandrel starts with Windows while "Tandrel.lnk" lies in the per-user or the common
// Startup folder. The shortcut's presence on disk is the setting itself; the options
// page reads it and applies its check box on every OK. User-interface thread only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Where the shortcut goes and what it points at, and the deletion of a shortcut. The
// program uses the shell's folders, its own module and the file system; tests use
// folders of their own, and a deletion Windows refuses (the common folder's shortcut
// for a standard user).
class StartupEnvironment {
public:
    virtual ~StartupEnvironment() = default;
    // The folder of CSIDL_STARTUP or CSIDL_COMMON_STARTUP, without a trailing
    // backslash; false when there is none. The folder is never created.
    virtual bool GetFolder(int csidl, std::wstring& folder) const = 0;
    // Full path of the program file; empty when it cannot be read.
    virtual std::wstring GetModulePath() const = 0;
    // DeleteFile; false when it fails.
    virtual bool DeleteShortcut(const std::wstring& path) const = 0;
};

class ShellStartupEnvironment : public StartupEnvironment {
public:
    // `owner` is the window on whose behalf the shell is asked (the main window).
    explicit ShellStartupEnvironment(HWND owner = nullptr) : owner_(owner) {}
    bool GetFolder(int csidl, std::wstring& folder) const override;
    std::wstring GetModulePath() const override;
    bool DeleteShortcut(const std::wstring& path) const override;

private:
    HWND owner_;
};

// True when "Tandrel.lnk" exists in the per-user or else in the common Startup folder.
bool IsStartupShortcutPresent(const StartupEnvironment& env = ShellStartupEnvironment());

// create: writes "Tandrel.lnk" to the per-user Startup folder, replacing one that is
// there; a failure is not reported (the next presence test shows it). Otherwise
// deletes it from the per-user and from the common folder, and returns the paths of
// the shortcuts that are still there: the one for all users lies in a folder that only
// administrators may change, so a standard user's program cannot delete it, and
// Tandrel then keeps starting with Windows. A missing shortcut is no failure.
std::vector<std::wstring> SetStartupShortcut(bool create, const StartupEnvironment& env = ShellStartupEnvironment());
