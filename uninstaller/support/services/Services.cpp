#include "uninstaller/support/services/Services.h"

#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/support/ini/IniList.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/services/ServiceControlApi.h"
#include "uninstaller/support/system/FileVersion.h"
#include "uninstaller/support/system/OsKind.h"
#include "uninstaller/support/system/Paths.h"
#include "uninstaller/support/system/Registry.h"

#include <cstring>
#include <cwchar>
#include <iterator>
#include <memory>
#include <new>
#include <string>

namespace {

struct ServiceHandleTraits {
    using Type = SC_HANDLE;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type h) { return h != nullptr; }
    static void Close(Type h) { GetServiceControlApi().Close(h); }
};
using UniqueServiceHandle = base::ScopedHandle<ServiceHandleTraits>;

constexpr BYTE kModeVersionCheck = 3;
constexpr BYTE kModeInstalledCheck = 4;
constexpr DWORD kPathChars = 260;
constexpr DWORD kRecordBytes = 520;
// A service that changes its state between the look and each stop request is asked this
// often, not for ever.
constexpr int kStopRequests = 3;

ServiceWaits waits = DefaultServiceWaits();

bool IsEmpty(const wchar_t* text) { return !text || !*text; }

// The key that holds the installed version: ...\Services\<name>\Parameters.
bool ParametersKeyPath(const wchar_t* serviceName, wchar_t (&path)[kPathChars]) {
    base::CopyText(path, L"System\\CurrentControlSet\\Services");
    return AppendPath(path, kPathChars, serviceName) >= 0 && AppendPath(path, kPathChars, L"Parameters") >= 0;
}

void LogFolders() {
    wchar_t folder[kPathChars] = {};
    ::GetSystemDirectoryW(folder, kPathChars);
    LogPrint(L"  System Folder : %s", folder);
    folder[0] = 0;
    ::GetWindowsDirectoryW(folder, kPathChars);
    LogPrint(L"  Windows Folder : %s", folder);
}

bool IsPending(DWORD state) {
    return state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING || state == SERVICE_CONTINUE_PENDING ||
           state == SERVICE_PAUSE_PENDING;
}

// The service's state, or 0 when it cannot be queried.
DWORD QueryState(SC_HANDLE service) {
    SERVICE_STATUS_PROCESS status = {};
    return GetServiceControlApi().QueryStatus(service, &status) ? status.dwCurrentState : 0;
}

// Polls the status while the service is starting, stopping, pausing or continuing, for
// at most `polls` polls. Returns the last state seen, or 0 when a query failed;
// *timedOut when it was still pending at the bound.
DWORD WaitWhilePending(SC_HANDLE service, DWORD polls, bool* timedOut) {
    *timedOut = false;
    for (DWORD i = 0;; ++i) {
        const DWORD state = QueryState(service);
        if (!IsPending(state)) return state;
        if (i >= polls) {
            *timedOut = true;
            return state;
        }
        ::Sleep(waits.pollMs);
    }
}

DWORD PollsWhile(DWORD pendingState) {
    return pendingState == SERVICE_START_PENDING ? waits.startPolls : waits.stopPolls;
}

// Brings the service to a stop before its deletion. A service that stopped on its own
// between the look and the request (ERROR_SERVICE_NOT_ACTIVE), and one still starting or
// stopping, which takes no request (ERROR_SERVICE_CANNOT_ACCEPT_CTRL), are in ordinary
// states, not failures: the first is stopped, the second is waited for, within the bound,
// and then asked again. Any other refusal is a failure (`*error`). *stillRunning: still
// starting or stopping at the bound; it is deleted all the same and goes with its process.
bool StopForDeletion(SC_HANDLE service, bool* stillRunning, DWORD* error) {
    *stillRunning = false;
    DWORD state = QueryState(service);
    for (int request = 0;; ++request) {
        if (IsPending(state)) {
            state = WaitWhilePending(service, PollsWhile(state), stillRunning);
            if (*stillRunning) return true;
        }
        if (state == 0) {
            *error = ::GetLastError();
            return false;
        }
        if (state == SERVICE_STOPPED) return true;
        if (request == kStopRequests) {
            *error = ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
            return false;
        }
        SERVICE_STATUS reply = {};
        if (GetServiceControlApi().Control(service, SERVICE_CONTROL_STOP, &reply)) {
            // Accepted: it goes once it has stopped, whatever it reports meanwhile.
            WaitWhilePending(service, waits.stopPolls, stillRunning);
            return true;
        }
        const DWORD refusal = ::GetLastError();
        if (refusal == ERROR_SERVICE_NOT_ACTIVE) return true;
        if (refusal != ERROR_SERVICE_CANNOT_ACCEPT_CTRL) {
            *error = refusal;
            return false;
        }
        state = QueryState(service);
    }
}

