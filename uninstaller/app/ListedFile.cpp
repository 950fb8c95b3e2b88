#include "uninstaller/app/ListedFile.h"

#include "base/Handle.h"
#include "uninstaller/app/PathRules.h"
#include "uninstaller/support/SystemFunction.h"

namespace {

using SetFileInformationFunction = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, void*, DWORD);
using GetFileInformationFunction = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, void*, DWORD);

// Both from Windows Vista on.
SetFileInformationFunction SetFileInformation() {
    static const SetFileInformationFunction function = FindSystemFunction<SetFileInformationFunction>(
        ::GetModuleHandleW(L"kernel32.dll"), "SetFileInformationByHandle");
    return function;
}
GetFileInformationFunction GetFileInformation() {
    static const GetFileInformationFunction function = FindSystemFunction<GetFileInformationFunction>(
        ::GetModuleHandleW(L"kernel32.dll"), "GetFileInformationByHandleEx");
    return function;
}

// Whether the open file is one of the kept ones; its identity is asked for only when its
// size leaves the question open.
bool IsKeptFile(HANDLE file, const FILE_STANDARD_INFO* standard, const KeptFiles& kept) {
    if (standard != nullptr && !kept.MayHaveSize(static_cast<ULONGLONG>(standard->EndOfFile.QuadPart))) return false;
    BY_HANDLE_FILE_INFORMATION info;
    return ::GetFileInformationByHandle(file, &info) && kept.IsIdentity(info);
}

enum class HandleDeletion { Deleted, Kept, NotDone };

// Opens the file once, tells a kept one by its identity and marks any other for deletion
// when the handle closes. NotDone leaves everything to the path-based deletion, which
// knows the read-only and in-use cases.
HandleDeletion DeleteThroughHandle(const wchar_t* path, const KeptFiles* kept) {
    const SetFileInformationFunction setInformation = SetFileInformation();
    if (setInformation == nullptr && kept == nullptr) return HandleDeletion::NotDone;
    base::UniqueHandle file(::CreateFileW(path, DELETE | FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return HandleDeletion::NotDone;
    FILE_STANDARD_INFO standard;
    const GetFileInformationFunction getInformation = GetFileInformation();
    const bool known = getInformation != nullptr &&
                       getInformation(file.Get(), FileStandardInfo, &standard, sizeof(standard));
    if (kept != nullptr && IsKeptFile(file.Get(), known ? &standard : nullptr, *kept)) return HandleDeletion::Kept;
    // A folder is never a listed file; the path-based deletion refuses it.
    if (setInformation == nullptr || !known || standard.Directory) return HandleDeletion::NotDone;
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return setInformation(file.Get(), FileDispositionInfo, &disposition, sizeof(disposition))
               ? HandleDeletion::Deleted
               : HandleDeletion::NotDone;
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
    if (kept != nullptr && kept->IsNamedBy(path)) return ListedFileResult::Kept;
    switch (DeleteThroughHandle(path, kept)) {
    case HandleDeletion::Deleted: return ListedFileResult::Deleted;
    case HandleDeletion::Kept: return ListedFileResult::Kept;
    case HandleDeletion::NotDone: break;
    }
    // A file that could not be opened may still be a kept one under another name.
    BY_HANDLE_FILE_INFORMATION info;
    if (kept != nullptr && ReadFileIdentity(path, &info) && kept->IsIdentity(info)) return ListedFileResult::Kept;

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
