// Starting the programs the removal runs: a product's helper programs (FILE components),
// its pre-start programs and documents, and the second stage.
//
// The run has administrator rights. The shell (FindExecutable, ShellExecuteEx) picks the
// program for a file through the classes merged with the user's own
// (HKCU\Software\Classes), which the user's unelevated programs write: a planted
// "exefile\shell\open\command" would run with our rights for every .exe we open. So
// nothing here asks the shell or the merged classes:
//   - an .exe is started itself, with CreateProcessW;
//   - any other file is opened with the "open" command of its type in the machine's own
//     classes (HKLM\Software\Classes), expanded with the machine's variables; a type that
//     has none there, or whose command is not one we can carry out as written, is refused.
// Nothing here shows a box: every failure goes back to the caller, who logs it.
#pragma once

#include "base/Handle.h"

#include <windows.h>

enum class ProgramStartResult {
    Started,
    NotThere,   // neither the file nor its folder exists
    NoProgram,  // there, but nothing in the machine's classes opens it as we would
    Failed,     // it could not be read or started: `error`
};

struct ProgramStart {
    ProgramStartResult result = ProgramStartResult::Failed;
    base::UniqueHandle process;   // Started: the program's process
    DWORD error = ERROR_SUCCESS;  // Failed: the system's error code
    const wchar_t* refusal = L"";  // NoProgram: why, in a few words for the log
};

// Starts `file` (a full path) with `parameters` (null or empty: none), shown with `show`
// (SW_...), in the file's own folder (a drive's root with its backslash). The program
// is not waited for.
ProgramStart StartProgram(const wchar_t* file, const wchar_t* parameters, WORD show);

// The call that creates the process; tests put a fake in its place, null puts
// CreateProcessW back.
using CreateProcessCall = BOOL(WINAPI*)(const wchar_t* application, wchar_t* commandLine,
                                        SECURITY_ATTRIBUTES* processAttributes, SECURITY_ATTRIBUTES* threadAttributes,
                                        BOOL inheritHandles, DWORD flags, void* environment, const wchar_t* folder,
                                        STARTUPINFOW* startup, PROCESS_INFORMATION* started);
void SetCreateProcessCall(CreateProcessCall call);