int Finish(const wchar_t* frame, ResultCode* result, ResultCode code, int returned) {
    *result = code;
    LogPrint(frame, static_cast<int>(code));
    return returned;
}

// A service manager that cannot be asked is no proof that the service is gone.
int CouldNotLook(const wchar_t* frame, ResultCode* result, DWORD error) {
    LogPrint(L"    --> Error: 0x%08x", error);
    return Finish(frame, result, RESULT_REGISTRY_READ_FAILED, 0);
}

// The service stays: its removal was refused or failed.
int CouldNotRemove(const wchar_t* frame, ResultCode* result, DWORD error) {
    LogPrint(L"    --> Error: 0x%08x", error);
    return Finish(frame, result, RESULT_REMOVE_FAILED, 0);
}

}  // namespace

ServiceWaits DefaultServiceWaits() { return ServiceWaits{1000, 30, 30, 1000}; }

void SetServiceWaits(const ServiceWaits& newWaits) { waits = newWaits; }

ServicePresence QueryServiceInstalled(const wchar_t* serviceName, DWORD* error) {
    if (error) *error = 0;
    if (IsEmpty(serviceName)) return ServicePresence::Missing;
    // Opening the service by its key name answers for services and drivers alike, and unlike a
    // failed enumeration it tells a service that does not exist from a manager that could not be
    // asked.
    ServiceControlApi& api = GetServiceControlApi();
    UniqueServiceHandle manager(api.OpenManager(SC_MANAGER_CONNECT));
    DWORD code = manager ? ERROR_SUCCESS : ::GetLastError();
    if (manager) {
        UniqueServiceHandle service(api.Open(manager.Get(), serviceName, SERVICE_QUERY_STATUS));
        if (service) return ServicePresence::Installed;
        code = ::GetLastError();
        switch (code) {
        case ERROR_SERVICE_DOES_NOT_EXIST:
        case ERROR_INVALID_NAME:  // a name no service can have
            return ServicePresence::Missing;
        case ERROR_ACCESS_DENIED:  // it exists; we may only not look at it
            return ServicePresence::Installed;
        default:
            break;
        }
    }
    if (error) *error = code;
    return ServicePresence::Unknown;
}

int IsServiceInstalled(const wchar_t* serviceName) {
    return QueryServiceInstalled(serviceName, nullptr) == ServicePresence::Installed ? 1 : 0;
}

int GetServiceVersions(const wchar_t* serviceName, const wchar_t* executablePath, int installed,
                       long long* installedVersion, long long* newVersion, wchar_t* versionText, DWORD textBytes) {
    const DWORD textChars = textBytes / sizeof(wchar_t);
    if (IsEmpty(serviceName) || IsEmpty(executablePath) || !versionText || textChars == 0) return 0;
    if (installedVersion) *installedVersion = 0;
    if (newVersion) *newVersion = 0;
    std::memset(versionText, 0, textChars * sizeof(wchar_t));

    // A resource whose last translation lacks the text reads as empty: that is no version
    // either, and an empty record could not be written after the service was created.
    if (GetFileVersionString(versionText, textChars, executablePath, L"FileVersion") && versionText[0] != 0) {
        if (newVersion) *newVersion = static_cast<long long>(VersionNumber(versionText));
    } else {
        base::CopyText(versionText, textChars, L"0.0.0.0");
    }
    LogPrint(L"ファイルバージョン %s", versionText);
    if (!installed) return 1;

    wchar_t keyPath[kPathChars];
    if (!ParametersKeyPath(serviceName, keyPath)) return 1;
    wchar_t recorded[kRecordBytes / sizeof(wchar_t) + 1] = {};
    if (!ReadRegistryString(HKEY_LOCAL_MACHINE, keyPath, L"ProductVersion", recorded, std::size(recorded))) return 1;
    if (installedVersion) *installedVersion = static_cast<long long>(VersionNumber(recorded));
    LogPrint(L"既存ファイルバージョン %s", recorded);
    return 1;
}

