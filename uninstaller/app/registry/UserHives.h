// The per-user pass of the registry removal: the HCU values of the registry list are
// removed from the hive of every user who has a profile on this PC (local, domain and
// cloud accounts; ProfileList names them). A hive that is loaded already (a user who is
// logged on, the current user) is used where it is; any other is loaded from the user's
// profile folder, together with the user's classes hive, and both are unloaded again.
#pragma once

#include "uninstaller/support/UninstallRecords.h"
#include "uninstaller/support/system/UserProfiles.h"

#include <windows.h>

#include <string>
#include <vector>

// What the pass asks of the system. Tests install a world of users of their own: Wine
// lists one user and cannot load a real hive.
struct UserHiveApi {
    // Every profile ProfileList names (ListUserProfiles), the system's among them.
    std::vector<UserProfile> (*listProfiles)();
    // Opens HKEY_USERS\<sid> when that hive is loaded; an error code otherwise.
    LONG (*openHive)(const wchar_t* sid, HKEY* hive);
    // Loads a hive file as HKEY_USERS\<name>: the user's SID, or "<SID>_Classes" for the
    // user's classes.
    LONG (*loadHive)(const wchar_t* name, const wchar_t* hiveFile);
    LONG (*unloadHive)(const wchar_t* name);
    // EnablePrivilege (Privilege.h).
    int (*enablePrivilege)(const wchar_t* privilegeName, int enable);
};
// Null: the system's calls. A null enablePrivilege is the system's too.
void SetUserHiveApi(const UserHiveApi* api);

// The profile folder of the user whose hive a key of HKEY_USERS lies in ("<SID>\..." or
// "<SID>_Classes\..."); empty when it is not known.
std::wstring UserProfileOfHiveKey(const wchar_t* keyPath);

void RemoveRegistryAllUsers(HWND page, UninstallState* state);
