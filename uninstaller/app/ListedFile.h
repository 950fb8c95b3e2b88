// Deletion of one file that an INI list names.
#pragma once

#include <windows.h>

enum class ListedFileResult {
    Deleted,
    DeleteAtRestart,  // in use or denied now: Windows deletes it at the next start
    Failed,
};

// Deletes the file. A read-only file is made writable first. A file that is in use or
// denied now (a running program, say) is handed to Windows for deletion at the next
// start; `error` then holds the code of the failed attempt, as it does on failure.
ListedFileResult DeleteListedFile(const wchar_t* path, DWORD* error);
