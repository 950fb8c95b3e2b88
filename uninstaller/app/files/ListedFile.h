// Deletion of one file that an INI list names.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Files that no list deletes: the running program and its INI files, which go when the
// program hands over to its second stage. Known by their paths and, taken once, by their
// identity on disk, so another spelling of the same file (a short name, a hard link) is
// known too.
class KeptFiles {
public:
    explicit KeptFiles(const std::vector<std::wstring>& paths);
    bool IsNamedBy(const wchar_t* path) const;
    bool IsIdentity(const BY_HANDLE_FILE_INFORMATION& info) const;
    // False when no kept file has this size.
    bool MayHaveSize(ULONGLONG size) const;

private:
    std::vector<std::wstring> paths_;  // as ComparablePath gives them
    std::vector<BY_HANDLE_FILE_INFORMATION> identities_;
};

enum class ListedFileResult {
    Deleted,
    DeleteAtRestart,  // in use now: Windows deletes it at the next start
    Failed,
    Kept,             // one of the kept files
};

// What deleting a listed file asks of the system. Tests install answers of their own:
// Wine neither refuses a file by its ACL nor keeps a running program's image from being
// deleted. Each returns ERROR_SUCCESS or the call's error code.
struct ListedFileApi {
    DWORD (*deleteFile)(const wchar_t* path);
    // Opens the file for deletion and closes it again: ERROR_ACCESS_DENIED when its ACL
    // refuses us, ERROR_SHARING_VIOLATION when someone holds it open without letting it go.
    DWORD (*openForDelete)(const wchar_t* path);
    DWORD (*renameFile)(const wchar_t* from, const wchar_t* to);
    DWORD (*deleteAtRestart)(const wchar_t* path);
};
// Null: the system's calls.
void SetListedFileApi(const ListedFileApi* api);

// Deletes the file unless it is one of `kept` (may be null). A read-only file is made
// writable first. Only a file that is in use now (held open by someone who does not let
// it go, or a running program's image) is handed to Windows for deletion at the next
// start; where it can be renamed it is first given a unique name in its own folder, and
// `scheduledAs` (may be null) receives that name, so that a file of the same name put
// there before the restart stays. A file that we may not delete fails. `error` holds the
// code of the failed attempt.
ListedFileResult DeleteListedFile(const wchar_t* path, const KeptFiles* kept, DWORD* error,
                                  std::wstring* scheduledAs = nullptr);
