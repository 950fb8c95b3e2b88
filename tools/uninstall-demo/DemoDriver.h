// Runs the demo product's uninstaller. On a display of its own the demo presses the
// buttons itself and saves a picture of every page it passes; otherwise the person at the
// display answers the wizard.
#pragma once

#include <string>

struct DemoRun {
    std::wstring arguments;      // the uninstaller's switches, such as "-dlog"
    std::wstring shotsFolder;    // empty: the person drives the wizard
};

// Starts Uninst.exe, waits for it and for its second stage, and returns its exit code
// (-1 when it could not be started or did not end in time).
int RunDemoUninstaller(const DemoRun& run);
