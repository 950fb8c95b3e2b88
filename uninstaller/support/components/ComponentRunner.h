// Running a product's components: its drivers, services and helper programs, in the
// order its list asks for, with the driver use registry deciding whether a shared Kovrel
// driver may go.
//
// The removal worker allocates a zero-filled ComponentSet with its ComponentError,
// fills appKey and order, calls LoadComponentLists (ComponentLists.h), gives every FILE
// entry its filePath, and then calls RunComponents. Afterwards:
//   error->code != 0   the run stopped at that entry (error->name); earlier entries'
//                      work stays done, later entries did not run. Code 11: a device of
//                      the Kovrel driver is in use.
//   restartDue == 1    a restart is due for the work done to take full effect.
#pragma once

#include <windows.h>

#include "uninstaller/support/UninstallRecords.h"

// Runs the kinds named by the set's order ("DRIVER", "SERVICE", "FILE" in up to three
// ";"-separated slots, without regard to case; empty, or a first slot that names no
// kind: drivers, services, files), each only when its bit is in `kindMask`
// (COMPONENT_MASK_*), every entry of a kind in list order. The first failing entry ends
// the run. Each entry keeps its result, and `done` tells whether it succeeded. Returns 1;
// 0 only without a set.
//
// Drivers: mode INSTALL installs and then registers the application's use; mode
// UNINSTALL removes the driver only when no other application uses it, and releases the
// application's use in any case (keeping "Kovrel Driver" clears removeFirewallPort).
// Services: INSTALL installs, UNINSTALL removes, STOP does nothing. Files: the program
// runs in every mode. Other modes run nothing and succeed.
int RunComponents(HWND window, ComponentSet* set, int kindMask);

// One entry each, by its section in the entry's ComponentIni; they return the entry's
// result (a ResultCode). A section without NAME is skipped with 0.
int RunDriverComponent(HWND window, ComponentEntry* entry);
int RunServiceInstallComponent(HWND window, ComponentEntry* entry);
int RunServiceUninstallComponent(HWND window, ComponentEntry* entry);
// Runs the entry's program with the section's parameters (and the log switch while
// logging) in the program's folder and waits for it within the file-component bound. An
// .exe is started itself, any other file with its type's open command from the machine's
// own classes (ProgramStart.h), never through the shell. 0 when it ran and ended,
// whatever its exit code (which is logged), and also for a program that is not there in
// mode UNINSTALL (2 in any other mode); 1 when it could not be started or is refused (a
// type the machine's classes do not open), without a box; a program still running at the
// bound fails with 15 (14 in mode INSTALL), and the program is left running.
int RunFileComponent(HWND window, ComponentEntry* entry);

// How long RunFileComponent waits for its program, in milliseconds.
DWORD DefaultFileComponentWait();
void SetFileComponentWait(DWORD milliseconds);
