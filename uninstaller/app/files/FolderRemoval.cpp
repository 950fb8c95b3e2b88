#include "uninstaller/app/files/FolderRemoval.h"

#include "uninstaller/app/validation/PathRules.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/system/UserProfiles.h"

#include <shlobj.h>
#include <userenv.h>
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

std::wstring ProfilesFolder() {
    wchar_t path[MAX_PATH] = {};
    DWORD chars = MAX_PATH;
    return ::GetProfilesDirectoryW(path, &chars) ? std::wstring(path) : std::wstring();
}

std::vector<std::wstring> CollectShellFolders() {
    static const int kFolders[] = {
        CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMONX86,
        CSIDL_STARTMENU, CSIDL_COMMON_STARTMENU, CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS,
        CSIDL_STARTUP, CSIDL_COMMON_STARTUP, CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY,
        CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA, CSIDL_PERSONAL,
        CSIDL_COMMON_DOCUMENTS, CSIDL_PROFILE, CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_SYSTEMX86,
    };
    std::vector<std::wstring> folders;
    for (int id : kFolders) {
        wchar_t path[MAX_PATH] = {};
        if (SUCCEEDED(::SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path)) && path[0])
            folders.push_back(ComparablePath(path));
    }
    const std::wstring profiles = ProfilesFolder();
    if (!profiles.empty()) folders.push_back(ComparablePath(profiles.c_str()));
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH, path);
    if (length > 0 && length < MAX_PATH) folders.push_back(ComparablePath(path));
    // The Windows folder's Temp, which services and the system use as theirs.
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, SHGFP_TYPE_CURRENT, path)) && path[0])
        folders.push_back(ComparablePath((std::wstring(path) + L"\\Temp").c_str()));
    return folders;
}

// As ComparablePath gives them.
const std::vector<std::wstring>& ShellFolders() {
    static const std::vector<std::wstring> folders = CollectShellFolders();
    return folders;
}

// A user's shell folders inside the profile, and the user's Temp. Other users' cannot be
// asked for without the user's token, but this is where they lie.
constexpr const wchar_t* kProfileFolders[] = {
    L"AppData", L"AppData\\Local", L"AppData\\Local\\Temp", L"AppData\\LocalLow", L"AppData\\Roaming",
    L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu",
    L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs",
    L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup",
    L"Application Data", L"Contacts", L"Desktop", L"Documents", L"Downloads", L"Favorites", L"Links",
    L"Local Settings", L"Local Settings\\Application Data", L"Local Settings\\Temp", L"Music", L"My Documents",
    L"Pictures", L"Saved Games", L"Searches", L"Start Menu", L"Start Menu\\Programs",
    L"Start Menu\\Programs\\Startup", L"Videos",
};

// Every user's profile folder that ProfileList names, as ComparablePath gives them. A
// profile may lie outside the profiles folder (on another drive, or moved there), and
// only the list tells where.
const std::vector<std::wstring>& ListedProfiles() {
    static const std::vector<std::wstring> profiles = [] {
        std::vector<std::wstring> folders;
        for (const UserProfile& profile : ListUserProfiles()) {
            if (CheckListedPath(profile.folder.c_str()) == PathProblem::None)
                folders.push_back(ComparablePath(profile.folder.c_str()));
        }
        return folders;
    }();
    return profiles;
}

// The profile itself, or one of its shell folders.
bool IsProfileOrItsShellFolder(const std::wstring& comparable, const std::wstring& profile) {
    if (IsSameComparablePath(comparable, profile)) return true;
    if (profile.empty() || comparable.size() <= profile.size() + 1 || comparable[profile.size()] != L'\\' ||
        !IsSameComparablePath(comparable.substr(0, profile.size()), profile))
        return false;
    const std::wstring inProfile = comparable.substr(profile.size() + 1);
    for (const wchar_t* known : kProfileFolders) {
        if (::CompareStringOrdinal(inProfile.c_str(), -1, known, -1, TRUE) == CSTR_EQUAL) return true;
    }
    return false;
}

