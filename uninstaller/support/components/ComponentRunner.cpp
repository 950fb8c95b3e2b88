#include "uninstaller/support/components/ComponentRunner.h"

#include "base/Format.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/support/components/ComPorts.h"
#include "uninstaller/support/components/DriverUse.h"
#include "uninstaller/support/components/ResultCode.h"
#include "uninstaller/support/drivers/DriverSetup.h"
#include "uninstaller/support/ini/IniList.h"
#include "uninstaller/support/ini/IniText.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/services/Services.h"
#include "uninstaller/support/system/OsKind.h"
#include "uninstaller/support/system/Paths.h"
#include "uninstaller/support/system/ProgramStart.h"

#include <cwchar>
#include <iterator>
#include <string>

namespace {

constexpr size_t kPathChars = 260;
constexpr size_t kSectionChars = 80;
// The longest log switch a child can get: " -dlogoutqa".
constexpr size_t kLogSwitchChars = 12;

DWORD g_fileWait = DefaultFileComponentWait();

// An INI value read with an empty default into `chars` characters.
std::wstring ReadValue(const wchar_t* iniPath, const wchar_t* section, const wchar_t* key, DWORD chars) {
    std::wstring value(chars, L'\0');
    const DWORD length = ::GetPrivateProfileStringW(section, key, L"", value.data(), chars, iniPath);
    value.resize(length);
    return value;
}

// The entry's section in its ComponentIni ("DRIVER_<name>" with kind "DRIVER") and the
// section's NAME; an empty NAME means the entry is skipped.
std::wstring ComponentName(const ComponentEntry* entry, const wchar_t* kind, wchar_t (&section)[kSectionChars]) {
    base::FormatTo(section, L"%s_%s", kind, base::FieldText(entry->name));
    return ReadValue(entry->iniPath, section, L"NAME", 64);
}

// The log switch for a child: behind the parameters after one blank, or alone.
void AppendChildLogSwitch(wchar_t* parameters, size_t capacity) {
    if (parameters[0] != 0)
        AppendLogSwitch(parameters, capacity);
    else
        base::CopyText(parameters, capacity, LogSwitchText());
}

// The kind that one slot of the order names; 0 for none.
int KindOf(const wchar_t* name) {
    if (name == nullptr) return COMPONENT_KIND_NONE;
    if (_wcsicmp(name, L"DRIVER") == 0) return COMPONENT_KIND_DRIVER;
    if (_wcsicmp(name, L"SERVICE") == 0) return COMPONENT_KIND_SERVICE;
    if (_wcsicmp(name, L"FILE") == 0) return COMPONENT_KIND_FILE;
    return COMPONENT_KIND_NONE;
}

void ReadOrder(std::wstring_view order, int (&kinds)[3]) {
    for (int slot = 0; slot < 3; ++slot) {
        wchar_t copy[sizeof(ComponentSet::order) / sizeof(wchar_t)];
        base::CopyText(copy, order);
        kinds[slot] = KindOf(PickToken(copy, L";", 2, slot));
    }
    if (kinds[0] == COMPONENT_KIND_NONE) {
        kinds[0] = COMPONENT_KIND_DRIVER;
        kinds[1] = COMPONENT_KIND_SERVICE;
        kinds[2] = COMPONENT_KIND_FILE;
    }
}

int MaskOf(int kind) {
    switch (kind) {
        case COMPONENT_KIND_DRIVER: return COMPONENT_MASK_DRIVERS;
        case COMPONENT_KIND_SERVICE: return COMPONENT_MASK_SERVICES;
        case COMPONENT_KIND_FILE: return COMPONENT_MASK_FILES;
    }
    return 0;
}

// Whether an entry's result lets the run go on, and whether it makes a restart due.
// Drivers: 0, or 10 (done, effective after a restart). Services: 0, 12 (nothing to
// remove), or, for a removal, 18: the service was deleted but did not stop within the
// bound, or 10: it was stopped and another program had marked it for deletion already;
// either goes at the latest with the restart, so it counts as removed and a restart is
// due. A reinstall that meets 18 has not created the new service, and 17, a service
// installed that never reached RUNNING within the bound, is a failure like any other
// code. Files: 0 only.
bool Succeeded(int kind, const ComponentEntry& entry, bool* restartDue) {
    const int result = entry.result;
    *restartDue = false;
    switch (kind) {
        case COMPONENT_KIND_DRIVER:
            *restartDue = result == RESULT_RESTART_REQUIRED;
            return result == RESULT_SUCCESS || result == RESULT_RESTART_REQUIRED;
        case COMPONENT_KIND_SERVICE:
            *restartDue = (result == RESULT_SERVICE_STOP_FAILED || result == RESULT_RESTART_REQUIRED) &&
                          entry.mode == COMPONENT_MODE_UNINSTALL;
            return result == RESULT_SUCCESS || result == RESULT_NOT_INSTALLED || *restartDue;
        default:
            return result == RESULT_SUCCESS;
    }
}

void RunDriverEntry(HWND window, ComponentSet* set, ComponentEntry* entry) {
    if (entry->mode == COMPONENT_MODE_INSTALL) {
        entry->result = RunDriverComponent(window, entry);
    } else if (entry->mode == COMPONENT_MODE_UNINSTALL) {
        if (ReleaseDriverUse(set, entry->useName, 1)) {
            entry->result = RunDriverComponent(window, entry);
        } else if (_wcsicmp(entry->useName, L"Kovrel Driver") == 0) {
            removeFirewallPort = 0;  // another application keeps the driver and its port
        }
    } else {
        return;
    }
    if (entry->result != RESULT_SUCCESS && entry->result != RESULT_RESTART_REQUIRED) return;
    if (entry->mode == COMPONENT_MODE_INSTALL) {
        wchar_t appKey[sizeof(ComponentSet::appKey) / sizeof(wchar_t)];
        base::CopyText(appKey, base::FieldText(set->appKey));
        RegisterDriverUse(appKey, entry->useName);
    } else {
        ReleaseDriverUse(set, entry->useName, 0);
    }
}

void RunServiceEntry(HWND window, ComponentEntry* entry) {
    if (entry->mode == COMPONENT_MODE_INSTALL)
        entry->result = RunServiceInstallComponent(window, entry);
    else if (entry->mode == COMPONENT_MODE_UNINSTALL)
        entry->result = RunServiceUninstallComponent(window, entry);
    else if (entry->mode == COMPONENT_MODE_STOP)
        entry->result = RESULT_SUCCESS;
}

// Runs every entry of one kind; false when one failed (the set's error then names it).
bool RunKind(HWND window, ComponentSet* set, int kind) {
    uint32_t count = 0;
    ComponentEntry* entries = nullptr;
    if (kind == COMPONENT_KIND_DRIVER) {
        count = set->driverCount;
        entries = set->drivers;
    } else if (kind == COMPONENT_KIND_SERVICE) {
        count = set->serviceCount;
        entries = set->services;
    } else {
        count = set->fileCount;
        entries = set->files;
    }
    for (uint32_t i = 0; entries != nullptr && i < count; ++i) {
        ComponentEntry* entry = &entries[i];
        if (kind == COMPONENT_KIND_DRIVER)
            RunDriverEntry(window, set, entry);
        else if (kind == COMPONENT_KIND_SERVICE)
            RunServiceEntry(window, entry);
        else
            entry->result = RunFileComponent(window, entry);
        bool restartDue = false;
        if (Succeeded(kind, *entry, &restartDue)) {
            entry->done = 1;
            if (restartDue) set->restartDue = 1;
            continue;
        }
        entry->done = 0;
        if (set->error != nullptr) {
            base::CopyText(set->error->name, base::FieldText(entry->name));
            set->error->code = entry->result;
        }
        return false;
    }
    return true;
}

// The failure code of a FILE entry's program, by the work the entry was listed for.
int FileFailure(const ComponentEntry* entry) {
    return entry->mode == COMPONENT_MODE_INSTALL ? RESULT_REGISTER_FAILED : RESULT_REMOVE_FAILED;
}

// Waits for a started program within the bound. Its exit code is logged and not judged:
// helpers end with codes of their own after doing their work (3010 for a restart due,
// 1605 for a product already gone), and stopping there would leave the removal half-way.
int WaitForProgram(HANDLE process, const ComponentEntry* entry, const wchar_t* filePath) {
    const DWORD waited = ::WaitForSingleObject(process, g_fileWait);
    if (waited == WAIT_TIMEOUT) {
        LogPrint(L"  Application Timeout(%u ms) : %s", g_fileWait, filePath);
        return FileFailure(entry);
    }
    DWORD exitCode = 0;
    if (waited != WAIT_OBJECT_0 || !::GetExitCodeProcess(process, &exitCode)) {
        LogPrint(L"  Application Error(0x%08x) : %s", ::GetLastError(), filePath);
        return FileFailure(entry);
    }
    LogPrint(L"  Application Exit Code(%u) : %s", exitCode, filePath);
    return RESULT_SUCCESS;
}

}  // namespace

