// What the removal worker checks before it removes anything: that the product's printer
// port monitor is free, that the product's pre-start programs have run, and that no
// device of the Kovrel driver is in use. A refusal is told in a box (none when silent)
// and leaves everything in place.
#pragma once

#include "uninstaller/support/UninstallRecords.h"

#include <windows.h>

// CheckPortMonitors, RunPreStartApplications, CheckDriverInUse in this order; the first
// refusal ends it with 0 ("  Check Monitor Error." or "  Component Error(1).").
int RunPreChecks(HWND page, UninstallState* state);

// Every enabled entry's port monitor must be free; MESSAGE_04 over the frame when not.
// The readiness check leaves the monitor's record on the entry for the removal.
int CheckPortMonitors(HWND page, UninstallState* state);

// Opens each [INSTALL] "PRESTART_%02d" file in turn (in its own folder, with "-dlogout"
// while logging) and waits for it to end: an .exe started itself, any other file by its
// type's open command in the machine's own classes (ProgramStart.h). A missing file is
// passed over; one that cannot be started, or whose type the machine's classes do not
// open, is logged and passed over, without a box. Never refuses: 1. `page` is not used.
int RunPreStartApplications(HWND page, UninstallState* state);

// When a ComponentIni of the product installs the Kovrel driver (a section whose
// INFFILE is "KOVREL.INF", without regard to case) and one of its devices is in use:
// MESSAGE_11 over the page and 0. Before Windows 2000 the check is not made.
int CheckDriverInUse(HWND page, UninstallState* state);

// True when a section of the ComponentIni names "KOVREL.INF" as its INFFILE. Every
// section name is read, however many there are; names too many to read count as true.
bool ComponentIniInstallsKovrelDriver(const wchar_t* componentIniPath);

// The ComponentIni an entry names ([COMPONENT] INIFILE), taken as the component runner
// takes it; false when there is none or its path does not fit.
bool EntryComponentIni(const UninstallState* state, const SectionNames& entry, wchar_t* path, size_t capacity);
