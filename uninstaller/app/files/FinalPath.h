// Where a file or folder really is: the path the system resolves for an open handle,
// through junctions, symbolic links, SUBST drives, short names and other spellings. Two
// paths that reach the same place have the same final path, whatever their text.
#pragma once

#include <windows.h>

#include <string>

// The final path of an open handle ("\\?\C:\..."); empty when it cannot be had.
std::wstring FinalPathOf(HANDLE handle);

// The final path of an existing file or folder; empty when it cannot be opened.
std::wstring FinalPathOfExisting(const wchar_t* path);

// `path` lies below `folder`, both final paths, compared as Windows compares names.
bool IsFinalPathInside(const std::wstring& path, const std::wstring& folder);