// The folder as spelled: one of the shell folders, a profile or one of its shell folders.
bool IsProtectedSpelling(const std::wstring& comparable) {
    for (const std::wstring& shell : ShellFolders()) {
        if (IsSameComparablePath(comparable, shell)) return true;
    }
    for (const std::wstring& profile : ListedProfiles()) {
        if (IsProfileOrItsShellFolder(comparable, profile)) return true;
    }
    // Every folder of the profiles folder is a profile, listed or not (Public, Default, a
    // profile whose user is gone).
    static const std::wstring profiles = ComparablePath(ProfilesFolder().c_str());
    if (profiles.empty() || comparable.size() <= profiles.size() + 1 ||
        comparable[profiles.size()] != L'\\' ||
        !IsSameComparablePath(comparable.substr(0, profiles.size()), profiles))
        return false;
    return IsProfileOrItsShellFolder(comparable, comparable.substr(0, comparable.find(L'\\', profiles.size() + 1)));
}

// The folders on disk behind the shell folders, the profiles and their shell folders.
// A spelling compares names only: a short name (PROGRA~3), \\localhost\C$\..., a junction
// or a SUBST drive reaches the same folder under another name, and only its identity
// tells.
std::vector<BY_HANDLE_FILE_INFORMATION> CollectProtectedIdentities() {
    std::vector<BY_HANDLE_FILE_INFORMATION> identities;
    const auto add = [&](const std::wstring& path) {
        BY_HANDLE_FILE_INFORMATION info;
        if (ReadFileIdentity(path.c_str(), &info)) identities.push_back(info);
    };
    const auto addProfile = [&](const std::wstring& profile) {
        add(profile);
        for (const wchar_t* known : kProfileFolders) add(profile + L"\\" + known);
    };
    for (const std::wstring& shell : ShellFolders()) add(shell);
    for (const std::wstring& profile : ListedProfiles()) addProfile(profile);
    const std::wstring profiles = ProfilesFolder();
    if (profiles.empty()) return identities;
    add(profiles);
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileExW((profiles + L"\\*").c_str(), FindExInfoBasic, &found,
                                             FindExSearchLimitToDirectories, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return identities;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || wcscmp(found.cFileName, L".") == 0 ||
            wcscmp(found.cFileName, L"..") == 0)
            continue;
        addProfile(profiles + L"\\" + found.cFileName);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return identities;
}

bool IsProtectedIdentity(const wchar_t* folder) {
    static const std::vector<BY_HANDLE_FILE_INFORMATION> identities = CollectProtectedIdentities();
    BY_HANDLE_FILE_INFORMATION info;
    if (!ReadFileIdentity(folder, &info)) return false;
    for (const BY_HANDLE_FILE_INFORMATION& known : identities) {
        if (IsSameIdentity(info, known)) return true;
    }
    return false;
}

}  // namespace

bool IsProtectedFolder(const wchar_t* folder) {
    if (folder == nullptr || *folder == 0 || IsRootPath(folder)) return true;
    return IsProtectedSpelling(ComparablePath(folder)) || IsProtectedIdentity(folder);
}

int RemoveFolderChain(const wchar_t* folder) {
    if (folder == nullptr) return 0;
    if (IsProtectedFolder(folder)) {
        LogPrint(L"  %s (kept)", folder);
        return 1;
    }
    ::RemoveDirectoryW(folder);
    LogPrint(L"  %s", folder);
    std::wstring path(folder);
    for (size_t cut = path.rfind(L'\\'); cut != std::wstring::npos && cut > 0; cut = path.rfind(L'\\')) {
        path.resize(cut);
        if (IsProtectedFolder(path.c_str()) || !::RemoveDirectoryW(path.c_str())) break;
        LogPrint(L"  %s", path);
    }
    return 1;
}
