// The removal worker: one thread, started by the progress page, that runs the removal
// steps in their fixed order and ends by posting WM_WORKER_DONE or WM_WORKER_FAILED to
// the page. It shows the error boxes of its steps itself (none in a silent run) and
// drives the page's label 1025 and progress bar 1000; it shares no lock with the
// user-interface thread, whose wizard buttons stay disabled while it runs. The steps and
// their order are in RemovalSteps.h.
#pragma once

#include "uninstaller/app/worker/RemovalSteps.h"
#include "uninstaller/support/UninstallRecords.h"

#include <windows.h>

#include <atomic>

// Handed to the thread; one per process, living as long as the process. `outcome` is
// written by the worker before its end message and read by the page after it.
struct WorkerContext {
    HWND page;
    UninstallState* state;
    std::atomic<RemovalOutcome> outcome;
};

// Fills the context and starts the thread at the lowest priority with a 16 KB stack.
// The handle, or null when the thread could not be made (last error set).
HANDLE StartUninstallThread(HWND page, UninstallState* state, WorkerContext* context);

// The thread: runs the steps and posts the end message with both parameters 0. A null
// context or state ends it at once without a message.
DWORD WINAPI UninstallThreadProc(void* context);

// How the thread is made; tests replace it to make the start fail. Null: CreateThread.
using WorkerThreadStarter = HANDLE (*)(LPTHREAD_START_ROUTINE procedure, void* parameter, SIZE_T stackSize);
void SetWorkerThreadStarter(WorkerThreadStarter starter);
