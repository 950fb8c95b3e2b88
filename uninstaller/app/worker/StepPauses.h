// The fixed pauses of the removal steps (after every deleted key, file and folder, and
// after a product's components have run), which give Windows and the services time to
// let go of what was removed. One setting turns them all off, so that a measurement of
// the removal's own work runs the very same code.
#pragma once

#include <windows.h>

// Sleeps `milliseconds` unless the pauses are turned off.
void StepPause(DWORD milliseconds);

// On by default.
void SetStepPausesEnabled(bool enabled);
