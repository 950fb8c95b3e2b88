#include "uninstaller/app/wizard/ProgressRange.h"

#include "uninstaller/app/Resource.h"
#include "uninstaller/support/ini/IniList.h"

#include <commctrl.h>

namespace {

constexpr DWORD ITEM_VALUE_CHARS = 260;

}  // namespace

int CountProgressItems(const UninstallState* state) {
    if (state == nullptr || state->sectionNames == nullptr) return 0;
    int total = 0;
    for (int i = 0; i < state->sectionCount; ++i) {
        const SectionNames& entry = state->sectionNames[i];
        if (!entry.enabled) continue;
        total += CountIniListValues(state->listIniPath, entry.fileSection, L"FILE_%03d", ITEM_VALUE_CHARS);
        total += CountIniListValues(state->listIniPath, entry.shortcutSection, L"SHORTCUT_%03d", ITEM_VALUE_CHARS);
    }
    return total;
}

void SetProgressRange(HWND page, UninstallState* state) {
    const int total = CountProgressItems(state);
    ::SendDlgItemMessageW(page, IDC_PROGRESS_BAR, PBM_SETPOS, 0, 0);
    ::SendDlgItemMessageW(page, IDC_PROGRESS_BAR, PBM_SETSTEP, 1, 0);
    // The 32-bit range: a 16-bit maximum would wrap for a product of more than 65,535
    // items and fill the bar long before the end.
    ::SendDlgItemMessageW(page, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, total);
}

int PrepareProgress(HWND page, UninstallState* state) {
    SetProgressRange(page, state);
    return 1;
}
