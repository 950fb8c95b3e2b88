// The settings sheet's "Application" page (dialog 161): the program's on/off options
// as check boxes, and whether Tandrel starts with Windows.
//
// The options reach AppSettings (in memory) on the sheet's OK. Starting with Windows is
// no setting but the shortcut "Tandrel.lnk" in a Startup folder: the page shows what
// the disk holds and creates or removes the shortcut at once on every OK, and tells the
// user when a shortcut cannot be removed. The hidden debugging box carries
// isCookieNotAvailable through unchanged.
//
// Threads: user-interface thread; the flags are atomics (AppSettings.h).
#pragma once

#include "core/startup/StartupShortcut.h"
#include "framework/CheckBox.h"
#include "framework/PropertySheet.h"

#include <string>
#include <vector>

class CPropPageSetting : public framework::PropertyPage {
public:
    CPropPageSetting();

    // The window the shell asks on behalf of for the Startup folders (the main
    // dialog), so that any window it shows has an owner.
    void SetShellOwner(HWND owner) { shell_ = ShellStartupEnvironment(owner); }
    // Startup folders and program path of a test's own; null: the shell's.
    void SetStartupEnvironment(const StartupEnvironment* environment) { startupEnvironment_ = environment; }

protected:
    // Binds the seven check boxes.
    void DoDataExchange();
    bool OnInit() override;
    void OnOK() override;
    bool OnCommand(UINT id, UINT code, HWND control) override;
    // "Minimize the window when starting application" can be changed only while the
    // program stays resident; it keeps its tick meanwhile.
    void OnClickedResident();
    // OK with the start-with-Windows box unticked left the shortcuts at `paths`.
    void OnStartupShortcutStays(const std::vector<std::wstring>& paths);

    framework::CheckBox StartupBox;
    framework::CheckBox MinimizeBox;
    framework::CheckBox ResidentBox;
    framework::CheckBox BackgroundScanBox;
    framework::CheckBox MediaStreamingBox;
    framework::CheckBox NoCookieBox;
    framework::CheckBox AutoConnectBox;

private:
    const StartupEnvironment& Environment() const { return startupEnvironment_ ? *startupEnvironment_ : shell_; }

    ShellStartupEnvironment shell_;
    const StartupEnvironment* startupEnvironment_ = nullptr;
};
