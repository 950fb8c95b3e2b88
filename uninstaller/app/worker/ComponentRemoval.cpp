#include "uninstaller/app/worker/ComponentRemoval.h"

#include "base/Text.h"
#include "uninstaller/app/Resource.h"
#include "uninstaller/app/registry/RegistryRemoval.h"
#include "uninstaller/app/startup/PreChecks.h"
#include "uninstaller/app/wizard/RunBoxes.h"
#include "uninstaller/app/worker/StepPauses.h"
#include "uninstaller/support/components/ComponentLists.h"
#include "uninstaller/support/components/ComponentRunner.h"
#include "uninstaller/support/components/ResultCode.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/portmonitors/PortMonitorRemoval.h"
#include "uninstaller/support/portmonitors/StatusMonitors.h"

#include <cwchar>
#include <string>

namespace {

constexpr DWORD VALUE_CHARS = 260;
constexpr int32_t DRIVER_RESTART_REQUIRED = 10;

template <class Visit>
bool ForEachEnabledEntry(UninstallState* state, Visit visit) {
    for (int i = 0; i < state->sectionCount; ++i) {
        if (state->sectionNames[i].enabled && !visit(state->sectionNames[i])) return false;
    }
    return true;
}

void ReadListText(const UninstallState* state, const wchar_t* section, const wchar_t* key, wchar_t* text,
                  size_t capacity) {
    ::GetPrivateProfileStringW(section, key, L"", text, static_cast<DWORD>(capacity), state->listIniPath);
}

// A new zero-filled set with its error record, hung on the entry at once so that the
// exit frees it whatever happens next.
ComponentSet* AttachComponentSet(SectionNames& entry) {
    FreeComponentSet(entry.componentSet);
    entry.componentSet = AllocateRecords<ComponentSet>();
    if (entry.componentSet == nullptr) return nullptr;
    entry.componentSet->size = sizeof(ComponentSet);
    entry.componentSet->error = AllocateRecords<ComponentError>();
    return entry.componentSet->error != nullptr ? entry.componentSet : nullptr;
}

// Every FILE component is run to uninstall, with the program its section names.
bool PrepareFileComponents(ComponentSet* set, wchar_t* name, size_t nameCapacity) {
    for (uint32_t i = 0; i < set->fileCount; ++i) {
        ComponentEntry& file = set->files[i];
        file.mode = COMPONENT_MODE_UNINSTALL;
        const std::wstring section = std::wstring(L"FILE_") + file.name;
        if (::GetPrivateProfileStringW(section.c_str(), L"FILEPATH", L"", file.filePath, VALUE_CHARS, file.iniPath) ==
            0) {
            LogPrint(L"  FILEPATH is missing : %s", file.name);
            base::CopyText(name, nameCapacity, file.name);
            return false;
        }
    }
    return true;
}

bool RestartLeftDue(const ComponentSet* set) {
    if (set->restartDue) return true;
    for (uint32_t i = 0; i < set->driverCount; ++i) {
        if (set->drivers[i].result == DRIVER_RESTART_REQUIRED) return true;
    }
    return false;
}

void ShowComponentBox(UninstallState* state, HWND page, const wchar_t* key, const wchar_t* argument) {
    ShowRunIniBox(state, page, state->uiIniPath, L"ERROR", key, L"TITLE", MB_ICONEXCLAMATION, argument, 1);
}

}  // namespace

int UninstallPortMonitors(HWND page, UninstallState* state) {
    if (state == nullptr || state->sectionNames == nullptr) return 0;
    LogPrint(L"*** Get PortMonitor Information ***");
    ForEachEnabledEntry(state, [&](SectionNames& entry) {
        CloseStatusMonitors(page, entry.monitorSection, state->listIniPath);
        return true;
    });
    const bool removed = ForEachEnabledEntry(state, [&](SectionNames& entry) {
        MonitorInfo* info = entry.monitorInfo;
        if (info == nullptr) return true;
        if (info->installed && info->name[0] != 0) {
            LogPrint(L"[%s]", entry.name);
            if (!RemovePortMonitor(page, state, info)) return false;
        }
        RemoveStatusMonitorRunValues(page, state, &entry, entry.monitorSection, state->listIniPath);
        return true;
    });
    return removed ? 1 : 0;
}

