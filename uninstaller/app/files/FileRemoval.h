// The last removal step: the listed shortcuts and files, the company's shared files
// when no other product of the company is left, the listed folders, and the product's
// entry in the list of installed programs. Each shortcut and file is shown on the
// progress page (label 1025, progress bar 1000) when there is one.
//
// A listed file that is in use or denied now is deleted by Windows at the next start;
// the run then counts a restart as due (rebootFlag). The program's own file and its two
// INI files are never deleted by a list: the second stage removes them.
#pragma once

#include "uninstaller/support/UninstallRecords.h"

#include <windows.h>

// Caches the page's label font, the caption of error boxes ([ERROR] TITLE) and the label
// text ([LABEL] UNINSTALL_03, one "%s" for the path), then runs the four steps below in
// order. Each returns 1, or 0 when the state or its section names are missing.
int RunFileRemovalSteps(HWND page, UninstallState* state);
int DeleteShortcuts(HWND page, UninstallState* state);
int DeleteFiles(HWND page, UninstallState* state);
int DeleteFolders(HWND page, UninstallState* state);
int DeleteUninstallEntry(HWND page, UninstallState* state);

// Where Windows lists the installed programs, under HKEY_LOCAL_MACHINE.
constexpr wchar_t UNINSTALL_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Values of the shortcut, file, shared-file and folder lists are read in this many
// characters; a value that fills them is refused.
constexpr DWORD FILE_LIST_VALUE_CHARS = 261;
