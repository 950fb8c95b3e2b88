#include "uninstaller/app/registry/RegistryRemoval.h"

#include "base/Format.h"
#include "base/Handle.h"
#include "uninstaller/app/files/FinalPath.h"
#include "uninstaller/app/files/VerifiedPath.h"
#include "uninstaller/app/registry/UserHives.h"
#include "uninstaller/app/validation/PathRules.h"
#include "uninstaller/app/worker/StepPauses.h"
#include "uninstaller/support/ini/IniList.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/system/Paths.h"

#include <userenv.h>

#include <cwchar>
#include <string>

namespace {

constexpr DWORD kPauseMs = 50;
constexpr DWORD kShortcutValueBytes = 520;
constexpr wchar_t kClassesKey[] = L"Software\\Classes\\";

RecordKeyOpenCall g_openRecordKey = nullptr;

LONG OpenRecordKey(HKEY root, const wchar_t* path, HKEY* key) {
    return (g_openRecordKey != nullptr ? g_openRecordKey : ::RegOpenKeyExW)(root, path, 0, KEY_READ | KEY_WOW64_64KEY,
                                                                             key);
}

bool KeyExists(HKEY root, const wchar_t* path) {
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(root, path, 0, KEY_READ | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS) return false;
    ::RegCloseKey(opened);
    return true;
}

LONG DeleteKeyTree(HKEY root, const wchar_t* path) {
    HKEY opened = nullptr;
    LONG result = ::RegOpenKeyExW(root, path, 0, KEY_READ | KEY_SET_VALUE | DELETE | KEY_WOW64_64KEY, &opened);
    if (result != ERROR_SUCCESS) return result;
    {
        base::UniqueRegKey key(opened);
        result = ::RegDeleteTreeW(key.Get(), nullptr);
    }
    if (result != ERROR_SUCCESS) return result;
    return ::RegDeleteKeyExW(root, path, KEY_WOW64_64KEY, 0);
}

bool EndsWithLnk(const wchar_t* path) {
    const size_t length = wcslen(path);
    return length > 4 && ::CompareStringOrdinal(path + length - 4, 4, L".lnk", 4, TRUE) == CSTR_EQUAL;
}

enum class ShortcutDeletion { Deleted, Outside, Failed };

// Deletes the shortcut file, a read-only one too, and when `folder` (a final path) is
// given only where the file really lies inside it. The file is verified and deleted
// through one handle, so that no link on the way, nor one changed meanwhile, can point
// it elsewhere.
ShortcutDeletion DeleteShortcutFile(const wchar_t* path, const std::wstring* folder, DWORD* error,
                                    std::wstring* reached) {
    VerifiedPath file;
    *error = file.Open(path, PathKind::File, DELETE | FILE_WRITE_ATTRIBUTES);
    if (*error == PATH_NOT_VERIFIED) *reached = file.FinalPath();
    if (*error != ERROR_SUCCESS) return ShortcutDeletion::Failed;
    if (folder != nullptr && !IsFinalPathInside(file.FinalPath(), *folder)) return ShortcutDeletion::Outside;
    *error = file.Delete();
    if (*error == ERROR_SUCCESS) return ShortcutDeletion::Deleted;
    file.RestoreAttributes();
    return ShortcutDeletion::Failed;
}

// The file that a key's "Shortcut" value names, when it is one we may delete.
void DeleteRecordedShortcut(HKEY key, const wchar_t* within) {
    wchar_t path[kShortcutValueBytes / sizeof(wchar_t) + 1] = {};
    DWORD size = kShortcutValueBytes;
    DWORD type = 0;
    if (::RegQueryValueExW(key, L"Shortcut", nullptr, &type, reinterpret_cast<BYTE*>(path), &size) != ERROR_SUCCESS)
        return;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return;
    path[size / sizeof(wchar_t)] = 0;
    // The value is someone's record in the registry, not a list we validated: delete only
    // what it can name as a shortcut, never a program or a folder.
    if (CheckListedPath(path) != PathProblem::None || !EndsWithLnk(path)) {
        LogPrint(L"  Shortcut kept (not a .lnk file by full path): %s", path);
        return;
    }
    const std::wstring folder = within != nullptr ? FinalPathOfExisting(within) : std::wstring();
    DWORD error = ERROR_SUCCESS;
    std::wstring reached;
    switch (DeleteShortcutFile(path, within != nullptr ? &folder : nullptr, &error, &reached)) {
    case ShortcutDeletion::Outside:
        // A user can write anything into the own hive, and this run has an administrator's
        // rights: the user's records reach no file outside the user's profile.
        LogPrint(L"  Shortcut kept (not inside the user's profile): %s", path);
        return;
    case ShortcutDeletion::Failed:
        LogPrint(L"  Shortcut not deleted: %s, Error(0x%08x)", path, error);
        if (error == PATH_NOT_VERIFIED) LogNotVerified(reached);
        return;
    case ShortcutDeletion::Deleted:
        break;
    }
    LogPrint(L"  Delete : %s", path);
    StepPause(kPauseMs);
}

// The profile folder of the user whose hive HKEY_CURRENT_USER is; empty when unknown.
std::wstring OwnProfileFolder() {
    HANDLE opened = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &opened)) return {};
    base::UniqueHandle token(opened);
    wchar_t folder[MAX_PATH] = {};
    DWORD chars = MAX_PATH;
    if (!::GetUserProfileDirectoryW(token.Get(), folder, &chars)) return {};
    return CheckListedPath(folder) == PathProblem::None ? std::wstring(folder) : std::wstring();
}

