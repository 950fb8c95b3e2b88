#include "uninstaller/app/registry/RegistryRemoval.h"

#include "base/Handle.h"
#include "uninstaller/app/files/FinalPath.h"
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
// given only where the file really lies inside it. The file is opened first and deleted
// through that handle, so that a junction or link changed between the check and the
// deletion cannot point it elsewhere.
ShortcutDeletion DeleteShortcutFile(const wchar_t* path, const std::wstring* folder, DWORD* error) {
    base::UniqueHandle file(::CreateFileW(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    FILE_BASIC_INFO basic = {};
    if (!file || !::GetFileInformationByHandleEx(file.Get(), FileBasicInfo, &basic, sizeof(basic))) {
        *error = ::GetLastError();
        return ShortcutDeletion::Failed;
    }
    if (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        *error = ERROR_ACCESS_DENIED;  // as DeleteFile says of a folder
        return ShortcutDeletion::Failed;
    }
    if (folder != nullptr && !IsFinalPathInside(FinalPathOf(file.Get()), *folder)) return ShortcutDeletion::Outside;
    // Windows refuses to delete a read-only file.
    const DWORD attributes = basic.FileAttributes;
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly) {
        const DWORD rest = attributes & ~FILE_ATTRIBUTE_READONLY;
        basic.FileAttributes = rest != 0 ? rest : FILE_ATTRIBUTE_NORMAL;
        ::SetFileInformationByHandle(file.Get(), FileBasicInfo, &basic, sizeof(basic));
    }
    FILE_DISPOSITION_INFO disposition = {TRUE};
    if (::SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition, sizeof(disposition)))
        return ShortcutDeletion::Deleted;
    *error = ::GetLastError();
    if (readOnly) {
        basic.FileAttributes = attributes;
        ::SetFileInformationByHandle(file.Get(), FileBasicInfo, &basic, sizeof(basic));
    }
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
    switch (DeleteShortcutFile(path, within != nullptr ? &folder : nullptr, &error)) {
    case ShortcutDeletion::Outside:
        // A user can write anything into the own hive, and this run has an administrator's
        // rights: the user's records reach no file outside the user's profile.
        LogPrint(L"  Shortcut kept (not inside the user's profile): %s", path);
        return;
    case ShortcutDeletion::Failed:
        LogPrint(L"  Shortcut not deleted: %s, Error(0x%08x)", path, error);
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

}  // namespace

void DeleteShortcutFromRegistryKey(HKEY root, const wchar_t* keyPath, const wchar_t* within) {
    if (keyPath == nullptr || *keyPath == 0) return;
    std::wstring subtree;
    if (!SplitSubtreeMarker(keyPath, &subtree)) {
        HKEY opened = nullptr;
        if (::RegOpenKeyExW(root, keyPath, 0, KEY_READ | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS) return;
        base::UniqueRegKey key(opened);
        DeleteRecordedShortcut(key.Get(), within);
        return;
    }
    if (subtree.empty()) return;
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(root, subtree.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS) return;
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
    if (SplitSubtreeMarker(keyPath, &subtree)) {
        if (subtree.empty() || !KeyExists(root, subtree.c_str())) return;
        DeleteKeyTree(root, subtree.c_str());
    } else {
        if (!KeyExists(root, keyPath)) return;
        ::RegDeleteKeyExW(root, keyPath, KEY_WOW64_64KEY, 0);
    }
    LogPrint(L"  %s %s", label ? label : L"", shownPath ? shownPath : keyPath);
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
        // A key of HKEY_USERS lies in a user's hive: its records name that user's files.
        const std::wstring profile = value.root == HKEY_USERS          ? UserProfileOfHiveKey(value.path.c_str())
                                     : value.root == HKEY_CURRENT_USER ? ownProfile
                                                                       : std::wstring();
        const bool usersHive = value.root == HKEY_USERS || value.root == HKEY_CURRENT_USER;
        DeleteShortcutFromRegistryKey(value.root, value.path.c_str(), usersHive ? profile.c_str() : nullptr);
        DeleteRegistryKey(value.root, value.prefix.c_str(), value.path.c_str());
    });
    return 1;
}
