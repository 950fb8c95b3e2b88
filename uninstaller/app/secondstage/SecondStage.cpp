#include "uninstaller/app/secondstage/SecondStage.h"

#include "base/Format.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/app/files/FolderRemoval.h"
#include "uninstaller/app/files/VerifiedPath.h"
#include "uninstaller/app/validation/PathRules.h"
#include "uninstaller/support/ini/IniList.h"
#include "uninstaller/support/ini/IniText.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/system/OsKind.h"
#include "uninstaller/support/system/Paths.h"
#include "uninstaller/support/system/ProgramStart.h"
#include "uninstaller/support/system/Restart.h"

#include <sddl.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr DWORD kPathValueChars = 520;
constexpr DWORD kRetryMs = 100;
constexpr DWORD kFolderPauseMs = 100;
constexpr int kFolderAttempts = 100;
constexpr wchar_t kFreshFolderPrefix[] = L"Uninst-";
constexpr wchar_t kLine[] = L"--------------------------------------------------";

CreateFolderCall g_createFolder = nullptr;

}  // namespace

void SetCreateFolderCall(CreateFolderCall call) { g_createFolder = call; }

bool CreateSecondStageFolder(const wchar_t* parent, wchar_t* folder, size_t capacity) {
    // The temporary folder is the user's, and the user's programs run without our rights:
    // a library put beside the copy would be loaded by it with an administrator's rights,
    // and a changed list would name what it deletes. Only administrators and the system
    // may change what is in the folder; the copies inherit that.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)",
                                                                SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
    const DWORD seed = ::GetTickCount();
    bool created = false;
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kFolderAttempts && !created; ++attempt) {
        const std::wstring name = base::Format(L"%s%08x-%08x", kFreshFolderPrefix, ::GetCurrentProcessId(), seed + attempt);
        if (!base::CopyText(folder, capacity, parent) || AppendPath(folder, capacity, name.c_str()) < 0) {
            error = ERROR_BUFFER_OVERFLOW;
            break;
        }
        created = (g_createFolder != nullptr ? g_createFolder : ::CreateDirectoryW)(folder, &attributes) != FALSE;
        error = created ? ERROR_SUCCESS : ::GetLastError();
        if (!created && error != ERROR_ALREADY_EXISTS) break;
    }
    ::LocalFree(descriptor);
    ::SetLastError(error);
    return created;
}

