// A service for the service tests. Started by the service control manager with
// "/service" and options behind it:
//   -hangstart   stays in the start-pending state
//   -refusestop  does not accept the stop request
//   -hangstop    accepts the stop request and then stays stop-pending
// Without options it runs until it is stopped.
#include <windows.h>

#include <cwchar>

namespace {

bool hangStart = false;
bool refuseStop = false;
bool hangStop = false;
SERVICE_STATUS_HANDLE statusHandle = nullptr;
HANDLE stopEvent = nullptr;

void Report(DWORD state, DWORD accepted) {
    SERVICE_STATUS status = {};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = accepted;
    status.dwWaitHint = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING ? 60000 : 0;
    ::SetServiceStatus(statusHandle, &status);
}

DWORD WINAPI Handler(DWORD control, DWORD, void*, void*) {
    if (control == SERVICE_CONTROL_STOP) {
        if (hangStop) {
            Report(SERVICE_STOP_PENDING, 0);
        } else {
            ::SetEvent(stopEvent);
        }
        return NO_ERROR;
    }
    return control == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_CALL_NOT_IMPLEMENTED;
}

void WINAPI ServiceMain(DWORD, wchar_t**) {
    statusHandle = ::RegisterServiceCtrlHandlerExW(L"", Handler, nullptr);
    if (!statusHandle) return;
    if (hangStart) {
        Report(SERVICE_START_PENDING, 0);
        ::WaitForSingleObject(stopEvent, INFINITE);
        return;
    }
    Report(SERVICE_RUNNING, refuseStop ? 0 : SERVICE_ACCEPT_STOP);
    ::WaitForSingleObject(stopEvent, INFINITE);
    Report(SERVICE_STOPPED, 0);
}

}  // namespace

int wmain() {
    const wchar_t* commandLine = ::GetCommandLineW();
    if (!std::wcsstr(commandLine, L"/service")) return 0;
    hangStart = std::wcsstr(commandLine, L"-hangstart") != nullptr;
    refuseStop = std::wcsstr(commandLine, L"-refusestop") != nullptr;
    hangStop = std::wcsstr(commandLine, L"-hangstop") != nullptr;
    stopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SERVICE_TABLE_ENTRYW table[] = {{const_cast<wchar_t*>(L""), ServiceMain}, {nullptr, nullptr}};
    return ::StartServiceCtrlDispatcherW(table) ? 0 : 1;
}
