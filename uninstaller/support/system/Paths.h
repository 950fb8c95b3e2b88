// Folder and path functions. Paths live in buffers of MAX_PATH (260) characters.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// The running program's folder, without a trailing backslash. 1, or 0 when the
// module path cannot be read.
int GetModuleFolder(wchar_t* folder, size_t capacity);

// The folder of a path: the text before its last backslash; empty when it has none.
std::wstring PathFolder(const wchar_t* path);

// Joins `name` to `folder` with exactly one backslash between them. Returns the new
// length, or -1 (folder unchanged) when both lengths together exceed capacity - 2.
int AppendPath(wchar_t* folder, size_t capacity, const wchar_t* name);

// TMP or TEMP when shorter than maxLength, else the Windows folder; 1 or 0.
int GetTempFolder(size_t maxLength, wchar_t* folder);

// The shared Windows folder (per-user folders on a terminal server aside). Returns its
// length, or 0 when there is no buffer or the folder does not fit.
UINT GetSystemWindowsFolder(wchar_t* folder, size_t capacity);

// The root of the drive that holds Windows, such as "C:\"; 1 or 0.
int GetWindowsDriveRoot(wchar_t* root, size_t capacity);

// Length of the root part of a path: 2 for "D:", the length of "\\server\share" for a
// network path, 0 when the path has neither.
size_t PathRootLength(const wchar_t* path);

// Creates every level of a folder path below its root; existing levels are fine.
// On failure `error` (may be null) receives the Win32 error code and the levels
// created so far stay.
int CreateDirectoryChain(const wchar_t* path, DWORD* error);

// 1 when the path names an existing file: not a folder, and no wildcard pattern.
int FileExists(const wchar_t* path);
