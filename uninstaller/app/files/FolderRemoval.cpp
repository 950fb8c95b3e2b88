#include "uninstaller/app/files/FolderRemoval.h"

#include "uninstaller/app/files/FinalPath.h"
#include "uninstaller/app/files/VerifiedPath.h"
#include "uninstaller/app/validation/PathRules.h"
#include "uninstaller/app/worker/StepPauses.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/system/UserProfiles.h"

#include <shlobj.h>
#include <userenv.h>
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <mutex>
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

// Where a protected folder lies: its final path, which tells it on a local volume
// whatever spelling reached it, and its identity, which alone tells it through a share
// (\\localhost\C$\...), where the same folder has another final path.
struct ProtectedIdentity {
    std::wstring finalPath;
    BY_HANDLE_FILE_INFORMATION file;
};

// The folders on disk behind the shell folders, the profiles and their shell folders.
// A spelling compares names only: a short name (PROGRA~3), \\localhost\C$\..., a junction
// or a SUBST drive reaches the same folder under another name, and only its identity
// tells.
std::vector<ProtectedIdentity> CollectProtectedIdentities() {
    std::vector<ProtectedIdentity> identities;
    const auto add = [&](const std::wstring& path) {
        ProtectedIdentity identity = {FinalPathOfExisting(path.c_str()), {}};
        if (ReadFileIdentity(path.c_str(), &identity.file)) identities.push_back(identity);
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

bool IsThroughShare(const std::wstring& finalPath) { return finalPath.rfind(L"\\\\", 0) == 0; }

// Whether the folder whose final path this is has the identity of a protected one.
bool IsProtectedIdentity(const std::wstring& finalPath) {
    static const std::vector<ProtectedIdentity> identities = CollectProtectedIdentities();
    static const bool anyThroughShare = std::any_of(identities.begin(), identities.end(), [](const auto& known) {
        return known.finalPath.empty() || IsThroughShare(known.finalPath);
    });
    if (finalPath.empty()) return false;
    for (const ProtectedIdentity& known : identities) {
        if (IsSameComparablePath(finalPath, known.finalPath)) return true;
    }
    // The identity asks the volume, which costs the system far more than the final path:
    // it is read only where the final paths cannot tell.
    if (!anyThroughShare && !IsThroughShare(finalPath)) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (!ReadFileIdentity(finalPath.c_str(), &info)) return false;
    for (const ProtectedIdentity& known : identities) {
        if (IsSameIdentity(info, known.file)) return true;
    }
    return false;
}

bool IsProtectedName(const wchar_t* folder) {
    return folder == nullptr || *folder == 0 || IsRootPath(folder) || IsProtectedSpelling(ComparablePath(folder));
}

// IsProtectedFolder for a folder known by its final path: a verified one is, and its
// final path is its long name, so no second look on disk is needed.
bool IsProtectedFinalPath(const std::wstring& finalPath) {
    return IsProtectedName(finalPath.c_str()) || IsProtectedIdentity(finalPath);
}

}  // namespace

bool IsProtectedFolder(const wchar_t* folder) {
    if (IsProtectedName(folder)) return true;
    const std::wstring finalPath = FinalPathOfExisting(folder);
    return !finalPath.empty() && IsProtectedFinalPath(finalPath);
}

namespace {

enum class FolderStep { Removed, Missing, Protected, NotVerified, Stays };

// Whether a verified folder is protected. Once verified, that depends on its final
// path alone (its long name, with no link on the way), so a final path found not to be
// protected need not be asked about again: the walk up from each folder of a list meets
// the same parents again and again. Kept for the process, not a thread (LongFolderForm
// in VerifiedPath.cpp says why).
bool IsProtectedVerifiedFolder(const std::wstring& finalPath) {
    constexpr size_t kRemembered = 8;
    static std::mutex lock;
    static std::vector<std::wstring> unprotected;
    const std::lock_guard<std::mutex> hold(lock);
    for (const std::wstring& known : unprotected) {
        if (IsSameComparablePath(finalPath, known)) return false;
    }
    if (IsProtectedFinalPath(finalPath)) return true;
    if (unprotected.size() == kRemembered) unprotected.erase(unprotected.begin());
    unprotected.push_back(finalPath);
    return false;
}

// One folder of a chain, removed through a verified handle when it is empty and not
// protected.
FolderStep RemoveOneFolder(const wchar_t* path, std::wstring* reached) {
    // By its name first: "C:" names no root to open but the current folder of C.
    if (IsProtectedName(path)) return FolderStep::Protected;
    VerifiedPath folder;
    const DWORD code = folder.Open(path, PathKind::Folder, DELETE);
    if (code == PATH_NOT_VERIFIED) *reached = folder.FinalPath();
    if (code == PATH_NOT_VERIFIED) return FolderStep::NotVerified;
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return FolderStep::Missing;
    if (code != ERROR_SUCCESS) return FolderStep::Stays;
    if (IsProtectedVerifiedFolder(folder.FinalPath())) return FolderStep::Protected;
    return folder.Delete() == ERROR_SUCCESS ? FolderStep::Removed : FolderStep::Stays;
}

}  // namespace

int RemoveFolderChain(const wchar_t* folder, const wchar_t* next) {
    if (folder == nullptr) return 0;
    std::wstring reached;
    const FolderStep first = RemoveOneFolder(folder, &reached);
    LogPrint(first == FolderStep::Protected ? L"  %s (kept)" : L"  %s", folder);
    if (first == FolderStep::NotVerified) LogNotVerified(reached);
    // A folder that stays keeps its parents.
    if (first != FolderStep::Removed && first != FolderStep::Missing) return 1;
    // A parent that also holds the next folder cannot be empty before that is gone, and
    // the walk from there comes this way again: a list of many folders in one parent would
    // try the parent once a folder. Asked once, whether it is there at all.
    const std::wstring nextFolder = next != nullptr ? ComparablePath(next) : std::wstring();
    int nextIsThere = -1;
    std::wstring path(folder);
    for (size_t cut = path.rfind(L'\\'); cut != std::wstring::npos && cut > 0; cut = path.rfind(L'\\')) {
        path.resize(cut);
        if (!nextFolder.empty() && IsFinalPathInside(nextFolder, ComparablePath(path.c_str()))) {
            if (nextIsThere < 0) nextIsThere = ::GetFileAttributesW(nextFolder.c_str()) != INVALID_FILE_ATTRIBUTES;
            if (nextIsThere) break;
        }
        const FolderStep step = RemoveOneFolder(path.c_str(), &reached);
        if (step == FolderStep::NotVerified) {
            LogPrint(L"  %s (kept)", path);
            LogNotVerified(reached);
        }
        if (step != FolderStep::Removed) break;
        LogPrint(L"  %s", path);
    }
    return 1;
}

void RemoveFolderList(const std::vector<std::wstring>& folders, DWORD pauseMs) {
    for (size_t i = 0; i < folders.size(); ++i) {
        RemoveFolderChain(folders[i].c_str(), i + 1 < folders.size() ? folders[i + 1].c_str() : nullptr);
        StepPause(pauseMs);
    }
}
