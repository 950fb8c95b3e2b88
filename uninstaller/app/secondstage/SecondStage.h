// The second stage. A running program cannot delete its own file or folder, so when the
// removal has ended the first stage copies the program and both INI files into a fresh
// folder of its own under the temporary folder and starts the copy with "-u". The copy
// waits for the first stage to end, deletes the first stage's program file, removes the
// listed folders and the INI copies, and leaves its own file and folder to Windows for
// deletion at the next start; then it restarts Windows when a restart is due and "-t"
// was not given.
#pragma once

#include "uninstaller/support/UninstallRecords.h"

#include <windows.h>

#include <string>
#include <vector>

// The first stage's hand-over: records the program file as [UNINSTALL] EXECFILE in the
// ListIni, copies the three files into a newly created folder (never one that existed),
// checks every copy against its source, starts the copy while holding it against
// change, and deletes the first stage's INI files only once the copy runs. False when
// any of this failed: the INI files then stay beside the program, so the removal can be
// run again. `mainWindow` is not used.
bool RelaunchFromTemp(HWND mainWindow, UninstallState* state);

// A new folder "Uninst-..." under `parent` (never one that existed) that only
// administrators and the system may change. False, with the last error set, when none
// could be made.
bool CreateSecondStageFolder(const wchar_t* parent, wchar_t* folder, size_t capacity);

// The call that makes the folder; tests put a fake in its place (Wine keeps no security
// descriptor of a file), null puts CreateDirectoryW back.
using CreateFolderCall = BOOL(WINAPI*)(const wchar_t* path, SECURITY_ATTRIBUTES* attributes);
void SetCreateFolderCall(CreateFolderCall call);

// The "-u" run; returns 1. Its paths point into its own folder. -1 (nothing done) when the
// program does not run from a folder that the first stage made for it.
int RunSecondStage(UninstallState* state);

// The listed folders in the order the second stage removes them: [PATH] "PATH_%03d" from
// the highest index down to 000, then "COMMON_%03d" likewise. A value that is not a whole
// full path is logged "  Kept: %s" and left out.
std::vector<std::wstring> ListedFolders(const UninstallState* state);

// Whether a folder is one that RelaunchFromTemp made: named so, right under the
// temporary folder. Either may be spelt with short (8.3) names, as %TEMP% often is: the
// name is read in its long form and the parent compared by identity.
bool IsSecondStageFolder(const wchar_t* folder);

// The second stage's command line: "-u", " -r" when a restart is due, " -s", " -t", then
// the log switch.
void BuildSecondStageCommandLine(const UninstallState* state, wchar_t* commandLine, size_t capacity);

// How long the second stage waits for the first to end, and for its program file to
// become deletable, before it goes on / leaves the file to the next start.
constexpr DWORD FIRST_STAGE_WAIT_MS = 120000;
constexpr DWORD PROGRAM_DELETE_WAIT_MS = 60000;

// The second stage reads [INFO] CLASSNAME in this many characters to find the first
// stage's mutex; a longer name would not find it, and is refused at the start.
constexpr DWORD CLASS_NAME_CHARS = 128;

enum class ProgramDeletion {
    Deleted,
    AtRestart,    // still held when the time ran out: Windows deletes it at the next start
    NotVerified,  // reached through a link (VerifiedPath.h): kept
    Failed,
};

// Deletes the first stage's program file through a verified handle once its ending
// process lets go of it: tried again every 100 ms while it is in use or denied, for at
// most `boundMs`. A read-only file loses that attribute first. `reached` (may be null)
// receives where the system went for NotVerified.
ProgramDeletion DeleteProgramWhenFree(const wchar_t* path, DWORD boundMs, std::wstring* reached = nullptr);