namespace {

// Files that go read-only would refuse their deletion (and Windows' deletion at the next
// start): the first stage's INI files and program, and every copy of them.
void ClearReadOnly(const wchar_t* path) {
    const DWORD attributes = ::GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return;
    const DWORD rest = attributes & ~FILE_ATTRIBUTE_READONLY;
    ::SetFileAttributesW(path, rest != 0 ? rest : FILE_ATTRIBUTE_NORMAL);
}

// Deletes one of our INI files (a read-only one too) through a verified handle, and logs
// it "  %s", followed by where a link on its way led.
void DeleteOwnIniFile(const wchar_t* path) {
    std::wstring reached;
    const DWORD deleted = DeleteVerifiedFile(path, &reached);
    LogPrint(L"  %s", path);
    if (deleted == PATH_NOT_VERIFIED) LogNotVerified(reached);
}

bool SameContents(const wchar_t* a, const wchar_t* b) {
    base::UniqueHandle fileA(
        ::CreateFileW(a, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    base::UniqueHandle fileB(
        ::CreateFileW(b, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!fileA || !fileB) return false;
    std::vector<char> bufferA(64 * 1024);
    std::vector<char> bufferB(bufferA.size());
    for (;;) {
        DWORD readA = 0;
        DWORD readB = 0;
        if (!::ReadFile(fileA.Get(), bufferA.data(), static_cast<DWORD>(bufferA.size()), &readA, nullptr) ||
            !::ReadFile(fileB.Get(), bufferB.data(), static_cast<DWORD>(bufferB.size()), &readB, nullptr))
            return false;
        if (readA != readB || memcmp(bufferA.data(), bufferB.data(), readA) != 0) return false;
        if (readA == 0) return true;
    }
}

// The copies in the fresh folder and the folder itself, after a hand-over that failed.
void RemoveCopies(const wchar_t* folder, const std::vector<std::wstring>& copies) {
    for (const std::wstring& copy : copies) DeleteVerifiedFile(copy.c_str());
    DeleteVerifiedFolder(folder);
}

void WaitForFirstStage(const UninstallState* state) {
    // Read as the first stage read it for its mutex (StartupChecks), escapes resolved.
    wchar_t className[CLASS_NAME_CHARS] = {};
    if (GetIniText(state->uiIniPath, L"INFO", L"CLASSNAME", nullptr, className, sizeof(className)) == 0)
        wcscpy(className, L"ZV UNINSTALLER");
    std::wstring name = state->osKind > OS_WINNT4 ? L"Global\\" : L"";
    name += className;
    // Waiting needs nothing but SYNCHRONIZE.
    base::UniqueHandle mutex(::OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
    if (!mutex) return;
    if (::WaitForSingleObject(mutex.Get(), FIRST_STAGE_WAIT_MS) == WAIT_TIMEOUT)
        LogPrint(L"  The first stage has not ended.");
}

// An EXECFILE value that the second stage deletes by: whole, and a full path.
bool NamesAFile(const wchar_t* value, DWORD length) {
    return length > 0 && !IniValueFilledBuffer(length, kPathValueChars) && CheckListedPath(value) == PathProblem::None;
}

void DeleteFirstStageProgram(const UninstallState* state, const std::wstring& ownFile) {
    wchar_t program[kPathValueChars] = {};
    const DWORD length = ::GetPrivateProfileStringW(state->sectionNames[0].uninstallSection, L"EXECFILE", L"", program,
                                                    kPathValueChars, state->listIniPath);
    if (length == 0) return;
    if (!NamesAFile(program, length) || IsSameFile(program, ownFile.c_str())) {
        LogPrint(L"  Kept: %s", program);
        return;
    }
    std::wstring reached;
    const ProgramDeletion deletion = DeleteProgramWhenFree(program, PROGRAM_DELETE_WAIT_MS, &reached);
    ::Sleep(kRetryMs);
    LogPrint(L"  Delete %s", program);
    if (deletion == ProgramDeletion::AtRestart) LogPrint(L"    --> Delete at restart.");
    if (deletion == ProgramDeletion::NotVerified) LogNotVerified(reached);
}

}  // namespace

std::vector<std::wstring> ListedFolders(const UninstallState* state) {
    std::vector<std::wstring> folders;
    for (const wchar_t* keyFormat : {L"PATH_%03d", L"COMMON_%03d"}) {
        ForEachIniListValue(
            state->listIniPath, state->sectionNames[0].pathSection, keyFormat, kPathValueChars,
            [&](int, const wchar_t* folder, DWORD length) {
                if (IniValueFilledBuffer(length, kPathValueChars) || CheckListedPath(folder) != PathProblem::None)
                    LogPrint(L"  Kept: %s", folder);
                else
                    folders.emplace_back(folder);
                return true;
            },
            true);
    }
    return folders;
}

bool IsSecondStageFolder(const wchar_t* folder) {
    wchar_t temp[MAX_PATH] = {};
    wchar_t longFolder[MAX_PATH] = {};
    if (!GetTempFolder(MAX_PATH, temp)) return false;
    const DWORD length = ::GetLongPathNameW(folder, longFolder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    return _wcsnicmp(FileNamePart(longFolder), kFreshFolderPrefix, wcslen(kFreshFolderPrefix)) == 0 &&
           IsSameFile(PathFolder(longFolder).c_str(), temp);
}

ProgramDeletion DeleteProgramWhenFree(const wchar_t* path, DWORD boundMs, std::wstring* reached) {
    // The first stage's process may hold its file for a moment after its mutex is gone.
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        VerifiedPath program;
        DWORD code = program.Open(path, PathKind::File, DELETE | FILE_WRITE_ATTRIBUTES);
        if (code == ERROR_SUCCESS) code = program.Delete();
        if (code == ERROR_SUCCESS) return ProgramDeletion::Deleted;
        if (code == PATH_NOT_VERIFIED) {
            if (reached) *reached = program.FinalPath();
            return ProgramDeletion::NotVerified;
        }
        if (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) {
            program.RestoreAttributes();
            return ProgramDeletion::Failed;
        }
        if (::GetTickCount64() - start > boundMs) {
            // Still held: Windows deletes it at its next start, by the name verified now.
            program.Close();
            return ScheduleVerifiedPath(path, reached) == ERROR_SUCCESS ? ProgramDeletion::AtRestart
                                                                       : ProgramDeletion::Failed;
        }
        program.Close();
        ::Sleep(kRetryMs);
    }
}

void BuildSecondStageCommandLine(const UninstallState* state, wchar_t* commandLine, size_t capacity) {
    std::wstring text = state->rebootFlag ? L"-u -r" : L"-u";
    if (state->runFlags & RUNFLAG_SILENT) text += L" -s";
    if (state->runFlags & RUNFLAG_NO_RESTART) text += L" -t";
    base::CopyText(commandLine, capacity, text);
    AppendLogSwitch(commandLine, capacity);
}

bool RelaunchFromTemp(HWND, UninstallState* state) {
    if (state == nullptr || state->sectionNames == nullptr) return false;
    LogPrint(L"*** Temp Information ***");
    wchar_t temp[MAX_PATH] = {};
    if (!GetTempFolder(MAX_PATH, temp)) {
        LogPrint(L"  No temporary folder.");
        return false;
    }
    if (::GetFileAttributesW(temp) == INVALID_FILE_ATTRIBUTES) CreateDirectoryChain(temp, nullptr);
    wchar_t folder[MAX_PATH] = {};
    if (!CreateSecondStageFolder(temp, folder, MAX_PATH)) {
        LogPrint(L"  No folder of our own in %s: 0x%08x", temp, ::GetLastError());
        return false;
    }

    const std::wstring program = ProgramFilePath();
    // One INI may serve as both files; it is copied once.
    std::vector<const wchar_t*> sources = {state->listIniPath};
    if (!IsSameFile(state->uiIniPath, state->listIniPath)) sources.push_back(state->uiIniPath);
    sources.push_back(program.c_str());
    std::vector<std::wstring> copies;
    for (const wchar_t* source : sources) {
        wchar_t target[MAX_PATH] = {};
        base::CopyText(target, folder);
        if (AppendPath(target, MAX_PATH, FileNamePart(source)) < 0) {
            LogPrint(L"  Path too long: %s", source);
            RemoveCopies(folder, copies);
            return false;
        }
        copies.emplace_back(target);
    }

    // The second stage deletes the file that EXECFILE names. A ListIni that cannot be
    // written (a read-only one, say) would hand over the value it came with, and an ANSI
    // one holds the path only as the code page spells it: the hand-over goes on when the
    // value names this program, or nothing that the second stage would delete.
    const wchar_t* section = state->sectionNames[0].uninstallSection;
    ClearReadOnly(state->listIniPath);
    ::WritePrivateProfileStringW(section, L"EXECFILE", program.c_str(), state->listIniPath);
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, state->listIniPath);
    wchar_t recorded[kPathValueChars] = {};
    const DWORD recordedLength =
        ::GetPrivateProfileStringW(section, L"EXECFILE", L"", recorded, kPathValueChars, state->listIniPath);
    if (program.empty() || (NamesAFile(recorded, recordedLength) && !IsSamePath(recorded, program.c_str()))) {
        LogPrint(L"  EXECFILE not recorded: %s", state->listIniPath);
        RemoveCopies(folder, copies);
        return false;
    }
    for (size_t i = 0; i < copies.size(); ++i) {
        if (!::CopyFileW(sources[i], copies[i].c_str(), TRUE) || !SameContents(sources[i], copies[i].c_str())) {
            LogPrint(L"  Copy failed: %s", copies[i]);
            RemoveCopies(folder, copies);
            return false;
        }
        // A copy keeps its source's attributes; the second stage deletes it.
        ClearReadOnly(copies[i].c_str());
    }

    wchar_t commandLine[MAX_PATH] = {};
    BuildSecondStageCommandLine(state, commandLine, MAX_PATH);
    const std::wstring& copiedProgram = copies.back();
    {
        // Nobody may change the copy between its check and its start: no write or delete
        // sharing while it starts.
        base::UniqueHandle hold(::CreateFileW(copiedProgram.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
        // Started itself, in its folder: the shell would take the program for an .exe from
        // classes the user can write ("exefile"), and run that with our rights.
        const DWORD holdError = hold ? ERROR_SUCCESS : ::GetLastError();
        const ProgramStart start =
            hold ? StartProgram(copiedProgram.c_str(), commandLine, SW_SHOWNA) : ProgramStart{};
        if (start.result != ProgramStartResult::Started) {
            LogPrint(L"  Not started: %s %s, 0x%08x", copiedProgram, commandLine, hold ? start.error : holdError);
            hold.Close();
            RemoveCopies(folder, copies);
            return false;
        }
    }
    DeleteOwnIniFile(state->listIniPath);
    DeleteOwnIniFile(state->uiIniPath);
    LogPrint(L"  %s %s", copiedProgram, commandLine);
    return true;
}

int RunSecondStage(UninstallState* state) {
    LogPrint(L"%s", kLine);
    LogPrint(L"         Uninstaller -- > Uninstaller");
    LogPrint(L"%s", kLine);
    LogPrint(L"*** Default Information ***");
    LogPrint(L"  CommandLine      : %s", ::GetCommandLineW());
    LogPrint(L"*** Uninstaller Information ***");
    LogPrint(L"  Uninstall Start!!");

    const std::wstring ownFile = ProgramFilePath();
    const std::wstring ownFolder = PathFolder(ownFile.c_str());
    if (!IsSecondStageFolder(ownFolder.c_str())) {
        // "-u" given to a program that the first stage did not copy (the product's own, say)
        // would delete the product's INI files and schedule the program itself for deletion
        // without removing anything else.
        LogPrint(L"  Not a copy of the first stage: %s", ownFile);
        return -1;
    }
    WaitForFirstStage(state);
    DeleteFirstStageProgram(state, ownFile);
    RemoveFolderList(ListedFolders(state), kFolderPauseMs);
    DeleteOwnIniFile(state->listIniPath);
    DeleteOwnIniFile(state->uiIniPath);

    // The folder goes after the file in it.
    for (const std::wstring& own : {ownFile, ownFolder}) {
        std::wstring reached;
        const DWORD scheduled = ScheduleVerifiedPath(own.c_str(), &reached);
        LogPrint(L"  %s", own);
        if (scheduled == PATH_NOT_VERIFIED) LogNotVerified(reached);
    }

    if (state->rebootFlag && !(state->runFlags & RUNFLAG_NO_RESTART)) {
        // A planned restart for an installation, not the unplanned shutdown a reason of 0
        // leaves in the system's records.
        const bool restarting = RestartWindows();
        const DWORD error = ::GetLastError();
        LogPrint(L"    Reboot");
        if (!restarting) LogPrint(L"    --> Error: 0x%08x", error);
    }
    LogPrint(L"  Finish !!");
    return 1;
}
