#include "uninstaller/app/files/FileRemoval.h"

#include "base/Format.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/app/files/FolderRemoval.h"
#include "uninstaller/app/files/ListedFile.h"
#include "uninstaller/app/files/VerifiedPath.h"
#include "uninstaller/app/registry/RegistryListValue.h"
#include "uninstaller/app/registry/RegistryRemoval.h"
#include "uninstaller/app/validation/PathRules.h"
#include "uninstaller/app/wizard/RunBoxes.h"
#include "uninstaller/app/worker/StepPauses.h"
#include "uninstaller/support/ini/IniList.h"
#include "uninstaller/support/ini/IniText.h"
#include "uninstaller/support/ini/MessageBoxes.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/system/Paths.h"

#include <commctrl.h>

#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kLabelId = 1025;
constexpr int kProgressId = 1000;
constexpr DWORD kFilePauseMs = 50;
constexpr DWORD kFolderPauseMs = 100;
constexpr DWORD kIniTextBytes = 520;

// Written once by RunFileRemovalSteps before the steps run, only read by them.
struct StepTexts {
    HFONT labelFont;
    wchar_t caption[kIniTextBytes / sizeof(wchar_t)];
    wchar_t labelFormat[kIniTextBytes / sizeof(wchar_t)];
};
StepTexts g_texts = {};

// The page is told of the items at most once a frame: a list of thousands of files goes
// by faster than anyone can read, and every label and bar update is a message the worker
// waits for. What the page shows last, before a box and at the end of a list, is exact.
constexpr ULONGLONG kItemFrameMs = 40;

struct ShownItems {
    wchar_t latest[FILE_LIST_VALUE_CHARS];  // the item the label is to show
    int unshownSteps;                       // items the bar has not been stepped for
    ULONGLONG shownAt;
};
ShownItems g_shown = {};

void FlushShownItems(HWND page) {
    if (page == nullptr || g_shown.unshownSteps == 0) return;
    wchar_t filled[kIniTextBytes / sizeof(wchar_t) + FILE_LIST_VALUE_CHARS];
    FormatIniText(filled, std::size(filled), g_texts.labelFormat, g_shown.latest);
    wchar_t fitted[std::size(filled)];
    FitPathToControl(page, kLabelId, filled, fitted, std::size(fitted), g_texts.labelFont);
    ::SetDlgItemTextW(page, kLabelId, fitted);
    ::SendDlgItemMessageW(page, kProgressId, PBM_DELTAPOS, static_cast<WPARAM>(g_shown.unshownSteps), 0);
    g_shown.unshownSteps = 0;
    g_shown.shownAt = ::GetTickCount64();
}

// One item of a list for the label, and one step of the bar.
void ShowItem(HWND page, const wchar_t* path) {
    if (page == nullptr) return;
    base::CopyText(g_shown.latest, path);
    ++g_shown.unshownSteps;
    if (::GetTickCount64() - g_shown.shownAt >= kItemFrameMs) FlushShownItems(page);
}

// The program's own file and its INI files, which the second stage removes.
KeptFiles OwnFiles(const UninstallState* state) {
    return KeptFiles({ProgramFilePath(), state->listIniPath, state->uiIniPath});
}

// Values that are not a usable full path were refused before anything was removed;
// should one reach a step all the same, it deletes nothing.
bool IsUsableListedPath(const wchar_t* value, DWORD length) {
    if (IniValueFilledBuffer(length, FILE_LIST_VALUE_CHARS)) return false;
    const PathProblem problem = CheckListedPath(value);
    if (problem == PathProblem::None) return true;
    LogPrint(L"  Kept (%s): %s", PathProblemText(problem), value);
    return false;
}

// Deletes one listed file unless it is one of the program's own, logs it and reports a
// failure as the list's step does: `errorLine` is the step's own error line, `boxFirst`
// puts the box before it. False for a kept file, which is passed over without a word.
bool DeleteOneListedFile(HWND page, UninstallState* state, const KeptFiles& kept, const wchar_t* path,
                         const wchar_t* errorLine, bool boxFirst) {
    DWORD code = ERROR_SUCCESS;
    std::wstring otherPath;
    const ListedFileResult result = DeleteListedFile(path, &kept, &code, &otherPath);
    if (result == ListedFileResult::Kept) return false;
    LogPrint(L"  Delete: %s", path);
    if (result == ListedFileResult::Deleted) return true;
    const bool missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
    if (result == ListedFileResult::DeleteAtRestart) {
        LogPrint(errorLine, code);
        if (!otherPath.empty()) LogPrint(L"    --> Renamed: %s", otherPath);
        LogPrint(L"    --> Delete at restart.");
        state->rebootFlag = 1;
        return true;
    }
    // The shared files show the box first and say nothing of a file that is gone already.
    FlushShownItems(page);
    if (boxFirst) {
        if (missing) return true;
        ShowRunSystemErrorBox(state, page, code, g_texts.caption);
        LogPrint(errorLine, code);
    } else {
        LogPrint(errorLine, code);
        if (!missing) ShowRunSystemErrorBox(state, page, code, g_texts.caption);
    }
    if (code == PATH_NOT_VERIFIED) LogNotVerified(otherPath);
    return true;
}