DWORD DefaultFileComponentWait() { return 10 * 60 * 1000; }

void SetFileComponentWait(DWORD milliseconds) { g_fileWait = milliseconds; }

int RunComponents(HWND window, ComponentSet* set, int kindMask) {
    if (set == nullptr) return 0;
    int kinds[3];
    ReadOrder(base::FieldText(set->order), kinds);
    LogPrint(L"  Order : %d, %d, %d", kinds[0], kinds[1], kinds[2]);
    for (int kind : kinds) {
        if (kind == COMPONENT_KIND_NONE || (kindMask & MaskOf(kind)) == 0) continue;
        if (!RunKind(window, set, kind)) return 1;
    }
    return 1;
}

int RunDriverComponent(HWND window, ComponentEntry* entry) {
    if (entry->mode == COMPONENT_MODE_UNINSTALL && _wcsnicmp(entry->useName, L"dumar driver", 12) == 0) {
        switch (Kovrel_AllClearComInfo()) {
            case CLEAR_COM_TIMED_OUT:
                LogPrint(L"    Kovrel_AllClearComInfo timeout.");
                return RESULT_IN_CONNECTION;
            case CLEAR_COM_REQUEST_FAILED:
                // A driver that refuses the request has nothing to clear; stopping here
                // would keep the product from ever being removed.
                LogPrint(L"    Kovrel_AllClearComInfo request failed.(%s)", entry->useName);
                break;
            case CLEAR_COM_NO_DEVICE:
                LogPrint(L"    Kovrel_AllClearComInfo no device.(%s)", entry->useName);
                break;
            case CLEAR_COM_CLEARED:
                LogPrint(L"    Kovrel_AllClearComInfo success.(%s)", entry->useName);
                break;
        }
    }

    const std::wstring folder = PathFolder(entry->iniPath);
    wchar_t section[kSectionChars];
    const std::wstring name = ComponentName(entry, L"DRIVER", section);
    if (name.empty()) return RESULT_SUCCESS;

    DWORD osFlags = 0;
    const OsKind kind = GetOsKind(&osFlags);
    wchar_t label[OS_LABEL_CHARS] = {};
    SelectOsIniLabel(entry->iniPath, kind, osFlags, section, label, std::size(label));

    wchar_t key[kSectionChars];
    base::FormatTo(key, L"PATH%s", label);
    const std::wstring pathValue = ReadValue(entry->iniPath, section, key, kPathChars);
    wchar_t subfolder[kPathChars];
    wchar_t targetOs[sizeof(DriverRequest::targetOs) / sizeof(wchar_t)] = {};
    base::CopyText(subfolder, pathValue);
    const wchar_t* subfolderField = PickToken(subfolder, L";", 1, 0);
    wchar_t targetField[kPathChars];
    base::CopyText(targetField, pathValue);
    if (const wchar_t* field = PickToken(targetField, L";", 1, 1)) base::CopyText(targetOs, field);

    DriverRequest request = {};
    const std::wstring infFile = ReadValue(entry->iniPath, section, L"INFFILE", kPathChars);
    if (!infFile.empty()) {
        wchar_t path[kPathChars];
        const bool joined = base::CopyText(path, folder) &&
                            (subfolderField == nullptr || AppendPath(path, kPathChars, subfolderField) >= 0) &&
                            AppendPath(path, kPathChars, infFile.c_str()) >= 0;
        if (joined) base::CopyText(request.infPath, path);
    }
    base::FormatTo(key, L"PACKAGE%s", label);
    const std::wstring package = ReadValue(entry->iniPath, section, key, kPathChars);
    if (!package.empty()) {
        wchar_t path[kPathChars];
        if (base::CopyText(path, folder) && AppendPath(path, kPathChars, package.c_str()) >= 0 &&
            AppendPath(path, kPathChars, L"difxapi.dll") >= 0) {
            base::CopyText(request.packagePath, path);
        }
    }
    request.mode = entry->mode;
    request.size = sizeof(request);
    base::CopyText(request.targetOs, targetOs);

    LogPrint(L"[Driver]");
    LogPrint(L"  Name        : %s", name);
    LogPrint(L"  InfFile     : %s", request.infPath);
    LogPrint(L"  Package File: %s", request.packagePath);
    LogPrint(L"  TargetOS    : %s", request.targetOs);
    LogPrint(L"  Mode        : %04x", request.mode);
    ResultCode code = RESULT_SUCCESS;
    ZvSetupDriver(window, &request, &code);
    LogPrint(entry->mode == COMPONENT_MODE_INSTALL ? L"  (INSTALL) dwLastCode:%d" : L"  (UNINSTALL) dwLastCode:%d",
             code);
    return static_cast<int>(code);
}