int WriteServiceVersion(const wchar_t* serviceName, const wchar_t* versionText) {
    if (IsEmpty(serviceName) || IsEmpty(versionText)) return 0;
    wchar_t keyPath[kPathChars];
    if (!ParametersKeyPath(serviceName, keyPath)) return 0;
    HKEY raw = nullptr;
    const REGSAM access = KEY_ALL_ACCESS | KEY_WOW64_64KEY;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, access, nullptr, &raw, nullptr) != ERROR_SUCCESS)
        return 0;
    base::UniqueRegKey key(raw);
    const DWORD bytes = static_cast<DWORD>((std::wcslen(versionText) + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(key.Get(), L"ProductVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(versionText),
                            bytes) == ERROR_SUCCESS;
}

int CreateAndStartService(const wchar_t* serviceName, const wchar_t* executablePath, const wchar_t* description,
                          const wchar_t* commandLine, const wchar_t* dependencies, DWORD dependencyBytes,
                          int* startTimedOut) {
    if (startTimedOut) *startTimedOut = 0;
    if (IsEmpty(serviceName) || IsEmpty(executablePath)) return 0;

    // The copy always ends in two zero characters, whatever length the caller counted.
    std::unique_ptr<wchar_t[]> dependencyList;
    if (dependencies && dependencyBytes != 0) {
        const size_t chars = (dependencyBytes + 1) / sizeof(wchar_t) + 2;
        dependencyList.reset(new (std::nothrow) wchar_t[chars]());
        if (!dependencyList) return 0;
        std::memcpy(dependencyList.get(), dependencies, dependencyBytes);
    }

    UniqueServiceHandle manager(GetServiceControlApi().OpenManager(SC_MANAGER_ALL_ACCESS));
    if (!manager) return 0;
    std::wstring imagePath = L"\"";
    imagePath += executablePath;
    imagePath += L"\" /service";
    if (commandLine) imagePath += commandLine;
    UniqueServiceHandle service(::CreateServiceW(manager.Get(), serviceName, serviceName, SERVICE_ALL_ACCESS,
                                                 SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                                 imagePath.c_str(), nullptr, nullptr, dependencyList.get(), nullptr,
                                                 nullptr));
    if (!service) return 0;

    if (description) {
        SERVICE_DESCRIPTIONW text = {const_cast<wchar_t*>(description)};
        ::ChangeServiceConfig2W(service.Get(), SERVICE_CONFIG_DESCRIPTION, &text);
    }
    if (::StartServiceW(service.Get(), 0, nullptr)) {
        bool timedOut = false;
        const DWORD state = WaitWhilePending(service.Get(), waits.startPolls, &timedOut);
        // A service that stopped again, or never got past its start, is reported.
        if (startTimedOut && (timedOut || state == SERVICE_STOPPED)) *startTimedOut = 1;
    }
    return 1;
}

ServiceRemoval StopAndDeleteService(const wchar_t* serviceName, DWORD* error) {
    DWORD ignored = 0;
    if (!error) error = &ignored;
    *error = 0;
    if (IsEmpty(serviceName)) return ServiceRemoval::Failed;
    ServiceControlApi& api = GetServiceControlApi();
    UniqueServiceHandle manager(api.OpenManager(SC_MANAGER_ALL_ACCESS));
    if (!manager) {
        *error = ::GetLastError();
        return ServiceRemoval::Failed;
    }
    UniqueServiceHandle service(api.Open(manager.Get(), serviceName, SERVICE_ALL_ACCESS));
    if (!service) {
        *error = ::GetLastError();
        // Deleted by someone else since it was looked up: nothing of it is left to remove.
        return *error == ERROR_SERVICE_DOES_NOT_EXIST ? ServiceRemoval::Gone : ServiceRemoval::Failed;
    }
    bool stillRunning = false;
    if (!StopForDeletion(service.Get(), &stillRunning, error)) return ServiceRemoval::Failed;
    ::Sleep(waits.settleMs);
    if (api.Delete(service.Get())) return stillRunning ? ServiceRemoval::DeletedRunning : ServiceRemoval::Deleted;
    *error = ::GetLastError();
    // Another program deleted it first and still holds a handle to it (a services
    // console left open): it goes when that handle closes, at the latest at the restart.
    if (*error == ERROR_SERVICE_MARKED_FOR_DELETE)
        return stillRunning ? ServiceRemoval::DeletedRunning : ServiceRemoval::MarkedBefore;
    return ServiceRemoval::Failed;
}

int ZvServiceInstall(const wchar_t* serviceName, const wchar_t* executablePath, const wchar_t* description,
                     const wchar_t* commandLine, const wchar_t* dependencies, DWORD dependencyBytes, WORD mode,
                     ResultCode* result) {
    if (!result) return 0;
    if (IsEmpty(serviceName) || IsEmpty(executablePath)) {
        *result = RESULT_BAD_ARGUMENT;
        return 0;
    }
    *result = RESULT_SUCCESS;
    const wchar_t* frame = L"---ZvServiceInstall(%d)---";
    LogPrint(L"---ZvServiceInstall()---");
    LogFolders();
    if (GetOsKind() < OS_WIN2000) return Finish(frame, result, RESULT_NOT_TARGET_OS, 1);
    if (!FileExists(executablePath)) return Finish(frame, result, RESULT_FILE_MISSING, 0);

    LogPrint(L"[1] Check Service Information");
    DWORD lookError = 0;
    const ServicePresence presence = QueryServiceInstalled(serviceName, &lookError);
    if (presence == ServicePresence::Unknown) return CouldNotLook(frame, result, lookError);
    const int installed = presence == ServicePresence::Installed ? 1 : 0;
    LogPrint(installed ? L"  --> Service is Over Write." : L"  --> Service is New Write.");
    const BYTE modeByte = static_cast<BYTE>(mode & 0xFF);
    if (modeByte == kModeInstalledCheck) {
        return Finish(frame, result, installed ? RESULT_INSTALLED : RESULT_NOT_INSTALLED, 1);
    }

    LogPrint(L"[2] Get Service Version Information");
    long long installedVersion = 0;
    long long newVersion = 0;
    wchar_t versionText[128] = {};
    if (!GetServiceVersions(serviceName, executablePath, installed, &installedVersion, &newVersion, versionText,
                            sizeof(versionText))) {
        return Finish(frame, result, RESULT_REGISTRY_READ_FAILED, 0);
    }
    ResultCode comparison;
    if (installedVersion == newVersion) {
        LogPrint(L"  --> Version is same.");
        comparison = RESULT_SAME_COMPONENT;
    } else if (installedVersion > newVersion) {
        LogPrint(L"  --> Version is higher than New.");
        comparison = RESULT_NEW_COMPONENT;
    } else {
        LogPrint(L"  --> Version is higher than Original.");
        comparison = RESULT_OLD_COMPONENT;
    }
    if (modeByte == kModeVersionCheck) return Finish(frame, result, comparison, 1);

    LogPrint(L"[3] Uninstall Service");
    if (installed) {
        DWORD error = 0;
        const ServiceRemoval removal = StopAndDeleteService(serviceName, &error);
        if (removal == ServiceRemoval::Failed) return CouldNotRemove(frame, result, error);
        // The old service goes only when its process ends; until then no service of its name
        // can be created, so the reinstall ends here with the uninstall's own code.
        if (removal == ServiceRemoval::DeletedRunning) return Finish(frame, result, RESULT_SERVICE_STOP_FAILED, 0);
        // One marked for deletion before goes when the last handle to it closes: the
        // creation below succeeds once it has, and fails with code 14 while it has not.
        LogPrint(L"  Service Uninstall.");
    }
    LogPrint(L"[4] Install Service");
    int startTimedOut = 0;
    if (!CreateAndStartService(serviceName, executablePath, description, commandLine, dependencies,
                               dependencyBytes, &startTimedOut)) {
        return Finish(frame, result, RESULT_REGISTER_FAILED, 0);
    }
    LogPrint(L"  Service Install.");
    if (!WriteServiceVersion(serviceName, versionText)) {
        return Finish(frame, result, RESULT_REGISTRY_WRITE_FAILED, 0);
    }
    if (startTimedOut) return Finish(frame, result, RESULT_SERVICE_RESTART_FAILED, 0);
    return Finish(frame, result, RESULT_SUCCESS, 1);
}

int ZvServiceUninstall(const wchar_t* serviceName, ResultCode* result) {
    if (!result) return 0;
    if (IsEmpty(serviceName)) {
        *result = RESULT_BAD_ARGUMENT;
        return 0;
    }
    *result = RESULT_SUCCESS;
    const wchar_t* frame = L"---ZvServiceUninstall(%d)---";
    LogPrint(L"---ZvServiceUninstall()---");
    LogFolders();
    if (GetOsKind() <= OS_WINNT4) return Finish(frame, result, RESULT_NOT_TARGET_OS, 1);

    LogPrint(L"[1] Check Service Information");
    DWORD lookError = 0;
    const ServicePresence presence = QueryServiceInstalled(serviceName, &lookError);
    if (presence == ServicePresence::Unknown) return CouldNotLook(frame, result, lookError);
    if (presence == ServicePresence::Missing) return Finish(frame, result, RESULT_NOT_INSTALLED, 1);
    LogPrint(L"[2] Uninstall Service");
    DWORD error = 0;
    switch (StopAndDeleteService(serviceName, &error)) {
        case ServiceRemoval::Failed: return CouldNotRemove(frame, result, error);
        case ServiceRemoval::Gone: return Finish(frame, result, RESULT_NOT_INSTALLED, 1);
        case ServiceRemoval::DeletedRunning: return Finish(frame, result, RESULT_SERVICE_STOP_FAILED, 0);
        case ServiceRemoval::MarkedBefore:
            LogPrint(L"  Service is marked for deletion: it goes at the restart.");
            return Finish(frame, result, RESULT_RESTART_REQUIRED, 1);
        case ServiceRemoval::Deleted: break;
    }
    return Finish(frame, result, RESULT_SUCCESS, 1);
}