// HKEY_CLASSES_ROOT shows the machine's classes merged with the current user's own
// (HKCU\Software\Classes), which the user's programs write without our rights. Read
// apart, the machine's part may name any shortcut, the user's part only one inside the
// user's profile, as the user's hive does.
void DeleteClassesShortcuts(const std::wstring& path, const std::wstring& ownProfile) {
    std::wstring subtree;
    if (SplitSubtreeMarker(path.c_str(), &subtree) && subtree.empty()) return;  // the marker alone names no key
    const std::wstring inClasses = kClassesKey + path;
    DeleteShortcutFromRegistryKey(HKEY_LOCAL_MACHINE, inClasses.c_str());
    DeleteShortcutFromRegistryKey(HKEY_CURRENT_USER, inClasses.c_str(), ownProfile.c_str());
}

}  // namespace

void SetRecordKeyOpenCall(RecordKeyOpenCall call) { g_openRecordKey = call; }

void LogKeyDeletion(const std::wstring& line, LONG result) {
    if (result == ERROR_SUCCESS)
        LogPrint(L"%s", line);
    else
        LogPrint(L"%s, Error(0x%08x)", line, static_cast<DWORD>(result));
}

void DeleteShortcutFromRegistryKey(HKEY root, const wchar_t* keyPath, const wchar_t* within) {
    if (keyPath == nullptr || *keyPath == 0) return;
    std::wstring subtree;
    if (!SplitSubtreeMarker(keyPath, &subtree)) {
        HKEY opened = nullptr;
        if (OpenRecordKey(root, keyPath, &opened) != ERROR_SUCCESS) return;
        base::UniqueRegKey key(opened);
        DeleteRecordedShortcut(key.Get(), within);
        return;
    }
    if (subtree.empty()) return;
    HKEY opened = nullptr;
    if (OpenRecordKey(root, subtree.c_str(), &opened) != ERROR_SUCCESS) return;
    base::UniqueRegKey parent(opened);
    for (DWORD index = 0;; ++index) {
        wchar_t name[MAX_PATH];
        DWORD nameChars = MAX_PATH;
        if (::RegEnumKeyExW(parent.Get(), index, name, &nameChars, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        HKEY child = nullptr;
        if (::RegOpenKeyExW(parent.Get(), name, 0, KEY_READ | KEY_WOW64_64KEY, &child) != ERROR_SUCCESS) continue;
        base::UniqueRegKey key(child);
        DeleteRecordedShortcut(key.Get(), within);
    }
}

void DeleteRegistryKey(HKEY root, const wchar_t* label, const wchar_t* keyPath, const wchar_t* shownPath) {
    if (keyPath == nullptr || *keyPath == 0) return;
    if (keyPath[0] == L'@') {
        DeleteControlPanelEntry(keyPath);
        return;
    }
    std::wstring subtree;
    LONG result = ERROR_SUCCESS;
    if (SplitSubtreeMarker(keyPath, &subtree)) {
        if (subtree.empty()) return;
        result = DeleteKeyTree(root, subtree.c_str());
    } else {
        result = ::RegDeleteKeyExW(root, keyPath, KEY_WOW64_64KEY, 0);
    }
    // A key that is not there is passed over silently.
    if (result == ERROR_FILE_NOT_FOUND) return;
    LogKeyDeletion(base::Format(L"  %s %s", label ? label : L"", shownPath ? shownPath : keyPath), result);
    StepPause(kPauseMs);
}

void DeleteControlPanelEntry(const wchar_t* keyPath) {
    if (keyPath == nullptr || _wcsnicmp(keyPath, L"@CPL", 4) != 0 || keyPath[4] == 0 || keyPath[5] == 0) return;
    const wchar_t* classId = keyPath + 5;
    struct CplKey {
        HKEY root;
        const wchar_t* rootName;
        const wchar_t* head;
        const wchar_t* tail;
    };
    static const CplKey keys[] = {
        {HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE",
         L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace", nullptr},
        {HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT", L"CLSID", L"DefaultIcon"},
        {HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT", L"CLSID", nullptr},
        {HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT", L"CLSID", L"Shell\\Open\\Command"},
        {HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT", L"CLSID", L"Shell\\Open"},
        {HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT", L"CLSID", L"Shell"},
        {HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT", L"CLSID", L"ShellFolder"},
        {HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT", L"CLSID", nullptr},
    };
    for (const CplKey& entry : keys) {
        wchar_t path[MAX_PATH] = {};
        wcscpy(path, entry.head);
        if (AppendPath(path, MAX_PATH, classId) < 0) continue;
        if (entry.tail && AppendPath(path, MAX_PATH, entry.tail) < 0) continue;
        // The name-space entry shows the class is a control-panel item that a product put
        // there. Without it the class may be anyone's, and nothing of it goes. With it every
        // key is tried: one that is missing (an entry without DefaultIcon, say) must not
        // leave the class key behind.
        if (!KeyExists(entry.root, path)) {
            if (&entry == &keys[0]) return;
            continue;
        }
        const LONG result = ::RegDeleteKeyExW(entry.root, path, KEY_WOW64_64KEY, 0);
        LogPrint(L"  Delete: %s\\%s, Error(0x%08x)", entry.rootName, path, static_cast<DWORD>(result));
        StepPause(kPauseMs);
    }
}

void ForEachRegistryListValue(const UninstallState* state, const RegistryListVisitor& visit) {
    if (state == nullptr || state->sectionNames == nullptr) return;
    for (int i = 0; i < state->sectionCount; ++i) {
        const SectionNames& entry = state->sectionNames[i];
        if (!entry.enabled) continue;
        ForEachIniListValue(state->listIniPath, entry.applicationSection, L"REG_%03d", REGISTRY_LIST_VALUE_CHARS,
                            [&](int, const wchar_t* text, DWORD length) {
                                if (IniValueFilledBuffer(length, REGISTRY_LIST_VALUE_CHARS)) return true;
                                RegistryListValue value;
                                if (!ParseRegistryListValue(text, &value) || value.root == nullptr) return true;
                                if (const wchar_t* problem = RegistryListValueProblem(value)) {
                                    LogPrint(L"  Kept (%s): %s", problem, text);
                                    return true;
                                }
                                visit(value);
                                return true;
                            });
    }
}

int RemoveRegistryEntries(HWND page, UninstallState* state) {
    if (state == nullptr || state->sectionNames == nullptr) return 0;
    RemoveRegistryAllUsers(page, state);
    // The own hive is the user's too, and the user's programs that run without our rights
    // write to it: its records also reach no file outside the user's profile.
    const std::wstring ownProfile = OwnProfileFolder();
    ForEachRegistryListValue(state, [&](const RegistryListValue& value) {
        if (value.root == HKEY_CLASSES_ROOT) {
            DeleteClassesShortcuts(value.path, ownProfile);
        } else {
            // A key of HKEY_USERS lies in a user's hive: its records name that user's files.
            const std::wstring profile = value.root == HKEY_USERS ? UserProfileOfHiveKey(value.path.c_str())
                                         : value.root == HKEY_CURRENT_USER ? ownProfile
                                                                           : std::wstring();
            const bool usersHive = value.root == HKEY_USERS || value.root == HKEY_CURRENT_USER;
            DeleteShortcutFromRegistryKey(value.root, value.path.c_str(), usersHive ? profile.c_str() : nullptr);
        }
        DeleteRegistryKey(value.root, value.prefix.c_str(), value.path.c_str());
    });
    return 1;
}