int RunServiceInstallComponent(HWND, ComponentEntry* entry) {
    wchar_t section[kSectionChars];
    const std::wstring name = ComponentName(entry, L"SERVICE", section);
    if (name.empty()) return RESULT_SUCCESS;
    const std::wstring explanation = ReadValue(entry->iniPath, section, L"EXPLANATION", kPathChars);
    const std::wstring dependtion = ReadValue(entry->iniPath, section, L"DEPENDTION", kPathChars);
    const std::wstring commandLine = ReadValue(entry->iniPath, section, L"CMDLINE", 128);

    // Each name with its terminator, and one more at the end; no names, no list.
    std::wstring dependencies;
    for (std::wstring_view dependency : SplitFields(dependtion, L',')) {
        dependencies.append(dependency);
        dependencies.push_back(L'\0');
    }
    if (!dependencies.empty()) dependencies.push_back(L'\0');
    const DWORD dependencyBytes = static_cast<DWORD>(dependencies.size() * sizeof(wchar_t));
    wchar_t filePath[sizeof(ComponentEntry::filePath) / sizeof(wchar_t)];
    base::CopyText(filePath, base::FieldText(entry->filePath));

    LogPrint(L"[Service]");
    LogPrint(L"  Name:%s", name);
    LogPrint(L"  szExecFile:%s", filePath);
    LogPrint(L"  szExplanation:%s", explanation);
    LogPrint(L"  szCmdLine:%s", commandLine);
    LogPrint(L"  szDependtion:%s", dependencies.c_str());
    LogPrint(L"  dwCount:%d", dependencyBytes);
    ResultCode code = RESULT_SUCCESS;
    ZvServiceInstall(name.c_str(), filePath, explanation.c_str(), commandLine.c_str(), dependencies.c_str(),
                     dependencyBytes, entry->mode, &code);
    LogPrint(L"  [dwCode] : %d", code);
    return static_cast<int>(code);
}

