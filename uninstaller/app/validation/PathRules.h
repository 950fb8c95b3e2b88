// What a path named by an INI list must look like before the uninstaller deletes
// anything by it, and how two paths are compared. A list is written by someone else:
// a relative path would be taken from whatever the current folder is, a wildcard or a
// ".." could reach beyond the product, and a cut value could name another file.
#pragma once

#include <windows.h>

#include <string>

enum class PathProblem {
    None,
    NotAbsolute,  // neither "X:\..." nor "\\server\share\..."
    Wildcard,     // "*" or "?"
    DotsOnly,     // a component of dots alone, such as ".."
    BadName,      // a stream or device form: ":" after the drive, "\\?\", "\\.\"
};

// Checks one listed path. "/" counts as a separator, as the file functions take it.
PathProblem CheckListedPath(const wchar_t* path);

// A short English word for the log.
const wchar_t* PathProblemText(PathProblem problem);

// A drive or share root: "C:", "C:\", "\\server\share", "\\server\share\".
bool IsRootPath(const wchar_t* path);

// Two paths name the same place as Windows compares names: full paths (dots, trailing
// dots and blanks resolved as the file functions resolve them), ordinal and without
// regard to case. One trailing separator does not count.
bool IsSamePath(const wchar_t* a, const wchar_t* b);

// IsSamePath in two halves, for one path compared with many: the form a path is compared
// in (the full path without a trailing separator; empty for an empty path), and the
// comparison of two such forms.
std::wstring ComparablePath(const wchar_t* path);
bool IsSameComparablePath(const std::wstring& a, const std::wstring& b);

// IsSamePath, or both exist and are the same file (a short name, a second spelling).
bool IsSameFile(const wchar_t* a, const wchar_t* b);

// The volume and file index of an existing file or folder; false when it cannot be opened.
bool ReadFileIdentity(const wchar_t* path, BY_HANDLE_FILE_INFORMATION* info);
bool IsSameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b);

// The running program's full path; empty when it does not fit in MAX_PATH.
std::wstring ProgramFilePath();

// The last component of a path: what follows its last separator, or the whole path.
const wchar_t* FileNamePart(const wchar_t* path);
