#include "uninstaller/app/startup/StartupChecks.h"

#include "uninstaller/app/firewall/SetupLibrary.h"
#include "uninstaller/app/wizard/RunBoxes.h"
#include "uninstaller/support/ini/IniList.h"
#include "uninstaller/support/ini/IniText.h"
#include "uninstaller/support/ini/MessageBoxes.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/system/NamedMutex.h"
#include "uninstaller/support/system/OsKind.h"

#include <cwchar>

namespace {

constexpr UINT kWarningStyle = MB_ICONEXCLAMATION | MB_SETFOREGROUND;
constexpr DWORD kApplicationValueChars = 260;

void ShowStartupBox(const UninstallState* state, const wchar_t* key, UINT style, const wchar_t* argument) {
    ShowRunIniBox(state, nullptr, state->uiIniPath, L"ERROR", key, L"TITLE", style, argument, 1);
}

}  // namespace

int CheckUserPrivilege(UninstallState* state) {
    if (state->osKind < OS_WINNT4) return 1;
    const wchar_t* name = SetupLibraryName(state->osKind, state->osFlags);
    wchar_t path[MAX_PATH] = {};
    DWORD error = 0;
    const base::UniqueModule library = LoadSetupLibrary(name, path, MAX_PATH, &error);
    if (!library) {
        LogPrint(L"  %s not loaded: 0x%08x", path[0] ? path : name, error);
        ShowStartupBox(state, L"MESSAGE_05", kWarningStyle | MB_TOPMOST, name);
        LogPrint(L"[MessageBox] : MESSAGE_05");
        return 0;
    }
    const auto check = FindSetupExport<CheckUserPrivilegeFunction>(library, SETUP_EXPORT_CHECK_USER_PRIVILEGE);
    if (check == nullptr) {
        // Refused without a box, as before; the log at least says why.
        LogPrint(L"  %s has no %s.", name, L"CheckUserPrivilege");
        return 0;
    }
    DWORD detail = 0;
    if (check(0, &detail) != 0) return 1;
    ShowStartupBox(state, L"MESSAGE_06", kWarningStyle | MB_TOPMOST, nullptr);
    LogPrint(L"[MessageBox] : MESSAGE_06");
    return 0;
}

int CheckSingleInstance(UninstallState* state) {
    GetIniText(state->uiIniPath, L"INFO", L"CLASSNAME", nullptr, state->className, sizeof(state->className));
    if (state->className[0] == 0) {
        LogPrint(L"  No [INFO] CLASSNAME.");
        return 0;
    }
    if (CheckNamedMutex(state->className, 1, 1) == 0) return 1;
    const HWND other = ::FindWindowW(state->className, nullptr);
    if (other) {
        ForceForegroundWindow(::GetLastActivePopup(other), state->osKind);
    } else {
        ShowStartupBox(state, L"MESSAGE_12", kWarningStyle, nullptr);
        LogPrint(L"[MessageBox] : MESSAGE_12");
    }
    return 0;
}

int CheckRunningApplications(UninstallState* state) {
    if (state->sectionNames == nullptr) return -1;
    int none = 1;
    for (const wchar_t* keyFormat : {L"CLASSNAME_%02d", L"TITLE_%02d"}) {
        for (int i = 0; i < state->sectionCount && none; ++i) {
            const SectionNames& entry = state->sectionNames[i];
            if (!entry.enabled) continue;
            ForEachIniListValue(state->listIniPath, entry.applicationSection, keyFormat, kApplicationValueChars,
                                [&](int, const wchar_t* value, DWORD) {
                                    wchar_t field[kApplicationValueChars] = {};
                                    wcscpy(field, value);
                                    const wchar_t* name = PickToken(field, L";", 1, 0);
                                    if (name == nullptr || *name == 0 || CheckNamedMutex(name, 1, 0) == 0) return true;
                                    ShowRunIniBox(state, nullptr, state->uiIniPath, L"ERROR", L"MESSAGE_04", L"TITLE",
                                                  MB_ICONEXCLAMATION, nullptr, 1);
                                    LogPrint(L"[MessageBox] : MESSAGE_04 %s", name);
                                    none = 0;
                                    return false;
                                });
        }
    }
    return none;
}
