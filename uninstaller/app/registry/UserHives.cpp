#include "uninstaller/app/registry/UserHives.h"

#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/app/registry/RegistryRemoval.h"
#include "uninstaller/app/validation/PathRules.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/system/Paths.h"
#include "uninstaller/support/system/Privilege.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>
#include <string_view>

namespace {

LONG OpenLoadedHive(const wchar_t* sid, HKEY* hive) {
    return ::RegOpenKeyExW(HKEY_USERS, sid, 0, KEY_READ | KEY_WOW64_64KEY, hive);
}
LONG LoadHive(const wchar_t* sid, const wchar_t* hiveFile) { return ::RegLoadKeyW(HKEY_USERS, sid, hiveFile); }
LONG UnloadHive(const wchar_t* sid) { return ::RegUnLoadKeyW(HKEY_USERS, sid); }

const UserHiveApi kSystemApi = {ListUserProfiles, OpenLoadedHive, LoadHive, UnloadHive, EnablePrivilege};
UserHiveApi g_api = kSystemApi;

// The profile's folder when it may be used to find the user's files; empty otherwise.
std::wstring UsableProfileFolder(const UserProfile& profile) {
    return !profile.folder.empty() && CheckListedPath(profile.folder.c_str()) == PathProblem::None ? profile.folder
                                                                                                   : std::wstring();
}

// Windows keeps a user's own classes (HKCU\Software\Classes) in a hive of their own,
// UsrClass.dat in the profile's local application data. At logon it loads that file as
// HKEY_USERS\<SID>_Classes and links the user's Software\Classes to it; ntuser.dat loaded
// alone holds no classes. For a user who is not logged on it is loaded beside ntuser.dat.
constexpr wchar_t kClassesHiveFile[] = L"AppData\\Local\\Microsoft\\Windows\\UsrClass.dat";
constexpr wchar_t kClassesHiveSuffix[] = L"_Classes";
constexpr std::wstring_view kClassesKey = L"Software\\Classes\\";
// A hive that will not unload at once is usually still held by a handle the system closes
// a moment later.
constexpr DWORD kUnloadRetryMs = 200;

// The part of an HCU path inside the user's classes hive; false for a path outside it.
bool PathInClassesHive(const std::wstring& path, std::wstring* inClasses) {
    if (path.size() <= kClassesKey.size() ||
        ::CompareStringOrdinal(path.c_str(), static_cast<int>(kClassesKey.size()), kClassesKey.data(),
                               static_cast<int>(kClassesKey.size()), TRUE) != CSTR_EQUAL)
        return false;
    *inClasses = path.substr(kClassesKey.size());
    return true;
}

// The HCU values of the list, removed inside one of the user's hives: the user's hive
// (`classesHive` false) or the user's classes hive, which gets the values below
// Software\Classes. Values of the other roots are machine-wide: they are not the user's,
// and the pass under the own roots removes them. Recorded shortcuts go only from inside
// the user's profile.
void RemoveFromHive(const UninstallState* state, HKEY hive, const wchar_t* hiveName, const wchar_t* profile,
                    bool classesHive) {
    ForEachRegistryListValue(state, [&](const RegistryListValue& value) {
        if (value.root != HKEY_CURRENT_USER) return;
        std::wstring path = value.path;
        if (classesHive && !PathInClassesHive(value.path, &path)) return;
        LogPrint(L"  Delete : %s\\%s ", value.prefix, value.path);
        wchar_t shown[MAX_PATH] = {};
        base::CopyText(shown, hiveName);
        if (AppendPath(shown, MAX_PATH, path.c_str()) < 0) {
            LogPrint(L"    --> Too long for the user's hive.");
            return;
        }
        DeleteShortcutFromRegistryKey(hive, path.c_str(), profile);
        DeleteRegistryKey(hive, L"HKEY_USERS", path.c_str(), shown);
    });
}

// Unloads a hive this pass loaded, and says how that went: a hive left loaded keeps the
// user's file locked until the next start.
void UnloadLoadedHive(const wchar_t* name) {
    LONG result = g_api.unloadHive(name);
    if (result != ERROR_SUCCESS) {
        LogPrint(L"  Unload: HKEY_USERS\\%s, Error(0x%08x)", name, static_cast<DWORD>(result));
        ::Sleep(kUnloadRetryMs);
        result = g_api.unloadHive(name);
    }
    LogPrint(L"  Unload: HKEY_USERS\\%s, Error(0x%08x)", name, static_cast<DWORD>(result));
}

// Loads one hive file of a user who is not logged on under `name`, removes the values in
// it and unloads it again.
void RemoveFromHiveFile(const UninstallState* state, const wchar_t* name, const wchar_t* hiveFile,
                        const wchar_t* profile, bool classesHive) {
    LogPrint(L"  Userfile: %s ", hiveFile);
    const LONG loaded = g_api.loadHive(name, hiveFile);
    if (loaded != ERROR_SUCCESS) {
        LogPrint(L"    --> Error: 0x%08x", static_cast<DWORD>(loaded));
        return;
    }
    HKEY opened = nullptr;
    if (g_api.openHive(name, &opened) == ERROR_SUCCESS) {
        base::UniqueRegKey hive(opened);
        RemoveFromHive(state, hive.Get(), name, profile, classesHive);
    }
    // Every handle into the hive is closed by now, so it can go.
    UnloadLoadedHive(name);
}

void RemoveForUser(const UninstallState* state, const UserProfile& user) {
    const wchar_t* sid = user.sid.c_str();
    const std::wstring folder = UsableProfileFolder(user);
    const wchar_t* profile = folder.c_str();  // empty: no shortcut of the user's is deleted
    HKEY opened = nullptr;
    if (g_api.openHive(sid, &opened) == ERROR_SUCCESS) {
        // A loaded hive belongs to a user who is logged on (or to us): work on it in place
        // and leave it loaded. Its Software\Classes leads to the user's loaded classes.
        LogPrint(L"  Userhive: HKEY_USERS\\%s ", sid);
        base::UniqueRegKey hive(opened);
        RemoveFromHive(state, hive.Get(), sid, profile, false);
        return;
    }
    wchar_t hiveFile[MAX_PATH] = {};
    wchar_t classesFile[MAX_PATH] = {};
    if (folder.empty() || !base::CopyText(hiveFile, profile) || AppendPath(hiveFile, MAX_PATH, L"ntuser.dat") < 0 ||
        !base::CopyText(classesFile, profile) || AppendPath(classesFile, MAX_PATH, kClassesHiveFile) < 0) {
        LogPrint(L"  No profile: %s ", sid);
        return;
    }
    RemoveFromHiveFile(state, sid, hiveFile, profile, false);
    const std::wstring classesName = std::wstring(sid) + kClassesHiveSuffix;
    RemoveFromHiveFile(state, classesName.c_str(), classesFile, profile, true);
}

}  // namespace

