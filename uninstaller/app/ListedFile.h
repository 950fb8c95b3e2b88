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
    DeleteAtRestart,  // in use or denied now: Windows deletes it at the next start
    Failed,
    Kept,             // one of the kept files
};

// Deletes the file unless it is one of `kept` (may be null). A read-only file is made
// writable first. A file that is in use or denied now (a running program, say) is handed
// to Windows for deletion at the next start; `error` then holds the code of the failed
// attempt, as it does on failure.
ListedFileResult DeleteListedFile(const wchar_t* path, const KeptFiles* kept, DWORD* error);
