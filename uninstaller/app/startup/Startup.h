// The uninstaller's entry and exit: the state block, the INI files, the command line,
// the language and the log header (InitUninstaller), and the exit code with the freeing
// of what the run allocated (ExitUninstaller). Both stages start here; the second one
// ("-u") runs whole inside InitUninstaller.
#pragma once

#include "uninstaller/support/UninstallRecords.h"

// Allocates the one SectionNames entry ("Uninstall", enabled, the section names of the
// ListIni); leaves sectionNames null when the allocation fails.
void InitSectionNames(UninstallState* state);

// -1 stop (the reason shown unless silent, and logged; for "-u" a program that is no
// second-stage copy), 0 the first stage goes on, 1 the second stage has run. `commandLine` is the ANSI text without the program name.
int InitUninstaller(UninstallState* state, const char* commandLine);

// Frees the section entries with their component sets and monitor records, logs
// "*** return [%d] ***" and returns the exit code: 0 and 1 become 2 when "-t" was given
// and a restart is due.
int ExitUninstaller(UninstallState* state, int code);
