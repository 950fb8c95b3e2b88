#include "uninstaller/app/ListedFile.h"

ListedFileResult DeleteListedFile(const wchar_t* path, DWORD* error) {
    DWORD code = ERROR_SUCCESS;
    if (::DeleteFileW(path)) {
        if (error) *error = code;
        return ListedFileResult::Deleted;
    }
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
