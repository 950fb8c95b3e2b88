// The message boxes of a run. A silent run ("-s") shows none: a deployment tool has no
// one to answer them, so each box becomes a log line and the run goes on as if the box
// had been answered with its default button.
#pragma once

#include "uninstaller/support/UninstallRecords.h"

#include <windows.h>

bool IsSilentRun(const UninstallState* state);

// ShowIniMessageBox, or nothing when silent (IDOK is returned). Callers log
// "[MessageBox] : KEY" after the box as before, so a silent run still records it.
int ShowRunIniBox(const UninstallState* state, HWND owner, const wchar_t* iniPath, const wchar_t* section,
                  const wchar_t* textKey, const wchar_t* captionKey, UINT style, const wchar_t* argument,
                  int centred);

// A fixed text without owner; logged as "[MessageBox] : <text>" when silent.
int ShowRunPlainBox(const UninstallState* state, const wchar_t* text, const wchar_t* caption, UINT style);

// The system's text for an error code; logged as "[MessageBox] : 0x%08x" when silent.
void ShowRunSystemErrorBox(const UninstallState* state, HWND owner, DWORD errorCode, const wchar_t* caption);
