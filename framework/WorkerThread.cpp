#include "framework/WorkerThread.h"

#include <process.h>

namespace framework {

bool WorkerThread::CreateSuspended() {
    if (handle_) return false;
    // _beginthreadex, not CreateThread, so the C run-time is set up for this thread.
    auto h = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &WorkerThread::ThreadMain, this, CREATE_SUSPENDED, nullptr));
    if (!h) return false;
    handle_.Reset(h);
    return true;
}

bool WorkerThread::Resume() {
    return handle_ && ::ResumeThread(handle_.Get()) != static_cast<DWORD>(-1);
}

unsigned __stdcall WorkerThread::ThreadMain(void* self) {
    auto* thread = static_cast<WorkerThread*>(self);
    int result = 0;
    if (thread->InitInstance()) result = thread->Run();
    return static_cast<unsigned>(thread->ExitInstance(result));
}

}  // namespace framework