int UninstallComponents(HWND page, UninstallState* state, int32_t* code, wchar_t* name, size_t nameCapacity) {
    if (state == nullptr || state->sectionNames == nullptr) return 0;
    if (state->osKind < 4) return 1;
    LogPrint(L"*** Component Information ***");
    const bool ran = ForEachEnabledEntry(state, [&](SectionNames& entry) {
        wchar_t componentIni[VALUE_CHARS];
        ReadListText(state, entry.componentSection, L"INIFILE", componentIni, VALUE_CHARS);
        if (componentIni[0] == 0) return true;
        ComponentSet* set = AttachComponentSet(entry);
        if (set == nullptr) return false;
        ReadListText(state, entry.uninstallSection, L"REGISTKEY", set->appKey, std::size(set->appKey));
        ReadListText(state, entry.componentSection, L"UNINST_ORDER", set->order, std::size(set->order));
        // A half-loaded set would remove some components and leave the others without a word.
        if (!LoadComponentLists(page, set, entry.componentSection, state->listIniPath, componentIni)) {
            LogPrint(L"  Component list cannot be loaded : %s", componentIni);
            const wchar_t* slash = std::wcsrchr(componentIni, L'\\');
            base::CopyText(name, nameCapacity, slash ? slash + 1 : componentIni);
            return false;
        }
        if (!PrepareFileComponents(set, name, nameCapacity)) return false;
        RunComponents(page, set, COMPONENT_MASK_DRIVERS | COMPONENT_MASK_SERVICES | COMPONENT_MASK_FILES);
        if (set->error->code != 0) {
            base::CopyText(name, nameCapacity, set->error->name);
            *code = set->error->code;
            return false;
        }
        StepPause(COMPONENT_SETTLE_MS);
        if (RestartLeftDue(set)) state->rebootFlag = 1;
        return true;
    });
    return ran ? 1 : 0;
}

void CloseApplicationMonitors(HWND page, UninstallState* state) {
    if (state == nullptr || state->sectionNames == nullptr) return;
    ForEachEnabledEntry(state, [&](SectionNames& entry) {
        CloseStatusMonitors(page, entry.applicationSection, state->listIniPath);
        RemoveStatusMonitorRunValues(page, state, &entry, entry.applicationSection, state->listIniPath);
        return true;
    });
}

int RunComponentRemoval(HWND page, UninstallState* state) {
    if (state == nullptr || state->sectionNames == nullptr) return 0;
    if (!UninstallPortMonitors(page, state)) {
        ShowComponentBox(state, state->frameWindow, L"MESSAGE_02", nullptr);
        LogPrint(L"[MessageBox] : MESSAGE_02");
        LogPrint(L"  Get Monitor Error.");
        return 0;
    }
    int32_t code = 0;
    wchar_t name[64] = {};
    if (!UninstallComponents(page, state, &code, name, std::size(name))) {
        if (code == static_cast<int32_t>(RESULT_IN_CONNECTION)) {
            ShowComponentBox(state, page, L"MESSAGE_11", nullptr);
            LogPrint(L"[MessageBox] : MESSAGE_11");
        } else {
            ShowComponentBox(state, page, L"MESSAGE_10", name);
            LogPrint(L"[MessageBox] : MESSAGE_10(%s)", name);
        }
        LogPrint(L"  Component Error(2).");
        return 0;
    }
    CloseApplicationMonitors(page, state);
    wchar_t label[VALUE_CHARS];
    if (::GetPrivateProfileStringW(L"LABEL", L"UNINSTALL_02", L"", label, VALUE_CHARS, state->uiIniPath) > 0) {
        ::SetDlgItemTextW(page, IDC_PROGRESS_ITEM, label);
    }
    if (!RemoveRegistryEntries(page, state)) {
        LogPrint(L"  Special File Error.");
        return 0;
    }
    return 1;
}
