#include "uninstaller/app/startup/PreChecks.h"

#include "base/Text.h"
#include "uninstaller/app/wizard/RunBoxes.h"
#include "uninstaller/support/components/ComponentLists.h"
#include "uninstaller/support/drivers/KovrelDriver.h"
#include "uninstaller/support/ini/IniList.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/portmonitors/PortMonitorCheck.h"
#include "uninstaller/support/system/ProgramStart.h"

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

// Starts one pre-start program or document in its own folder and waits for it. The file
// is started itself (an .exe) or by the machine's own classes, never by the shell, which
// would take the program from classes the user can write; a type the machine's classes do
// not open is refused with a log line, and a missing file is passed over without one.
void RunPreStartProgram(const wchar_t* file) {
    const ProgramStart start = StartProgram(file, LogFlags != 0 ? L"-dlogout" : nullptr, SW_SHOW);
    if (start.result == ProgramStartResult::NotThere) return;
    LogPrint(L"  Application(Execute) : %s", file);
    if (start.result == ProgramStartResult::NoProgram) {
        LogPrint(L"    --> Application Refused: %s", start.refusal);
        return;
    }
    if (start.result == ProgramStartResult::Failed) {
        LogPrint(L"    --> Application Error: 0x%08x", start.error);
        return;
    }
    LogPrint(L"  Application Waiting...");
    ::WaitForSingleObject(start.process.Get(), INFINITE);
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

int RunPreStartApplications(HWND, UninstallState* state) {
    if (state == nullptr || state->sectionNames == nullptr) return 0;
    LogPrint(L"*** PreStart Check ***");
    const IniListVisitor run = [&](int, const wchar_t* value, DWORD length) {
        if (!IniValueFilledBuffer(length, PRESTART_VALUE_CHARS)) RunPreStartProgram(value);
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
