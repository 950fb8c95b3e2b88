#include "uninstaller/app/ListedFile.h"

#include "uninstaller/app/PathRules.h"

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

}  // namespace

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

ListedFileResult DeleteListedFile(const wchar_t* path, const KeptFiles* kept, DWORD* error) {
    if (error) *error = ERROR_SUCCESS;
    if (kept != nullptr && (kept->IsNamedBy(path) || IsKeptUnderAnotherName(path, *kept))) return ListedFileResult::Kept;
    DWORD code = ERROR_SUCCESS;
    if (::DeleteFileW(path)) return ListedFileResult::Deleted;
    code = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(path);
    // A folder gives "access denied" too; it is never a listed file.
    const bool isFile = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (error) *error = code;
    if (!isFile || (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION)) return ListedFileResult::Failed;
    if (code == ERROR_ACCESS_DENIED && (attributes & FILE_ATTRIBUTE_READONLY) &&
        ::SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY)) {
        if (::DeleteFileW(path)) {
            if (error) *error = ERROR_SUCCESS;
            return ListedFileResult::Deleted;
        }
    }
    return ::MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? ListedFileResult::DeleteAtRestart
                                                                      : ListedFileResult::Failed;
}
