#include "uninstaller/app/files/ListedFile.h"

#include "base/Format.h"
#include "base/Handle.h"
#include "uninstaller/app/validation/PathRules.h"

namespace {

// A kept file under another name has the kept file's size; the size is known without
// opening the file, and only a file whose size leaves the question open is asked for its
// identity. With a long list the path look-ups are what the step costs.
bool IsKeptUnderAnotherName(const wchar_t* path, const KeptFiles& kept) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return false;
    const ULONGLONG size = static_cast<ULONGLONG>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    if (!kept.MayHaveSize(size)) return false;
    BY_HANDLE_FILE_INFORMATION info;
    return ReadFileIdentity(path, &info) && kept.IsIdentity(info);
}

DWORD DeleteFileCall(const wchar_t* path) { return ::DeleteFileW(path) ? ERROR_SUCCESS : ::GetLastError(); }

DWORD OpenForDeleteCall(const wchar_t* path) {
    base::UniqueHandle file(::CreateFileW(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return file ? ERROR_SUCCESS : ::GetLastError();
}

DWORD RenameFileCall(const wchar_t* from, const wchar_t* to) {
    return ::MoveFileExW(from, to, 0) ? ERROR_SUCCESS : ::GetLastError();
}

DWORD DeleteAtRestartCall(const wchar_t* path) {
    return ::MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? ERROR_SUCCESS : ::GetLastError();
}

const ListedFileApi kSystemApi = {DeleteFileCall, OpenForDeleteCall, RenameFileCall, DeleteAtRestartCall};
ListedFileApi g_api = kSystemApi;

// Whether a file that would not go is in use. A sharing violation says so. "Access
// denied" is said both for a running program's image, which Windows does not delete
// while it is mapped, and for a file whose ACL refuses us: only the image can still be
// opened for deletion.
bool IsInUse(const wchar_t* path, DWORD code) {
    if (code == ERROR_SHARING_VIOLATION) return true;
    if (code != ERROR_ACCESS_DENIED) return false;
    const DWORD opened = g_api.openForDelete(path);
    return opened == ERROR_SUCCESS || opened == ERROR_SHARING_VIOLATION;
}

// Gives a file in use a unique name in its own folder (a running image can be renamed);
// the new name, or empty when it could not be renamed.
std::wstring RenameInUse(const wchar_t* path) {
    for (unsigned attempt = 0; attempt < 8; ++attempt) {
        const std::wstring unique = base::Format(L"%s.%u-%u-%u.del", path, ::GetCurrentProcessId(),
                                                 static_cast<unsigned>(::GetTickCount64() & 0xffffffu), attempt);
        const DWORD renamed = g_api.renameFile(path, unique.c_str());
        if (renamed == ERROR_SUCCESS) return unique;
        if (renamed != ERROR_ALREADY_EXISTS && renamed != ERROR_FILE_EXISTS) break;
    }
    return {};
}

}  // namespace

void SetListedFileApi(const ListedFileApi* api) { g_api = api ? *api : kSystemApi; }

KeptFiles::KeptFiles(const std::vector<std::wstring>& paths) {
    for (const std::wstring& path : paths) {
        paths_.push_back(ComparablePath(path.c_str()));
        BY_HANDLE_FILE_INFORMATION info;
        if (!path.empty() && ReadFileIdentity(path.c_str(), &info)) identities_.push_back(info);
    }
}

bool KeptFiles::IsNamedBy(const wchar_t* path) const {
    const std::wstring comparable = ComparablePath(path);
    for (const std::wstring& kept : paths_) {
        if (IsSameComparablePath(comparable, kept)) return true;
    }
    return false;
}

bool KeptFiles::MayHaveSize(ULONGLONG size) const {
    for (const BY_HANDLE_FILE_INFORMATION& kept : identities_) {
        if ((static_cast<ULONGLONG>(kept.nFileSizeHigh) << 32 | kept.nFileSizeLow) == size) return true;
    }
    return false;
}

bool KeptFiles::IsIdentity(const BY_HANDLE_FILE_INFORMATION& info) const {
    for (const BY_HANDLE_FILE_INFORMATION& kept : identities_) {
        if (IsSameIdentity(info, kept)) return true;
    }
    return false;
}

ListedFileResult DeleteListedFile(const wchar_t* path, const KeptFiles* kept, DWORD* error,
                                  std::wstring* scheduledAs) {
    if (error) *error = ERROR_SUCCESS;
    if (scheduledAs) scheduledAs->clear();
    if (kept != nullptr && (kept->IsNamedBy(path) || IsKeptUnderAnotherName(path, *kept))) return ListedFileResult::Kept;
    const DWORD attributes = ::GetFileAttributesW(path);
    const bool isFile = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    // Windows refuses to delete a read-only file.
    const bool readOnly = isFile && (attributes & FILE_ATTRIBUTE_READONLY) &&
                          ::SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    const DWORD code = g_api.deleteFile(path);
    if (code == ERROR_SUCCESS) return ListedFileResult::Deleted;
    if (error) *error = code;
    if (!isFile || !IsInUse(path, code)) {
        // What stays is as it was.
        if (readOnly) ::SetFileAttributesW(path, attributes);
        return ListedFileResult::Failed;
    }
    const std::wstring renamed = RenameInUse(path);
    const wchar_t* scheduled = renamed.empty() ? path : renamed.c_str();
    if (g_api.deleteAtRestart(scheduled) != ERROR_SUCCESS) {
        if (!renamed.empty()) g_api.renameFile(renamed.c_str(), path);
        if (readOnly) ::SetFileAttributesW(path, attributes);
        return ListedFileResult::Failed;
    }
    if (scheduledAs) *scheduledAs = renamed;
    return ListedFileResult::DeleteAtRestart;
}
