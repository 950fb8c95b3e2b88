// Owners of the kernel synchronisation objects the worker hands between threads.
#pragma once

#include "base/Handle.h"

#include <windows.h>

namespace framework {

// A counting semaphore. Unlike a mutex, any thread may release it, which is what
// a hand-over between two threads needs.
class Semaphore {
public:
    Semaphore(LONG initial, LONG maximum) : h_(::CreateSemaphoreW(nullptr, initial, maximum, nullptr)) {}
    bool IsValid() const { return h_.IsValid(); }
    // true when taken within `ms`.
    bool Lock(DWORD ms = INFINITE) { return ::WaitForSingleObject(h_.Get(), ms) == WAIT_OBJECT_0; }
    // false when the count is already at its maximum; the count then stays as it is.
    bool Unlock() { return ::ReleaseSemaphore(h_.Get(), 1, nullptr) != FALSE; }
    HANDLE Handle() const { return h_.Get(); }

private:
    base::UniqueHandle h_;
};

class Event {
public:
    Event(bool manualReset, bool initiallySet)
        : h_(::CreateEventW(nullptr, manualReset, initiallySet, nullptr)) {}
    bool IsValid() const { return h_.IsValid(); }
    void Set() { ::SetEvent(h_.Get()); }
    void Reset() { ::ResetEvent(h_.Get()); }
    bool Wait(DWORD ms = INFINITE) { return ::WaitForSingleObject(h_.Get(), ms) == WAIT_OBJECT_0; }
    HANDLE Handle() const { return h_.Get(); }

private:
    base::UniqueHandle h_;
};

}  // namespace framework
