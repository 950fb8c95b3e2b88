// Removes the registry keys that the [APPLICATION] "REG_%03d" list names, with the
// shortcut files those keys record, first in the other users' hives (UserHives.h) and
// then under the keys' own roots. Every call works in the 64-bit view, the program's
// own.
#pragma once

#include "uninstaller/app/registry/RegistryListValue.h"
#include "uninstaller/support/UninstallRecords.h"

#include <windows.h>

#include <functional>
#include <string>

// Both passes; 1, or 0 when the state or its section names are missing.
int RemoveRegistryEntries(HWND page, UninstallState* state);

// Deletes the shortcut files recorded under the key ("Shortcut" values): of the key
// itself, or with the subtree marker of each of its direct subkeys. Only a ".lnk" file
// given by a full path is ever deleted, through a verified handle (VerifiedPath.h); with
// `within`, only one that really lies inside that folder (none when it is empty), which
// a user's hive (the own one included) gives as the user's profile. The keys of an HCR
// value are read in the machine's classes and, as the user's, in HKCU\Software\Classes.
void DeleteShortcutFromRegistryKey(HKEY root, const wchar_t* keyPath, const wchar_t* within = nullptr);

// The call that opens a listed key to read its "Shortcut" values (RegOpenKeyExW). On
// Windows HKEY_CLASSES_ROOT shows the machine's classes merged with the current user's,
// which Wine does not: tests put a merging view in its place. Null: the system's call.
using RecordKeyOpenCall = LONG(WINAPI*)(HKEY root, const wchar_t* path, DWORD options, REGSAM access, HKEY* key);
void SetRecordKeyOpenCall(RecordKeyOpenCall call);

// Deletes the key by its form and logs "  <label> <shown path>", with ", Error(0x...)"
// when it stays; `shownPath` defaults to the key path (the per-user pass shows the
// user's SID in front).
void DeleteRegistryKey(HKEY root, const wchar_t* label, const wchar_t* keyPath, const wchar_t* shownPath = nullptr);

// Logs the line of a key that was deleted, followed by ", Error(0x...)" when it stays.
void LogKeyDeletion(const std::wstring& line, LONG result);

// The "@CPL<sep><class id>" form: the control-panel name-space key and the class keys;
// nothing at all when the class has no name-space key.
void DeleteControlPanelEntry(const wchar_t* keyPath);

// Calls `visit` for each value of every enabled entry's registry list that names a
// recognised root, in list order. Values that fill their read buffer or that name a
// key that must not go are passed over: the run has refused them before anything was
// removed, and a list changed since then must not reach the registry either.
using RegistryListVisitor = std::function<void(const RegistryListValue& value)>;
void ForEachRegistryListValue(const UninstallState* state, const RegistryListVisitor& visit);
