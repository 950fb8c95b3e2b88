// Where a file or folder really is: the path the system resolves for an open handle,
// through junctions, symbolic links, SUBST drives, short names and other spellings. Two
// paths that reach the same place on a local volume have the same final path, whatever
// their text. Final paths are given as programs name them: "C:\..." or
// "\\server\share\...".
#pragma once

#include <windows.h>

#include <string>

// The final path of an open handle; empty when it cannot be had.
std::wstring FinalPathOf(HANDLE handle);

// What GetFinalPathNameByHandleW gives ("\\?\C:\...", "\\?\UNC\server\share\...") as
// programs name it, and back.
std::wstring WithoutLongPathPrefix(const std::wstring& systemForm);
std::wstring WithLongPathPrefix(const std::wstring& path);

// The final path of an existing file or folder; empty when it cannot be opened.
std::wstring FinalPathOfExisting(const wchar_t* path);

// `path` lies below `folder`, both full paths in one form (final paths, say), compared
// as Windows compares names.
bool IsFinalPathInside(const std::wstring& path, const std::wstring& folder);
