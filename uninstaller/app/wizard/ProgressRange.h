// The progress bar of the progress page, sized for the items the file step shows: one
// step for every listed shortcut and file, skipped ones included.
#pragma once

#include "uninstaller/support/UninstallRecords.h"

#include <windows.h>

// Calls SetProgressRange; 1.
int PrepareProgress(HWND page, UninstallState* state);

// Counts [FILE] "FILE_%03d" and [SHORTCUT] "SHORTCUT_%03d" of every enabled entry and
// resets the bar to position 0, step 1, range 0 to that count.
void SetProgressRange(HWND page, UninstallState* state);

// The number of values the file step will show.
int CountProgressItems(const UninstallState* state);
