// Deletion of one file that an INI list names, through a verified handle (VerifiedPath.h).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class VerifiedPath;

// Files that no list deletes: the running program and its INI files, which go when the
// program hands over to its second stage. Known by their paths and, taken once, by their
// identity on disk, so another spelling of the same file (a short name, a hard link) is
// known too.
class KeptFiles {
public:
    explicit KeptFiles(const std::vector<std::wstring>& paths);
    bool IsNamedBy(const wchar_t* path) const;
    // The opened file is one of them, under any name.
    bool Holds(const VerifiedPath& file) const;

private:
    std::vector<std::wstring> paths_;  // as ComparablePath gives them
    std::vector<BY_HANDLE_FILE_INFORMATION> identities_;
    bool hasOtherNames_ = false;  // hard links
};

enum class ListedFileResult {
    Deleted,
    DeleteAtRestart,  // in use now: Windows deletes it at the next start
    Failed,
    Kept,             // one of the kept files
};

// Deletes the file unless it is one of `kept` (may be null). A read-only file is made
// writable first. Only a file that is in use now (held open by someone who does not let
// it go, or a running program's image) is handed to Windows for deletion at the next
// start; where it can be renamed it is first given a unique name in its own folder, and
// `otherPath` (may be null) receives that name, so that a file of the same name put
// there before the restart stays. A file that we may not delete fails, and so does one
// that the system reaches through a link (PATH_NOT_VERIFIED): `otherPath` then receives
// where it went. `error` holds the code of the failed attempt.
ListedFileResult DeleteListedFile(const wchar_t* path, const KeptFiles* kept, DWORD* error,
                                  std::wstring* otherPath = nullptr);
