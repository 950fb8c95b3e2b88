// The service control manager's calls by which a service is looked up, stopped and
// deleted, behind a seam: tests put a service in states that Wine's manager does not
// show on demand (stopping on its own, still starting, marked for deletion by another
// handle). Each call behaves as the Win32 function it names: a failure returns null or
// FALSE and leaves its code for GetLastError. Creating and starting a service are not
// here: tests install real services for those.
#pragma once

#include <windows.h>

class ServiceControlApi {
public:
    virtual ~ServiceControlApi() = default;
    // OpenSCManagerW on this computer's active database.
    virtual SC_HANDLE OpenManager(DWORD access) = 0;
    // OpenServiceW.
    virtual SC_HANDLE Open(SC_HANDLE manager, const wchar_t* name, DWORD access) = 0;
    // QueryServiceStatusEx with SC_STATUS_PROCESS_INFO.
    virtual BOOL QueryStatus(SC_HANDLE service, SERVICE_STATUS_PROCESS* status) = 0;
    // ControlService.
    virtual BOOL Control(SC_HANDLE service, DWORD control, SERVICE_STATUS* status) = 0;
    // DeleteService.
    virtual BOOL Delete(SC_HANDLE service) = 0;
    // CloseServiceHandle, for every handle the other calls returned.
    virtual BOOL Close(SC_HANDLE handle) = 0;
};

// The calls in force: the system's unless another was installed.
ServiceControlApi& GetServiceControlApi();
// Installs `api` (null: the system's again). Only while no service operation runs.
void SetServiceControlApi(ServiceControlApi* api);
