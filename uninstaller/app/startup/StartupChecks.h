// What the first stage checks before it touches anything: the user's rights (through
// the set-up library beside the program), that it runs once, and that no application
// of the product runs.
#pragma once

#include "uninstaller/support/UninstallRecords.h"

// 1 allowed, 0 refused (told, or logged when silent). Windows 95, 98 and Me need no check.
int CheckUserPrivilege(UninstallState* state);

// Reads [INFO] CLASSNAME into className and creates the single-instance mutex, held for
// the life of the process; the second stage waits for it. 1 when this is the only
// instance; 0 when the class name is missing or another instance runs (its window is
// brought to the front, or MESSAGE_12 tells of it).
int CheckSingleInstance(UninstallState* state);

// 1 when none of the [APPLICATION] CLASSNAME_ and TITLE_ mutexes exists, 0 when one does
// (MESSAGE_04), -1 without section names.
int CheckRunningApplications(UninstallState* state);
