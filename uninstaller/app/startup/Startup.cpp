#include "uninstaller/app/startup/Startup.h"

#include "base/Text.h"
#include "uninstaller/app/files/FileRemoval.h"
#include "uninstaller/app/secondstage/SecondStage.h"
#include "uninstaller/app/startup/CommandLine.h"
#include "uninstaller/app/startup/ExitCodes.h"
#include "uninstaller/app/startup/IniDiscovery.h"
#include "uninstaller/app/validation/ListValidation.h"
#include "uninstaller/app/validation/PathRules.h"
#include "uninstaller/app/wizard/RunBoxes.h"
#include "uninstaller/support/ini/IniList.h"
#include "uninstaller/support/ini/IniText.h"
#include "uninstaller/support/ini/MessageBoxes.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/system/OsKind.h"
#include "uninstaller/support/system/Paths.h"
#include "uninstaller/support/system/Registry.h"

#include <cwchar>
#include <string>

namespace {

constexpr DWORD kLongValueChars = 520;
constexpr wchar_t kNotFoundText[] = L"Uninstallation information is not found. Uninstallation is stopped.";

// Refuses the run for a value that cannot be used as it stands.
int Refuse(const UninstallState* state, const wchar_t* file, const wchar_t* section, const wchar_t* key,
           const wchar_t* value, const wchar_t* reason) {
    ReportRefusedRun(state, ListProblem{file, section, key, value, reason});
    return -1;
}

// Reads one value whole; false (and the run refused) when it fills the buffer.
bool ReadWholeValue(const UninstallState* state, const wchar_t* file, const wchar_t* section, const wchar_t* key,
                    wchar_t* value, DWORD chars) {
    const DWORD length = ::GetPrivateProfileStringW(section, key, L"", value, chars, file);
    if (!IniValueFilledBuffer(length, chars)) return true;
    Refuse(state, file, section, key, value, L"too long");
    return false;
}

struct IniNames {
    wchar_t uiIni[MAX_PATH];
    wchar_t listIni[MAX_PATH];
};

// The two INI files beside the program. The second stage's ListIni is a copy that the
// first stage put beside it under its file name alone, whatever folder UNINSTLOG names.
int FindIniFiles(UninstallState* state, IniNames* names, bool secondStage) {
    wchar_t program[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(state->instance, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return Refuse(state, L"", L"", L"", L"", L"no program path");
    const wchar_t* fileName = FileNamePart(program);
    if (fileName == program) return Refuse(state, program, L"", L"", L"", L"not a full path");
    if (!UiIniFileName(fileName, names->uiIni, MAX_PATH))
        return Refuse(state, program, L"", L"", L"", L"program name too long");
    base::CopyText(state->workFolder, std::wstring_view(program, static_cast<size_t>(fileName - program)));
    base::CopyText(state->uiIniPath, std::wstring_view(program, static_cast<size_t>(fileName - program - 1)));
    if (AppendPath(state->uiIniPath, MAX_PATH, names->uiIni) < 0)
        return Refuse(state, program, L"", L"", names->uiIni, L"path too long");

    if (!ReadWholeValue(state, state->uiIniPath, L"INFO", L"UNINSTLOG", names->listIni, MAX_PATH)) return -1;
    if (names->listIni[0] == 0) wcscpy(names->listIni, L"Unflist.ini");
    if (const wchar_t* reason = CheckRelativeName(names->listIni))
        return Refuse(state, state->uiIniPath, L"INFO", L"UNINSTLOG", names->listIni, reason);
    if (secondStage) base::CopyText(names->listIni, std::wstring(FileNamePart(names->listIni)));
    base::CopyText(state->listIniPath, state->workFolder);
    if (AppendPath(state->listIniPath, MAX_PATH, names->listIni) < 0)
        return Refuse(state, state->uiIniPath, L"INFO", L"UNINSTLOG", names->listIni, L"path too long");
    // The second stage finds both copies beside it by their file names alone: a ListIni
    // elsewhere under the UiIni's name could never be handed over, and the run would end
    // failed after everything else had gone.
    if (!secondStage && _wcsicmp(FileNamePart(state->listIniPath), names->uiIni) == 0 &&
        !IsSamePath(state->listIniPath, state->uiIniPath))
        return Refuse(state, state->uiIniPath, L"INFO", L"UNINSTLOG", names->listIni,
                      L"another file under the UiIni's name");
    return 0;
}

void WriteLogHeader(const UninstallState* state, const wchar_t* languageFolder) {
    const wchar_t* line = L"--------------------------------------------------";
    LogPrint(L"%s", line);
    LogPrint(L"            Uninstaller Version %s", L"7.1.0");
    LogPrint(L"%s", line);
    LogPrint(L"*** OS Information ***");
    wchar_t text[MAX_PATH] = {};
    DescribeOs(text, MAX_PATH);
    LogPrint(L"  OS             : %s", text);
    text[0] = 0;
    GetModuleFolder(text, MAX_PATH);
    LogPrint(L"  Work Folder    : %s", text);
    text[0] = 0;
    GetSystemWindowsFolder(text, MAX_PATH);
    LogPrint(L"  Windows Folder : %s", text);
    text[0] = 0;
    ::GetSystemDirectoryW(text, MAX_PATH);
    LogPrint(L"  System Folder  : %s", text);
    LogPrint(L"  CommandLine    : %s", ::GetCommandLineW());
    LogPrint(L"  XxfList.ini    : %s", state->listIniPath);
    LogPrint(L"  Xxuninst.ini   : %s", state->uiIniPath);
    LogPrint(L"  Language       : %s", languageFolder);
}

// Moves both INI paths to the product's install location, when its Uninstall key names
// one; a chosen language's UiIni is copied over the one there first.
int MoveToInstallLocation(UninstallState* state, const IniNames& names, const wchar_t* registKey,
                          const wchar_t* languageFolder) {
    wchar_t keyPath[MAX_PATH] = {};
    wcscpy(keyPath, UNINSTALL_KEY);
    if (AppendPath(keyPath, MAX_PATH, registKey) < 0)
        return Refuse(state, state->listIniPath, L"UNINSTALL", L"REGISTKEY", registKey, L"too long");
    wchar_t location[MAX_PATH] = {};
    if (!ReadRegistryString(HKEY_LOCAL_MACHINE, keyPath, L"InstallLocation", location, MAX_PATH) || location[0] == 0)
        return 0;
    const PathProblem problem = CheckListedPath(location);
    if (problem != PathProblem::None)
        return Refuse(state, keyPath, L"", L"InstallLocation", location, PathProblemText(problem));

    wchar_t uiIni[MAX_PATH] = {};
    wchar_t listIni[MAX_PATH] = {};
    wchar_t workFolder[MAX_PATH] = {};
    base::CopyText(uiIni, location);
    base::CopyText(listIni, location);
    base::CopyText(workFolder, location);
    if (AppendPath(uiIni, MAX_PATH, names.uiIni) < 0 || AppendPath(listIni, MAX_PATH, names.listIni) < 0 ||
        (location[wcslen(location) - 1] != L'\\' && AppendPath(workFolder, MAX_PATH, L"") < 0))
        return Refuse(state, keyPath, L"", L"InstallLocation", location, L"path too long");
    base::CopyText(state->uiIniPath, uiIni);
    base::CopyText(state->listIniPath, listIni);
    base::CopyText(state->workFolder, workFolder);

    if (languageFolder[0] && IsSameFile(state->uiIniPath, state->listIniPath)) {
        // The language's copy would replace the product's lists; the file keeps its own texts.
        LogPrint(L"  Language UiIni not copied: %s is the ListIni", state->listIniPath);
    } else if (languageFolder[0]) {
        wchar_t source[MAX_PATH] = {};
        base::CopyText(source, location);
        if (AppendPath(source, MAX_PATH, languageFolder) >= 0 && AppendPath(source, MAX_PATH, names.uiIni) >= 0) {
            ::CopyFileW(source, state->uiIniPath, FALSE);
            ::SetFileAttributesW(source, FILE_ATTRIBUTE_NORMAL);
        }
    }
    LogPrint(L"*** Registry Information 1 ***");
    LogPrint(L"  XxfList.ini : %s", state->listIniPath);
    LogPrint(L"  Xxuninst.ini : %s", state->uiIniPath);
    return 0;
}

}  // namespace

void InitSectionNames(UninstallState* state) {
    SectionNames* entry = AllocateRecords<SectionNames>();
    state->sectionNames = entry;
    state->sectionCount = 0;
    if (entry == nullptr) return;
    state->sectionCount = 1;
    wcscpy(entry->name, L"Uninstall");
    entry->enabled = 1;
    wcscpy(entry->monitorSection, L"MONITOR");
    wcscpy(entry->fileSection, L"FILE");
    wcscpy(entry->uninstallSection, L"UNINSTALL");
    wcscpy(entry->componentSection, L"COMPONENT");
    wcscpy(entry->applicationSection, L"APPLICATION");
    wcscpy(entry->shortcutSection, L"SHORTCUT");
    wcscpy(entry->icfSection, L"ICF");
    wcscpy(entry->pathSection, L"PATH");
    wcscpy(entry->infoSection, L"INFO");
}

int InitUninstaller(UninstallState* state, const char* commandLine) {
    DWORD osFlags = 0;
    state->osKind = GetOsKind(&osFlags);
    state->osFlags = osFlags;
    InitSectionNames(state);
    if (state->sectionNames == nullptr) return -1;

    // The switches come first, so that a refusal of the INI files below already knows
    // whether it may show a box, and whether it has a log.
    const bool secondStage = ParseCommandLine(state, commandLine);
    IniNames names = {};
    if (FindIniFiles(state, &names, secondStage) < 0) return -1;

    wchar_t value[kLongValueChars] = {};
    if (!ReadWholeValue(state, state->listIniPath, L"UNINSTALL", L"LOG", value, kLongValueChars)) return -1;
    // The log is written with administrator rights: a LOG value that breaks the rules of
    // the listed paths is refused before the first line could go where it points.
    if (value[0]) {
        if (const wchar_t* reason = LogValueProblem(value))
            return Refuse(state, state->listIniPath, L"UNINSTALL", L"LOG", value, reason);
        SetLogPath(value);
    }

    if (secondStage) return RunSecondStage(state);

    wchar_t languageFolder[MAX_PATH] = {};
    if (!PickLanguageFolder(state->listIniPath, ::GetSystemDefaultLangID(), languageFolder, MAX_PATH))
        return Refuse(state, state->listIniPath, L"LANGUAGE", L"", L"", L"a language value too long");
    if (languageFolder[0]) {
        if (const wchar_t* reason = CheckRelativeName(languageFolder))
            return Refuse(state, state->listIniPath, L"LANGUAGE", L"", languageFolder, reason);
    }

    ::GetPrivateProfileStringW(L"LANGUAGE", L"RTL", L"", value, kLongValueChars, state->listIniPath);
    if (_wcsicmp(value, L"ON") == 0) {
        rtlMode = 1;
        ::SetProcessDefaultLayout(LAYOUT_RTL);
    }
    WriteLogHeader(state, languageFolder);

    wchar_t registKey[kLongValueChars] = {};
    if (!ReadWholeValue(state, state->listIniPath, L"UNINSTALL", L"REGISTKEY", registKey, kLongValueChars))
        return -1;
    if (registKey[0]) {
        if (wcschr(registKey, L'\\'))
            return Refuse(state, state->listIniPath, L"UNINSTALL", L"REGISTKEY", registKey, L"more than one key name");
        if (MoveToInstallLocation(state, names, registKey, languageFolder) < 0) return -1;
        wchar_t title[kLongValueChars / 2] = {};
        if (GetIniText(state->uiIniPath, L"TITLE", L"TITLE", nullptr, title, sizeof(title)) > 0) {
            if (!ReadWholeValue(state, state->listIniPath, L"UNINSTALL", L"REGISTKEY", registKey, kLongValueChars))
                return -1;
            if (registKey[0]) return 0;
            ShowRunIniBox(state, nullptr, state->uiIniPath, L"ERROR", L"MESSAGE_00", L"TITLE",
                          MB_ICONEXCLAMATION | MB_SETFOREGROUND, nullptr, 1);
            LogPrint(L"[MessageBox] : MESSAGE_00");
            return -1;
        }
    }
    ShowRunPlainBox(state, kNotFoundText, L"Uninstall", MB_OK | MB_ICONEXCLAMATION | MB_SETFOREGROUND);
    return -1;
}

int ExitUninstaller(UninstallState* state, int code) {
    if (state && state->sectionNames) {
        if ((code == EXIT_REMOVED || code == EXIT_SECOND_STAGE) && (state->runFlags & RUNFLAG_NO_RESTART) &&
            state->rebootFlag == 1)
            code = EXIT_RESTART_DUE;
        for (int i = 0; i < state->sectionCount; ++i) {
            SectionNames& entry = state->sectionNames[i];
            FreeComponentSet(entry.componentSet);
            entry.componentSet = nullptr;
            if (entry.monitorInfo) {
                FreeMonitorInfo(entry.monitorInfo);
                FreeRecords(entry.monitorInfo);
                entry.monitorInfo = nullptr;
            }
        }
        FreeRecords(state->sectionNames);
        state->sectionNames = nullptr;
        state->sectionCount = 0;
    }
    LogPrint(L"*** return [%d] ***", code);
    return code;
}
