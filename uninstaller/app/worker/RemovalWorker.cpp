#include "uninstaller/app/worker/RemovalWorker.h"

#include "uninstaller/app/wizard/WizardMessages.h"

namespace {

constexpr SIZE_T WORKER_STACK_BYTES = 0x4000;

HANDLE CreateWorkerThread(LPTHREAD_START_ROUTINE procedure, void* parameter, SIZE_T stackSize) {
    return ::CreateThread(nullptr, stackSize, procedure, parameter, 0, nullptr);
}

WorkerThreadStarter g_starter = CreateWorkerThread;

}  // namespace

void SetWorkerThreadStarter(WorkerThreadStarter starter) { g_starter = starter ? starter : CreateWorkerThread; }

HANDLE StartUninstallThread(HWND page, UninstallState* state, WorkerContext* context) {
    if (context == nullptr) return nullptr;
    context->page = page;
    context->state = state;
    context->outcome = RemovalOutcome::Failed;
    HANDLE thread = g_starter(UninstallThreadProc, context, WORKER_STACK_BYTES);
    if (thread != nullptr) ::SetThreadPriority(thread, THREAD_PRIORITY_LOWEST);
    return thread;
}

DWORD WINAPI UninstallThreadProc(void* parameter) {
    WorkerContext* context = static_cast<WorkerContext*>(parameter);
    if (context == nullptr || context->state == nullptr) return 0;
    const RemovalOutcome outcome = RunRemovalSteps(context->page, context->state);
    context->outcome = outcome;
    ::PostMessageW(context->page, outcome == RemovalOutcome::Removed ? WM_WORKER_DONE : WM_WORKER_FAILED, 0, 0);
    return 0;
}
