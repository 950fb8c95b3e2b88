// Tandrel starts with Windows while "Tandrel.lnk" lies in the per-user or the common
// Startup folder. The shortcut's presence on disk is the setting itself; the options
// page reads it and applies its check box on every OK. User-interface thread only.
#pragma once

#include <windows.h>

#include <string>

// Where the shortcut goes and what it points at. The program uses the shell's
// folders and its own module; tests use folders of their own.
class StartupEnvironment {
public:
    virtual ~StartupEnvironment() = default;
    // The folder of CSIDL_STARTUP or CSIDL_COMMON_STARTUP, without a trailing
    // backslash; false when there is none. The folder is never created.
    virtual bool GetFolder(int csidl, std::wstring& folder) const = 0;
    // Full path of the program file; empty when it cannot be read.
    virtual std::wstring GetModulePath() const = 0;
};

class ShellStartupEnvironment : public StartupEnvironment {
public:
    // `owner` is the window on whose behalf the shell is asked (the main window).
    explicit ShellStartupEnvironment(HWND owner = nullptr) : owner_(owner) {}
    bool GetFolder(int csidl, std::wstring& folder) const override;
    std::wstring GetModulePath() const override;

private:
    HWND owner_;
};

// True when "Tandrel.lnk" exists in the per-user or else in the common Startup folder.
bool IsStartupShortcutPresent(const StartupEnvironment& env = ShellStartupEnvironment());

// create: writes "Tandrel.lnk" to the per-user Startup folder, replacing one that is
// there. Otherwise deletes it from the per-user and from the common folder. Reports
// nothing: the next presence test shows what the disk really holds.
void SetStartupShortcut(bool create, const StartupEnvironment& env = ShellStartupEnvironment());
