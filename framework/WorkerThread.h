// A worker thread object: created suspended, resumed by its owner, runs Run() after
// InitInstance() agrees. The object never deletes itself; its owner waits on
// Handle() and destroys the object afterwards, so the handle stays valid for that wait.
#pragma once

#include "base/Handle.h"

#include <windows.h>

namespace framework {

class WorkerThread {
public:
    WorkerThread() = default;
    virtual ~WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts the thread suspended; false when the system refuses.
    bool CreateSuspended();
    // Lets a suspended thread run; false when there is no thread or it fails.
    bool Resume();
    HANDLE Handle() const { return handle_.Get(); }

protected:
    // Return true to enter Run(); the default declines, as a thread with nothing to do.
    virtual bool InitInstance() { return false; }
    virtual int Run() { return 0; }
    virtual int ExitInstance(int runResult) { return runResult; }

private:
    static unsigned __stdcall ThreadMain(void* self);

    base::UniqueHandle handle_;
};

}  // namespace framework
