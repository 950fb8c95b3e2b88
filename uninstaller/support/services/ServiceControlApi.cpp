#include "uninstaller/support/services/ServiceControlApi.h"

#include "base/Seam.h"

namespace {

class SystemServiceControlApi final : public ServiceControlApi {
public:
    SC_HANDLE OpenManager(DWORD access) override { return ::OpenSCManagerW(nullptr, nullptr, access); }
    SC_HANDLE Open(SC_HANDLE manager, const wchar_t* name, DWORD access) override {
        return ::OpenServiceW(manager, name, access);
    }
    BOOL QueryStatus(SC_HANDLE service, SERVICE_STATUS_PROCESS* status) override {
        DWORD needed = 0;
        return ::QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(status),
                                      sizeof(*status), &needed);
    }
    BOOL Control(SC_HANDLE service, DWORD control, SERVICE_STATUS* status) override {
        return ::ControlService(service, control, status);
    }
    BOOL Delete(SC_HANDLE service) override { return ::DeleteService(service); }
    BOOL Close(SC_HANDLE handle) override { return ::CloseServiceHandle(handle); }
};

ServiceControlApi& SystemApi() {
    static SystemServiceControlApi api;
    return api;
}

base::Seam<ServiceControlApi> seam(SystemApi);

}  // namespace

ServiceControlApi& GetServiceControlApi() { return seam.Get(); }

void SetServiceControlApi(ServiceControlApi* api) { seam.Install(api); }
