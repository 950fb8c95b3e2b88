#include "uninstaller/app/UserHives.h"

#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/app/PathRules.h"
#include "uninstaller/app/RegistryRemoval.h"
#include "uninstaller/support/Log.h"
#include "uninstaller/support/Paths.h"
#include "uninstaller/support/Privilege.h"
#include "uninstaller/support/Registry.h"

#include <cwchar>
#include <string>

namespace {

LONG OpenLoadedHive(const wchar_t* sid, HKEY* hive) {
    return ::RegOpenKeyExW(HKEY_USERS, sid, 0, KEY_READ | KEY_WOW64_64KEY, hive);
}
LONG LoadHive(const wchar_t* sid, const wchar_t* hiveFile) { return ::RegLoadKeyW(HKEY_USERS, sid, hiveFile); }
LONG UnloadHive(const wchar_t* sid) { return ::RegUnLoadKeyW(HKEY_USERS, sid); }

const UserHiveApi kSystemApi = {EnumerateLocalUsers, FindProfileFolder, OpenLoadedHive, LoadHive, UnloadHive};
UserHiveApi g_api = kSystemApi;

class LocalUserList {
public:
    explicit LocalUserList(LocalUserEntry* (*enumerate)(DWORD*)) : users_(enumerate(&count_)) {}
    ~LocalUserList() {
        if (users_) ::HeapFree(::GetProcessHeap(), 0, users_);
    }
    LocalUserList(const LocalUserList&) = delete;
    LocalUserList& operator=(const LocalUserList&) = delete;
    const LocalUserEntry* begin() const { return users_; }
    const LocalUserEntry* end() const { return users_ ? users_ + count_ : users_; }
    bool empty() const { return users_ == nullptr || count_ == 0; }

private:
    DWORD count_ = 0;
    LocalUserEntry* users_;
};

// The HCU values of the list, removed inside one user's hive. Values of the other roots
// are machine-wide: they are not the user's, and the pass under the own roots removes them.
void RemoveFromHive(const UninstallState* state, HKEY hive, const wchar_t* sid) {
    ForEachRegistryListValue(state, [&](const RegistryListValue& value) {
        if (value.root != HKEY_CURRENT_USER) return;
        LogPrint(L"  Delete : %s\\%s ", value.prefix, value.path);
        wchar_t shown[MAX_PATH] = {};
        base::CopyText(shown, sid);
        if (AppendPath(shown, MAX_PATH, value.path.c_str()) < 0) {
            LogPrint(L"    --> Too long for the user's hive.");
            return;
        }
        DeleteShortcutFromRegistryKey(hive, value.path.c_str());
        DeleteRegistryKey(hive, L"HKEY_USERS", value.path.c_str(), shown);
    });
}

void RemoveForUser(const UninstallState* state, const LocalUserEntry& user) {
    const wchar_t* sid = user.sidString;
    HKEY opened = nullptr;
    if (g_api.openHive(sid, &opened) == ERROR_SUCCESS) {
        // A loaded hive belongs to a user who is logged on (or to us): work on it in place
        // and leave it loaded.
        LogPrint(L"  Userhive: HKEY_USERS\\%s ", sid);
        base::UniqueRegKey hive(opened);
        RemoveFromHive(state, hive.Get(), sid);
        return;
    }
    wchar_t hiveFile[MAX_PATH] = {};
    if (!g_api.findProfileFolder(sid, hiveFile, MAX_PATH) || CheckListedPath(hiveFile) != PathProblem::None ||
        AppendPath(hiveFile, MAX_PATH, L"ntuser.dat") < 0) {
        LogPrint(L"  No profile: %s ", sid);
        return;
    }
    LogPrint(L"  Userfile: %s ", hiveFile);
    const LONG loaded = g_api.loadHive(sid, hiveFile);
    if (loaded != ERROR_SUCCESS) {
        LogPrint(L"    --> Error: 0x%08x", static_cast<DWORD>(loaded));
        return;
    }
    if (g_api.openHive(sid, &opened) == ERROR_SUCCESS) {
        base::UniqueRegKey hive(opened);
        RemoveFromHive(state, hive.Get(), sid);
    }
    // Every handle into the hive is closed by now, so it can go.
    g_api.unloadHive(sid);
}

}  // namespace

void SetUserHiveApi(const UserHiveApi* api) { g_api = api ? *api : kSystemApi; }

int FindProfileFolder(const wchar_t* sid, wchar_t* folder, size_t capacity) {
    if (sid == nullptr || folder == nullptr || capacity == 0) return 0;
    folder[0] = 0;
    wchar_t keyPath[MAX_PATH] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
    if (AppendPath(keyPath, MAX_PATH, sid) < 0) return 0;
    wchar_t value[MAX_PATH] = {};
    if (!ReadRegistryString(HKEY_LOCAL_MACHINE, keyPath, L"ProfileImagePath", value, MAX_PATH)) return 0;
    wchar_t expanded[MAX_PATH] = {};
    const DWORD needed = ::ExpandEnvironmentStringsW(value, expanded, MAX_PATH);
    if (needed == 0 || needed > MAX_PATH) return 0;
    return base::CopyText(folder, capacity, expanded) ? 1 : 0;
}

void RemoveRegistryAllUsers(HWND, UninstallState* state) {
    if (state == nullptr || state->sectionNames == nullptr) return;
    LogPrint(L"*** Registry Information 2 ***");
    LocalUserList users(g_api.enumerateUsers);
    if (users.empty()) {
        LogPrint(L"  No local users.");
        return;
    }
    // Loading a hive takes both: restore to load it, backup to read it.
    if (!EnablePrivilege(L"SeRestorePrivilege", 1) || !EnablePrivilege(L"SeBackupPrivilege", 1)) {
        LogPrint(L"  No right to load the users' hives.");
        return;
    }
    for (const LocalUserEntry& user : users) {
        if (_wcsnicmp(user.sidString, L"S-1-5-21", 8) != 0) continue;
        RemoveForUser(state, user);
    }
}