template <class Visit>
void ForEachEnabledEntry(UninstallState* state, Visit visit) {
    for (int i = 0; i < state->sectionCount; ++i) {
        if (state->sectionNames[i].enabled) visit(state->sectionNames[i]);
    }
}

// Subkeys of HKLM\Software\<company> in one view; -1 when it cannot be opened.
long CountCompanySubkeys(const wchar_t* companyKey, REGSAM view) {
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, companyKey, 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return -1;
    base::UniqueRegKey key(opened);
    DWORD subkeys = 0;
    if (::RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return -1;
    return static_cast<long>(subkeys);
}

void DeleteSharedFiles(HWND page, UninstallState* state) {
    LogPrint(L"*** Delete Shared Files Information ***");
    wchar_t sharedKey[FILE_LIST_VALUE_CHARS] = {};
    const DWORD length = ::GetPrivateProfileStringW(L"SHARED", L"SHAREDKEY", L"", sharedKey, FILE_LIST_VALUE_CHARS,
                                                    state->listIniPath);
    if (IniValueFilledBuffer(length, FILE_LIST_VALUE_CHARS)) return;
    const wchar_t* product = PickToken(sharedKey, L";", 1, 1);
    const wchar_t* company = PickToken(sharedKey, L";", 1, 0);
    if (company == nullptr || *company == 0 || product == nullptr || *product == 0) return;
    // Checked before the run; a list changed since then must not reach the registry either.
    if (const wchar_t* problem = SharedKeyProblem(company, product)) {
        LogPrint(L"  Kept (%s): %s;%s", problem, company, product);
        return;
    }

    wchar_t companyKey[MAX_PATH] = L"Software";
    if (AppendPath(companyKey, MAX_PATH, company) < 0) return;
    wchar_t productKey[MAX_PATH] = {};
    wcscpy(productKey, companyKey);
    if (AppendPath(productKey, MAX_PATH, product) < 0) return;

    HKEY opened = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, productKey, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &opened) ==
        ERROR_SUCCESS) {
        ::RegCloseKey(opened);
        LogKeyDeletion(base::Format(L"  HKEY_LOCAL_MACHINE\\%s", productKey),
                       ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, productKey, KEY_WOW64_64KEY, 0));
    }
    // Another product of the company may be a 32-bit one: its key then lies in the other view.
    if (CountCompanySubkeys(companyKey, KEY_WOW64_64KEY) != 0) return;
    if (CountCompanySubkeys(companyKey, KEY_WOW64_32KEY) > 0) return;
    const LONG deleted = ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, companyKey, KEY_WOW64_64KEY, 0);
    LogKeyDeletion(base::Format(L"  Delete: HKEY_LOCAL_MACHINE\\%s", companyKey), deleted);
    // The shared files go with the company's key: while it stays, so do they.
    if (deleted != ERROR_SUCCESS) return;

    const KeptFiles kept = OwnFiles(state);
    ForEachIniListValue(state->listIniPath, L"SHARED", L"FILE_%03d", FILE_LIST_VALUE_CHARS,
                        [&](int, const wchar_t* path, DWORD pathLength) {
                            if (IsUsableListedPath(path, pathLength) &&
                                DeleteOneListedFile(page, state, kept, path, L"    --> Error: 0x%08x", true))
                                StepPause(kFilePauseMs);
                            return true;
                        });
}

// One list of shortcuts or files: each value shown on the page, the usable ones that are not
// the program's own deleted, with the list's own error line.
void DeleteListedFiles(HWND page, UninstallState* state, wchar_t (SectionNames::*section)[16],
                       const wchar_t* keyFormat, const wchar_t* errorLine) {
    const KeptFiles kept = OwnFiles(state);
    ForEachEnabledEntry(state, [&](const SectionNames& entry) {
        ForEachIniListValue(state->listIniPath, entry.*section, keyFormat, FILE_LIST_VALUE_CHARS,
                            [&](int, const wchar_t* path, DWORD length) {
                                ShowItem(page, path);
                                if (IsUsableListedPath(path, length) &&
                                    DeleteOneListedFile(page, state, kept, path, errorLine, false))
                                    StepPause(kFilePauseMs);
                                return true;
                            });
    });
    FlushShownItems(page);
}

}  // namespace

