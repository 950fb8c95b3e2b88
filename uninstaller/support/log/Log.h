// The uninstaller's diagnostic log, written only when the program is started with
// "-d". Every line opens the file, appends and closes it, so nothing is lost when the
// process is killed, and the second stage appends to the file of the first. Lines are
// serialised between threads by a lock and between processes by a mutex named after
// the file.
//
// Line conventions of every caller: a heading "*** Title ***", items indented by two
// blanks, details by four, errors as "    --> Error: 0x%08x", stages as "[1] Title",
// operation frames as "---Name()---" / "---Name(%d)---", message boxes as
// "[MessageBox] : KEY".
#pragma once

#include "base/Format.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Bits of LogFlags.
constexpr uint16_t LOGFLAG_FILE = 0x1;
constexpr uint16_t LOGFLAG_DEBUGGER = 0x10;
constexpr uint16_t LOGFLAG_QA = 0x100;  // only passed on to child processes

// Set once at start-up from the "-d" switches; 0 means no logging.
extern uint16_t LogFlags;

// Takes one command-line argument that begins with "-d" ("-dlog", "-dout", "-dlogqa").
void ParseLogSwitch(const wchar_t* argument);

// The switch that reproduces LogFlags for a child process: "-d" followed by "log",
// "out" and "qa" as set, without a leading blank; empty when there is nothing to pass on.
std::wstring LogSwitchText();

// Appends a blank and LogSwitchText() to a child's command line, only when the whole
// result fits in `capacity` characters.
void AppendLogSwitch(wchar_t* commandLine, size_t capacity);

// Reads a LOG value: a path, optionally followed by ";HIDE" to hide the folder that holds
// the log when the first line creates it. Environment variables are expanded with the
// machine's values, never the user's (MachineEnvironment.h); a full path without them is
// used as it stands, any other is taken relative to the root of the Windows drive. False
// when the value has no path or the path does not fit in MAX_PATH.
bool ResolveLogPath(const wchar_t* value, std::wstring* path, bool* hide);

// Takes the LOG value as ResolveLogPath reads it; one it cannot read leaves the path alone.
void SetLogPath(const wchar_t* value);

// The log file's path; empty until SetLogPath or the first line sets it.
const wchar_t* GetLogPath();
// FILE_ATTRIBUTE_HIDDEN after a "HIDE" field, else FILE_ATTRIBUTE_NORMAL.
DWORD GetLogFolderAttribute();

// Back to the start-up state: no flags, no path, normal attribute, folders not made.
void ResetLog();

// Where the time stamps come from; tests fix it. Null: the local time.
using LogClock = void (*)(SYSTEMTIME* now);
void SetLogClock(LogClock clock);

// Formats one message (cut at 1,023 characters) and writes it to the log file and/or
// the debugger output. 0 when LogFlags is 0, else 1, also when the file could not be
// written. The format must be a literal: external text goes in as an argument.
int LogPrintArgs(std::wstring_view format, const base::FormatArg* args, size_t count);
template <class... A>
int LogPrint(std::wstring_view format, const A&... args) {
    if (LogFlags == 0) return 0;
    const base::FormatArg list[] = {base::FormatArg(args)..., base::FormatArg(0)};
    return LogPrintArgs(format, list, sizeof...(A));
}

// One time-stamped line to the log file; 1 written, 0 when the file could not be opened
// or written. The file is written only when it is a plain file (not a link, a device, a
// folder or one name of a file that has several) whose final path is its path, in a
// plain folder: the run has administrator rights, and the path may lie where any user
// can create a name first.
int AppendLogLine(const wchar_t* message);

// Where the log's checks read an open file's final path; tests put a fake in its place,
// null puts GetFinalPathNameByHandleW back.
using FinalPathCall = DWORD(WINAPI*)(HANDLE file, wchar_t* path, DWORD chars, DWORD flags);
void SetLogFinalPathCall(FinalPathCall call);

// Creates the folders of the log path and, after a "HIDE" field, hides the holding
// folder when this call created it. Nothing is created when a level that is there is not
// a plain folder where the path says (a link on the way).
void CreateLogFolders(const wchar_t* logPath);
