// The check of the INI files before anything is removed. The files come with the
// product, and one bad value would otherwise be found only half-way through the
// removal, or not at all: a value that fills its read buffer was cut and may name
// someone else's file or key, a relative path is taken from wherever the current folder
// is, a subtree marker on Software\Microsoft would take the system with it. Any such
// value refuses the whole run before the first deletion.
#pragma once

#include "uninstaller/support/UninstallRecords.h"

#include <string>

struct ListProblem {
    std::wstring file;  // the INI file
    std::wstring section;
    std::wstring key;
    std::wstring value;
    std::wstring reason;
};

// Checks every list the run uses, in the ListIni, its ComponentIni and the UiIni. True
// when all are sound; otherwise false with the first problem.
bool ValidateRemovalLists(const UninstallState* state, ListProblem* problem);

// Logs "  Refused: ..." and, unless the run is silent, tells the user in a box.
void ReportRefusedRun(const UninstallState* state, const ListProblem& problem);

// A folder or file name that the program joins below one of its own folders (the
// ListIni name, a language folder): not empty, relative, without wildcards, streams or
// a component of dots. Null when sound, else the reason.
const wchar_t* CheckRelativeName(const wchar_t* name);

// What is wrong with a [UNINSTALL] LOG value, or null when nothing is: the path it gives
// (ResolveLogPath, its variables the machine's) follows the rules of every listed path,
// since the log is written with administrator rights. A value without a path is sound
// (the default log).
const wchar_t* LogValueProblem(const wchar_t* value);
