// Tandrel's application object: the start-up, the single-instance test with the
// hand-over to a running instance, and the run of the main dialog. The process has
// one, constructed before the entry point runs; the program ends when its start-up
// returns.
#pragma once

#include "base/Handle.h"

#include <windows.h>

class CTandrelApp {
public:
    CTandrelApp() = default;
    CTandrelApp(const CTandrelApp&) = delete;
    CTandrelApp& operator=(const CTandrelApp&) = delete;

    // Everything the program does: a second instance hands over to the first and
    // ends; the first sets up and runs the main dialog until the user quits. Returns
    // FALSE in every case, so the program then ends.
    BOOL InitInstance();
    // The exit code of the process.
    int ExitInstance() { return 0; }

private:
    // A second instance: tells the first one to show itself (or nothing when its
    // window cannot be found).
    static void HandOverToRunningInstance();

    // Owned from the start to the end of the process, which releases it.
    base::UniqueHandle instanceMutex_;
};