int RunServiceUninstallComponent(HWND, ComponentEntry* entry) {
    wchar_t section[kSectionChars];
    const std::wstring name = ComponentName(entry, L"SERVICE", section);
    if (name.empty()) return RESULT_SUCCESS;
    LogPrint(L"[Service]");
    LogPrint(L"  Name:%s", name);
    ResultCode code = RESULT_SUCCESS;
    ZvServiceUninstall(name.c_str(), &code);
    LogPrint(L"  [UNINSTALL] dwLastCode:%d", code);
    return static_cast<int>(code);
}

int RunFileComponent(HWND, ComponentEntry* entry) {
    wchar_t section[kSectionChars];
    const std::wstring name = ComponentName(entry, L"FILE", section);
    if (name.empty()) return RESULT_SUCCESS;

    // Room for the longest parameters and the log switch behind them.
    wchar_t parameters[kPathChars + kLogSwitchChars] = {};
    base::CopyText(parameters, ReadValue(entry->iniPath, section, L"COMMAND", kPathChars));
    if (parameters[0] == 0 && entry->mode == COMPONENT_MODE_INSTALL)
        base::CopyText(parameters, ReadValue(entry->iniPath, section, L"INSTALLCOMMAND", kPathChars));
    if (parameters[0] == 0 && entry->mode == COMPONENT_MODE_UNINSTALL)
        base::CopyText(parameters, ReadValue(entry->iniPath, section, L"UNINSTALLCOMMAND", kPathChars));
    if (LogFlags != 0) AppendChildLogSwitch(parameters, std::size(parameters));

    wchar_t filePath[sizeof(ComponentEntry::filePath) / sizeof(wchar_t)];
    base::CopyText(filePath, base::FieldText(entry->filePath));
    LogPrint(L"[File Start]");
    LogPrint(L"  Name     : %s", name);
    LogPrint(L"  ExecFile : %s", filePath);
    LogPrint(L"  szCommand: %s", parameters);

    // The program is started itself (an .exe) or by the machine's own classes, never by
    // the shell: the shell would look the program up in classes the user can write.
    const ProgramStart start = StartProgram(filePath, parameters[0] ? parameters : nullptr, SW_SHOW);
    int result = RESULT_BAD_ARGUMENT;
    switch (start.result) {
        case ProgramStartResult::NotThere:
            LogPrint(L"  Application isn't Found : %s", filePath);
            return entry->mode == COMPONENT_MODE_UNINSTALL ? RESULT_SUCCESS : RESULT_FILE_MISSING;
        case ProgramStartResult::NoProgram:
            // A program that is there but that we will not open has not run: its work is not
            // done, whatever the mode.
            LogPrint(L"  Application Refused(%s) : %s", start.refusal, filePath);
            break;
        case ProgramStartResult::Failed:
            LogPrint(L"  Application Error(0x%08x) : %s", start.error, filePath);
            break;
        case ProgramStartResult::Started:
            result = WaitForProgram(start.process.Get(), entry, filePath);
            break;
    }
    LogPrint(L"  [dwCode] : %d", result);
    return result;
}
