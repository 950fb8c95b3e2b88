#include "FakeServiceManager.h"

#include <cwchar>

namespace {

SC_HANDLE NewHandle(int* open) {
    ++*open;
    return reinterpret_cast<SC_HANDLE>(static_cast<INT_PTR>(0x5000 + *open));
}

BOOL Fail(DWORD error) {
    ::SetLastError(error);
    return FALSE;
}

}  // namespace

FakeServiceManager::FakeServiceManager() { SetServiceControlApi(this); }

FakeServiceManager::~FakeServiceManager() { SetServiceControlApi(nullptr); }

void FakeServiceManager::Enter(DWORD state, int queries) {
    state_ = state;
    pendingQueries_ = queries;
    if (queries == 0) Settle();
}

void FakeServiceManager::Settle() {
    if (state_ == SERVICE_START_PENDING) state_ = SERVICE_RUNNING;
    if (state_ == SERVICE_STOP_PENDING) state_ = SERVICE_STOPPED;
}

SC_HANDLE FakeServiceManager::OpenManager(DWORD) {
    if (managerError != 0) {
        ::SetLastError(managerError);
        return nullptr;
    }
    return NewHandle(&openHandles);
}

SC_HANDLE FakeServiceManager::Open(SC_HANDLE, const wchar_t* serviceName, DWORD) {
    if (opensBeforeGone == 0 || _wcsicmp(serviceName, name.c_str()) != 0) {
        ::SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return nullptr;
    }
    if (opensBeforeGone > 0) --opensBeforeGone;
    return NewHandle(&openHandles);
}

BOOL FakeServiceManager::QueryStatus(SC_HANDLE, SERVICE_STATUS_PROCESS* status) {
    *status = {};
    status->dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status->dwCurrentState = state_;
    if (pendingQueries_ > 0 && --pendingQueries_ == 0) Settle();
    return TRUE;
}

BOOL FakeServiceManager::Control(SC_HANDLE, DWORD control, SERVICE_STATUS* status) {
    if (control != SERVICE_CONTROL_STOP) return Fail(ERROR_INVALID_SERVICE_CONTROL);
    ++stopRequests;
    if (stateAtStopRequest != 0) {
        Enter(stateAtStopRequest, queriesAfterChange);
        stateAtStopRequest = 0;
    }
    *status = {};
    status->dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status->dwCurrentState = state_;
    if (state_ == SERVICE_STOPPED) return Fail(ERROR_SERVICE_NOT_ACTIVE);
    if (state_ == SERVICE_START_PENDING || state_ == SERVICE_STOP_PENDING) return Fail(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
    if (stopError != 0) return Fail(stopError);
    Enter(SERVICE_STOP_PENDING, stopQueries);
    status->dwCurrentState = state_;
    return TRUE;
}

BOOL FakeServiceManager::Delete(SC_HANDLE) {
    ++deletions;
    if (deleteError != 0) return Fail(deleteError);
    if (markedForDelete) return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
    markedForDelete = true;
    return TRUE;
}

BOOL FakeServiceManager::Close(SC_HANDLE) {
    --openHandles;
    return TRUE;
}
