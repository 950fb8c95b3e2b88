// The uninstaller's message loop: keyboard navigation inside the wizard's pages, and
// everything else dispatched.
#pragma once

#include "uninstaller/support/UninstallRecords.h"

// Runs until WM_QUIT and returns its code (0), or -1 when GetMessage fails. Each
// message is offered to the pages in table order; the frame itself is not offered it.
int RunMessageLoop(const UninstallState* state);