void SetUserHiveApi(const UserHiveApi* api) {
    g_api = api ? *api : kSystemApi;
    if (g_api.enablePrivilege == nullptr) g_api.enablePrivilege = EnablePrivilege;
}

std::wstring UserProfileOfHiveKey(const wchar_t* keyPath) {
    std::wstring sid(keyPath ? keyPath : L"");
    sid = sid.substr(0, sid.find(L'\\'));
    constexpr size_t kSuffixChars = std::size(kClassesHiveSuffix) - 1;
    if (sid.size() > kSuffixChars &&
        ::CompareStringOrdinal(sid.c_str() + sid.size() - kSuffixChars, static_cast<int>(kSuffixChars),
                               kClassesHiveSuffix, static_cast<int>(kSuffixChars), TRUE) == CSTR_EQUAL)
        sid.resize(sid.size() - kSuffixChars);
    if (sid.empty()) return {};
    for (const UserProfile& profile : g_api.listProfiles()) {
        if (::CompareStringOrdinal(profile.sid.c_str(), -1, sid.c_str(), -1, TRUE) == CSTR_EQUAL)
            return UsableProfileFolder(profile);
    }
    return {};
}

void RemoveRegistryAllUsers(HWND, UninstallState* state) {
    if (state == nullptr || state->sectionNames == nullptr) return;
    LogPrint(L"*** Registry Information 2 ***");
    // Every profile on the PC, not the local accounts alone: on a PC joined to a domain or
    // to a cloud directory the other users are accounts of the domain (S-1-5-21-<domain>)
    // or of the cloud (S-1-12-1-...) that the local account list never names, and their
    // values and classes would stay. The system's and the services' profiles are no user's.
    std::vector<UserProfile> users = g_api.listProfiles();
    users.erase(std::remove_if(users.begin(), users.end(),
                               [](const UserProfile& user) { return !IsPersonalAccountSid(user.sid); }),
                users.end());
    if (users.empty()) {
        LogPrint(L"  No user profiles.");
        return;
    }
    // Loading a hive takes both: restore to load it, backup to read it.
    if (!g_api.enablePrivilege(L"SeRestorePrivilege", 1) || !g_api.enablePrivilege(L"SeBackupPrivilege", 1)) {
        LogPrint(L"  No right to load the users' hives.");
        return;
    }
    for (const UserProfile& user : users) RemoveForUser(state, user);
}
