#include "uninstaller/app/registry/UserHives.h"

#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/app/registry/RegistryRemoval.h"
#include "uninstaller/app/validation/PathRules.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/system/Paths.h"
#include "uninstaller/support/system/Privilege.h"
#include "uninstaller/support/system/Registry.h"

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

const UserHiveApi kSystemApi = {EnumerateLocalUsers, FindProfileFolder, OpenLoadedHive, LoadHive, UnloadHive,
                                EnablePrivilege};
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

void RemoveForUser(const UninstallState* state, const LocalUserEntry& user) {
    const wchar_t* sid = user.sidString;
    wchar_t profile[MAX_PATH] = {};
    const bool hasProfile =
        g_api.findProfileFolder(sid, profile, MAX_PATH) && CheckListedPath(profile) == PathProblem::None;
    if (!hasProfile) profile[0] = 0;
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
    if (!hasProfile || !base::CopyText(hiveFile, profile) || AppendPath(hiveFile, MAX_PATH, L"ntuser.dat") < 0 ||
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
    wchar_t profile[MAX_PATH] = {};
    if (sid.empty() || !g_api.findProfileFolder(sid.c_str(), profile, MAX_PATH) ||
        CheckListedPath(profile) != PathProblem::None)
        return {};
    return profile;
}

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
    if (!g_api.enablePrivilege(L"SeRestorePrivilege", 1) || !g_api.enablePrivilege(L"SeBackupPrivilege", 1)) {
        LogPrint(L"  No right to load the users' hives.");
        return;
    }
    for (const LocalUserEntry& user : users) {
        if (_wcsnicmp(user.sidString, L"S-1-5-21", 8) != 0) continue;
        RemoveForUser(state, user);
    }
}
