#include "uninstaller/app/startup/PreChecks.h"

#include "base/Text.h"
#include "uninstaller/app/wizard/RunBoxes.h"
#include "uninstaller/support/components/ComponentLists.h"
#include "uninstaller/support/drivers/KovrelDriver.h"
#include "uninstaller/support/ini/IniList.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/portmonitors/PortMonitorCheck.h"
#include "uninstaller/support/system/StaShellExecute.h"

#include <shellapi.h>

#include <cwchar>
#include <vector>

namespace {

constexpr DWORD PRESTART_VALUE_CHARS = 260;
constexpr DWORD INIFILE_VALUE_CHARS = 261;
constexpr DWORD INFFILE_VALUE_CHARS = 260;
constexpr wchar_t KOVREL_INF[] = L"KOVREL.INF";

template <class Visit>
void ForEachEnabledEntry(UninstallState* state, Visit visit) {
    for (int i = 0; i < state->sectionCount; ++i) {
        if (state->sectionNames[i].enabled && !visit(state->sectionNames[i])) return;
    }
}

void ShowErrorBox(UninstallState* state, HWND owner, const wchar_t* key) {
    ShowRunIniBox(state, owner, state->uiIniPath, L"ERROR", key, L"TITLE", MB_ICONEXCLAMATION, nullptr, 1);
    LogPrint(L"[MessageBox] : %s", key);
}

void RunPreStartProgram(HWND page, const wchar_t* file) {
    // The file's own folder is the working folder; a bare name keeps the worker's.
    wchar_t folder[PRESTART_VALUE_CHARS] = {};
    if (const wchar_t* slash = std::wcsrchr(file, L'\\')) {
        size_t length = static_cast<size_t>(slash - file);
        // A file in a drive's root keeps the backslash: a bare "C:" names whatever
        // folder is current on that drive.
        if (length == 2 && file[1] == L':') ++length;
        base::CopyText(folder, std::wstring_view(file, length));
    }
    wchar_t program[MAX_PATH];
    if (reinterpret_cast<INT_PTR>(::FindExecutableW(file, nullptr, program)) <= 32) return;

    SHELLEXECUTEINFOW execute = {};
    execute.cbSize = sizeof(execute);
    // The shell's own error box would stop a silent run; the log tells of the failure.
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    execute.hwnd = page;
    execute.lpVerb = L"open";
    execute.lpFile = file;
    execute.lpParameters = LogFlags != 0 ? L"-dlogout" : nullptr;
    execute.lpDirectory = folder[0] != 0 ? folder : nullptr;
    execute.nShow = SW_SHOW;
    LogPrint(L"  Application(Execute) : %s", file);
    DWORD error = ERROR_SUCCESS;
    if (!ShellExecuteFromSta(&execute, &error)) {
        LogPrint(L"    --> Application Error: 0x%08x", error);
        return;
    }
    LogPrint(L"  Application Waiting...");
    if (execute.hProcess != nullptr) {
        ::WaitForSingleObject(execute.hProcess, INFINITE);
        ::CloseHandle(execute.hProcess);
    }
}

}  // namespace

bool EntryComponentIni(const UninstallState* state, const SectionNames& entry, wchar_t* path, size_t capacity) {
    wchar_t value[INIFILE_VALUE_CHARS];
    const DWORD length =
        ::GetPrivateProfileStringW(entry.componentSection, L"INIFILE", L"", value, INIFILE_VALUE_CHARS,
                                   state->listIniPath);
    if (length == 0 || IniValueFilledBuffer(length, INIFILE_VALUE_CHARS)) return false;
    return ResolveComponentIniPath(state->listIniPath, value, path, capacity) != 0;
}

bool ComponentIniInstallsKovrelDriver(const wchar_t* componentIniPath) {
    // The names come as one block; it is read again in a larger buffer until it fits,
    // since a name past a cut would escape the check. A block too large to read whole
    // counts as naming the driver, so the device's own answer decides.
    std::vector<wchar_t> names(1024);
    for (;;) {
        const DWORD length = ::GetPrivateProfileSectionNamesW(names.data(), static_cast<DWORD>(names.size()),
                                                              componentIniPath);
        if (length + 2 < names.size()) break;
        if (names.size() >= (1u << 24)) return true;
        names.assign(names.size() * 4, 0);
    }
    wchar_t inf[INFFILE_VALUE_CHARS];
    for (const wchar_t* name = names.data(); *name != 0; name += std::wcslen(name) + 1) {
        ::GetPrivateProfileStringW(name, L"INFFILE", L"", inf, INFFILE_VALUE_CHARS, componentIniPath);
        if (::lstrcmpiW(inf, KOVREL_INF) == 0) return true;
    }
    return false;
}

int CheckPortMonitors(HWND page, UninstallState* state) {
    if (state == nullptr || state->sectionNames == nullptr) return 0;
    LogPrint(L"*** PortMonitor Check ***");
    int ready = 1;
    ForEachEnabledEntry(state, [&](SectionNames& entry) {
        if (CheckPortMonitorReady(page, state, &entry, state->listIniPath)) return true;
        ShowErrorBox(state, state->frameWindow, L"MESSAGE_04");
        ready = 0;
        return false;
    });
    return ready;
}

int RunPreStartApplications(HWND page, UninstallState* state) {
    if (state == nullptr || state->sectionNames == nullptr) return 0;
    LogPrint(L"*** PreStart Check ***");
    const IniListVisitor run = [&](int, const wchar_t* value, DWORD length) {
        if (!IniValueFilledBuffer(length, PRESTART_VALUE_CHARS)) RunPreStartProgram(page, value);
        return true;
    };
    ForEachEnabledEntry(state, [&](SectionNames&) {
        ForEachIniListValue(state->listIniPath, L"INSTALL", L"PRESTART_%02d", PRESTART_VALUE_CHARS, run);
        return true;
    });
    return 1;
}

int CheckDriverInUse(HWND page, UninstallState* state) {
    if (state == nullptr || state->sectionNames == nullptr) return 0;
    if (state->osKind < 5) return 1;
    bool present = false;
    ForEachEnabledEntry(state, [&](SectionNames& entry) {
        wchar_t componentIni[MAX_PATH];
        present = EntryComponentIni(state, entry, componentIni, MAX_PATH) &&
                  ComponentIniInstallsKovrelDriver(componentIni);
        return !present;
    });
    if (!present || !IsDeviceConnected(KOVREL_DEVICE_NAME)) return 1;
    ShowErrorBox(state, page, L"MESSAGE_11");
    return 0;
}

int RunPreChecks(HWND page, UninstallState* state) {
    if (state == nullptr || state->sectionNames == nullptr) return 0;
    if (!CheckPortMonitors(page, state)) {
        LogPrint(L"  Check Monitor Error.");
        return 0;
    }
    RunPreStartApplications(page, state);
    if (!CheckDriverInUse(page, state)) {
        LogPrint(L"  Component Error(1).");
        return 0;
    }
    return 1;
}
