// A service control manager that holds one service in whatever state a test sets, and
// follows the manager's rules for it: a stop request reaches a service only while it
// runs or is paused, a stopped one answers ERROR_SERVICE_NOT_ACTIVE, one still starting
// or stopping ERROR_SERVICE_CANNOT_ACCEPT_CTRL, and a second deletion
// ERROR_SERVICE_MARKED_FOR_DELETE. Installed through the service operations' seam for
// as long as it lives.
#pragma once

#include "uninstaller/support/services/ServiceControlApi.h"

#include <string>
#include <vector>

class FakeServiceManager final : public ServiceControlApi {
public:
    FakeServiceManager();
    ~FakeServiceManager() override;
    FakeServiceManager(const FakeServiceManager&) = delete;
    FakeServiceManager& operator=(const FakeServiceManager&) = delete;

    // The service's state. A pending one (starting, stopping) is seen by `queries` status
    // queries and then becomes the state it heads for; -1: it stays pending.
    void Enter(DWORD state, int queries = 0);

    std::wstring name = L"ZvFakeService";  // the one service, compared without regard to case
    DWORD managerError = 0;                // the manager does not open: this error
    int opensBeforeGone = -1;              // the service is deleted by someone else after so many opens
    DWORD stopError = 0;                   // a stop request the service would take fails with this
    int stopQueries = 1;                   // an accepted stop is seen pending by so many queries (-1: for ever)
    DWORD stateAtStopRequest = 0;          // not 0: the service has changed to this when the first stop
    int queriesAfterChange = 1;            //   request comes, pending for so many queries
    bool markedForDelete = false;          // marked by another program that still holds it open
    DWORD deleteError = 0;

    int stopRequests = 0;
    int deletions = 0;
    int openHandles = 0;

    SC_HANDLE OpenManager(DWORD access) override;
    SC_HANDLE Open(SC_HANDLE manager, const wchar_t* serviceName, DWORD access) override;
    BOOL QueryStatus(SC_HANDLE service, SERVICE_STATUS_PROCESS* status) override;
    BOOL Control(SC_HANDLE service, DWORD control, SERVICE_STATUS* status) override;
    BOOL Delete(SC_HANDLE service) override;
    BOOL Close(SC_HANDLE handle) override;

private:
    void Settle();

    DWORD state_ = SERVICE_RUNNING;
    int pendingQueries_ = 0;
};
