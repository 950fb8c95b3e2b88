// Removal of a listed folder together with the parents it leaves empty. The walk up
// never removes a drive root or a folder that Windows or a user's profile is made of
// (Program Files, the Start menu, Startup, Desktop, AppData, ProgramData, Documents,
// the profiles, Temp, the Windows folder): those may well be empty on a fresh system.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Removes the folder (only when empty), then each parent in turn until one will not go
// or is protected, each through a verified handle (VerifiedPath.h): a folder reached
// through a link is kept, and so is its target. Logs "  %s" for the folder whatever the
// result and for each parent removed. `next` (may be null) is the folder that the caller
// removes next: a parent that holds it too is left to the walk from there. 1; 0 for a
// null path.
int RemoveFolderChain(const wchar_t* folder, const wchar_t* next = nullptr);

// The folders of a list, in the order given, each removed with its parents as above,
// with a pause of `pauseMs` after each (StepPauses.h).
void RemoveFolderList(const std::vector<std::wstring>& folders, DWORD pauseMs);

// A drive or share root, or one of the shell folders above, by its name or, for one
// that exists, by its identity on disk (any spelling that reaches it).
bool IsProtectedFolder(const wchar_t* folder);