int DeleteShortcuts(HWND page, UninstallState* state) {
    if (state == nullptr || state->sectionNames == nullptr) return 0;
    LogPrint(L"*** Delete Shortcut Information ***");
    DeleteListedFiles(page, state, &SectionNames::shortcutSection, L"SHORTCUT_%03d", L"    --> Error : 0x%08x");
    return 1;
}

int DeleteFiles(HWND page, UninstallState* state) {
    if (state == nullptr || state->sectionNames == nullptr) return 0;
    LogPrint(L"*** Delete Files Information ***");
    DeleteListedFiles(page, state, &SectionNames::fileSection, L"FILE_%03d", L"    --> Error: 0x%08x");
    DeleteSharedFiles(page, state);
    return 1;
}

int DeleteFolders(HWND, UninstallState* state) {
    if (state == nullptr || state->sectionNames == nullptr) return 0;
    LogPrint(L"*** Delete Folder Information ***");
    ForEachEnabledEntry(state, [&](const SectionNames& entry) {
        for (const wchar_t* keyFormat : {L"PATH_%03d", L"COMMON_%03d"}) {
            std::vector<std::wstring> folders;
            ForEachIniListValue(
                state->listIniPath, entry.pathSection, keyFormat, FILE_LIST_VALUE_CHARS,
                [&](int, const wchar_t* path, DWORD length) {
                    if (IsUsableListedPath(path, length)) folders.emplace_back(path);
                    return true;
                },
                true);
            RemoveFolderList(folders, kFolderPauseMs);
        }
    });
    return 1;
}

int DeleteUninstallEntry(HWND page, UninstallState* state) {
    if (state == nullptr || state->sectionNames == nullptr) return 0;
    LogPrint(L"*** Delete Registry Information ***");
    for (int i = 0; i < state->sectionCount; ++i) {
        const SectionNames& entry = state->sectionNames[i];
        if (!entry.enabled) continue;
        wchar_t name[FILE_LIST_VALUE_CHARS] = {};
        const DWORD length = ::GetPrivateProfileStringW(entry.uninstallSection, L"REGISTKEY", L"", name,
                                                        FILE_LIST_VALUE_CHARS, state->listIniPath);
        if (length == 0) break;
        wchar_t keyPath[MAX_PATH] = {};
        wcscpy(keyPath, UNINSTALL_KEY);
        if (IniValueFilledBuffer(length, FILE_LIST_VALUE_CHARS) || AppendPath(keyPath, MAX_PATH, name) < 0) continue;
        HKEY opened = nullptr;
        const LONG result =
            ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &opened);
        if (result != ERROR_SUCCESS) {
            ShowRunSystemErrorBox(state, page, static_cast<DWORD>(result), g_texts.caption);
            continue;
        }
        {
            base::UniqueRegKey key(opened);
            const LONG deleted = ::RegDeleteValueW(key.Get(), L"UninstallString");
            if (deleted != ERROR_SUCCESS)
                ShowRunSystemErrorBox(state, page, static_cast<DWORD>(deleted), g_texts.caption);
        }
        LogKeyDeletion(base::Format(L"  HKEY_LOCAL_MACHINE, %s", keyPath),
                       ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, keyPath, KEY_WOW64_64KEY, 0));
    }
    return 1;
}

int RunFileRemovalSteps(HWND page, UninstallState* state) {
    if (state == nullptr || state->sectionNames == nullptr) return 0;
    g_texts = {};
    g_shown = {};
    if (page) g_texts.labelFont = reinterpret_cast<HFONT>(::SendDlgItemMessageW(page, kLabelId, WM_GETFONT, 0, 0));
    GetIniText(state->uiIniPath, L"ERROR", L"TITLE", nullptr, g_texts.caption, sizeof(g_texts.caption));
    GetIniText(state->uiIniPath, L"LABEL", L"UNINSTALL_03", nullptr, g_texts.labelFormat,
               sizeof(g_texts.labelFormat));
    DeleteShortcuts(page, state);
    DeleteFiles(page, state);
    DeleteFolders(page, state);
    DeleteUninstallEntry(page, state);
    return 1;
}
