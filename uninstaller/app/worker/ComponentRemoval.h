// Step 3 of the removal worker: the printer port monitors, the product's components
// (drivers, services and helper programs), the status monitors of its applications,
// and the registry. A failure is told in a box (none when silent) and stops the removal;
// what was removed before it stays removed.
#pragma once

#include "uninstaller/support/UninstallRecords.h"

#include <windows.h>

#include <cstdint>

// The pause after a product's components have run.
constexpr DWORD COMPONENT_SETTLE_MS = 5000;

// UninstallPortMonitors (MESSAGE_02 over the frame on failure), UninstallComponents
// (MESSAGE_11 for a Kovrel device in use, else MESSAGE_10 with the component's name),
// CloseApplicationMonitors, label 1025 from [LABEL] UNINSTALL_02, RemoveRegistryEntries.
// 1, or 0 at the first failure.
int RunComponentRemoval(HWND page, UninstallState* state);

// Closes the status monitors of every entry's [MONITOR] section, removes every port
// monitor that the readiness check found installed, and deletes the status monitors'
// Run values. 0 when a port monitor could not be removed.
int UninstallPortMonitors(HWND page, UninstallState* state);

// Loads and runs the components of every entry that names a ComponentIni, hanging the
// set on the entry (freed at exit). FILE components always run in their uninstall mode.
// A component that fails gives 0 with its name and code; a FILE component without its
// program, or a set that cannot be allocated or loaded whole (its name is then the
// ComponentIni's file name), gives 0 with the code left 0. After each
// entry's components the worker pauses, and a component that left a restart due sets
// rebootFlag. Before Windows NT 4 nothing runs: 1.
int UninstallComponents(HWND page, UninstallState* state, int32_t* code, wchar_t* name, size_t nameCapacity);

// Closes the status monitors of every entry's [APPLICATION] section and deletes their
// Run values.
void CloseApplicationMonitors(HWND page, UninstallState* state);
