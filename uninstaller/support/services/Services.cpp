#include "uninstaller/support/services/Services.h"

#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/support/ini/IniList.h"
#include "uninstaller/support/log/Log.h"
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
    static void Close(Type h) { ::CloseServiceHandle(h); }
};
using UniqueServiceHandle = base::ScopedHandle<ServiceHandleTraits>;

constexpr BYTE kModeVersionCheck = 3;
constexpr BYTE kModeInstalledCheck = 4;
constexpr DWORD kPathChars = 260;
constexpr DWORD kRecordBytes = 520;

ServiceWaits waits = DefaultServiceWaits();
OpenServiceManagerFunction g_openManager = nullptr;

SC_HANDLE OpenServiceManager(DWORD access) {
    return g_openManager ? g_openManager(nullptr, nullptr, access) : ::OpenSCManagerW(nullptr, nullptr, access);
}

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

// Polls the status until it leaves `pendingState` or the poll limit is reached.
// Returns the last state seen, or 0 when a query failed.
DWORD WaitWhilePending(SC_HANDLE service, DWORD pendingState, DWORD polls, bool* timedOut) {
    *timedOut = false;
    SERVICE_STATUS status = {};
    for (DWORD i = 0;; ++i) {
        if (!::QueryServiceStatus(service, &status)) return 0;
        if (status.dwCurrentState != pendingState) return status.dwCurrentState;
        if (i >= polls) {
            *timedOut = true;
            return status.dwCurrentState;
        }
        ::Sleep(waits.pollMs);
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

}  // namespace

ServiceWaits DefaultServiceWaits() { return ServiceWaits{1000, 30, 30, 1000}; }

void SetServiceWaits(const ServiceWaits& newWaits) { waits = newWaits; }

void SetServiceManagerOpener(OpenServiceManagerFunction open) { g_openManager = open; }

ServicePresence QueryServiceInstalled(const wchar_t* serviceName, DWORD* error) {
    if (error) *error = 0;
    if (IsEmpty(serviceName)) return ServicePresence::Missing;
    // Opening the service by its key name answers for services and drivers alike, and unlike a
    // failed enumeration it tells a service that does not exist from a manager that could not be
    // asked.
    UniqueServiceHandle manager(OpenServiceManager(SC_MANAGER_CONNECT));
    DWORD code = manager ? ERROR_SUCCESS : ::GetLastError();
    if (manager) {
        UniqueServiceHandle service(::OpenServiceW(manager.Get(), serviceName, SERVICE_QUERY_STATUS));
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

    UniqueServiceHandle manager(OpenServiceManager(SC_MANAGER_ALL_ACCESS));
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
        DWORD state = WaitWhilePending(service.Get(), SERVICE_START_PENDING, waits.startPolls, &timedOut);
        // A service that stopped again, or never got past its start, is reported.
        if (startTimedOut && (timedOut || state == SERVICE_STOPPED)) *startTimedOut = 1;
    }
    return 1;
}

int StopAndDeleteService(const wchar_t* serviceName, int* stopTimedOut) {
    if (stopTimedOut) *stopTimedOut = 0;
    if (IsEmpty(serviceName)) return 0;
    UniqueServiceHandle manager(OpenServiceManager(SC_MANAGER_ALL_ACCESS));
    if (!manager) return 0;
    UniqueServiceHandle service(::OpenServiceW(manager.Get(), serviceName, SERVICE_ALL_ACCESS));
    if (!service) return 0;
    SERVICE_STATUS status = {};
    if (!::QueryServiceStatus(service.Get(), &status)) return 0;

    if (status.dwCurrentState != SERVICE_STOPPED) {
        if (status.dwCurrentState != SERVICE_STOP_PENDING &&
            !::ControlService(service.Get(), SERVICE_CONTROL_STOP, &status)) {
            return 0;
        }
        bool timedOut = false;
        WaitWhilePending(service.Get(), SERVICE_STOP_PENDING, waits.stopPolls, &timedOut);
        if (stopTimedOut && timedOut) *stopTimedOut = 1;
    }
    ::Sleep(waits.settleMs);
    return ::DeleteService(service.Get()) ? 1 : 0;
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
        int stopTimedOut = 0;
        if (!StopAndDeleteService(serviceName, &stopTimedOut)) return Finish(frame, result, RESULT_REMOVE_FAILED, 0);
        // The old service goes only when its process ends; until then no service of its name
        // can be created, so the reinstall ends here with the uninstall's own code.
        if (stopTimedOut) return Finish(frame, result, RESULT_SERVICE_STOP_FAILED, 0);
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
    int stopTimedOut = 0;
    if (!StopAndDeleteService(serviceName, &stopTimedOut)) return Finish(frame, result, RESULT_REMOVE_FAILED, 0);
    if (stopTimedOut) return Finish(frame, result, RESULT_SERVICE_STOP_FAILED, 0);
    return Finish(frame, result, RESULT_SUCCESS, 1);
}
