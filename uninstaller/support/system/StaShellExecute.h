// Opening a program or document through the shell from a thread of its own with COM
// initialised as a single-threaded apartment. The shell's handlers (and the extensions
// they load) expect one, and the removal worker's thread has none; a handler that needs
// one may fail or hang there.
#pragma once

#include <windows.h>

#include <shellapi.h>

// ShellExecuteExW on a new thread initialised with COINIT_APARTMENTTHREADED |
// COINIT_DISABLE_OLE1DDE, waited for. SEE_MASK_NOASYNC is added, since that thread ends
// right after the call. False when the call failed or the thread could not be made;
// `error` then holds the system error code.
bool ShellExecuteFromSta(SHELLEXECUTEINFOW* execute, DWORD* error);

// The call that thread makes; tests put a fake in its place, null puts ShellExecuteExW back.
using ShellExecuteCall = BOOL(WINAPI*)(SHELLEXECUTEINFOW* execute);
void SetShellExecuteCall(ShellExecuteCall call);
