#include "uninstaller/support/system/Paths.h"

#include "base/Text.h"
#include "uninstaller/support/system/SystemFunction.h"

#include <climits>
#include <cwchar>
#include <string>

namespace {

UINT ToUint(size_t capacity) { return capacity > UINT_MAX ? UINT_MAX : static_cast<UINT>(capacity); }

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

}  // namespace

int GetModuleFolder(wchar_t* folder, size_t capacity) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 0;
    for (DWORD i = length - 1; i >= 1; --i) {
        if (path[i] == L'\\') {
            path[i] = 0;
            break;
        }
    }
    return base::CopyText(folder, capacity, path) ? 1 : 0;
}

std::wstring PathFolder(const wchar_t* path) {
    const wchar_t* slash = path ? wcsrchr(path, L'\\') : nullptr;
    return slash ? std::wstring(path, slash) : std::wstring();
}

int AppendPath(wchar_t* folder, size_t capacity, const wchar_t* name) {
    if (folder == nullptr || name == nullptr || capacity < 2) return -1;
    const size_t folderLength = wcslen(folder);
    const size_t nameLength = wcslen(name);
    if (folderLength + nameLength > capacity - 2) return -1;
    size_t length = folderLength;
    if (folderLength > 0) {
        if (folder[length - 1] != L'\\') folder[length++] = L'\\';
        if (name[0] == L'\\') ++name;
    }
    while (*name) folder[length++] = *name++;
    folder[length] = 0;
    return static_cast<int>(length);
}

int GetTempFolder(size_t maxLength, wchar_t* folder) {
    if (folder == nullptr) return 0;
    wchar_t value[MAX_PATH] = {};
    DWORD length = ::GetEnvironmentVariableW(L"TMP", value, MAX_PATH);
    if (length == 0) length = ::GetEnvironmentVariableW(L"TEMP", value, MAX_PATH);
    if (length > 0 && length < MAX_PATH && length < maxLength) {
        wmemcpy(folder, value, length + 1);
        return 1;
    }
    wchar_t windows[MAX_PATH] = {};
    length = ::GetWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || length >= maxLength) return 0;
    wmemcpy(folder, windows, length + 1);
    return 1;
}

UINT GetSystemWindowsFolder(wchar_t* folder, size_t capacity) {
    if (folder == nullptr || capacity == 0) return 0;
    using Function = UINT(WINAPI*)(wchar_t*, UINT);
    const auto function =
        FindSystemFunction<Function>(::GetModuleHandleW(L"kernel32.dll"), "GetSystemWindowsDirectoryW");
    const UINT size = ToUint(capacity);
    const UINT length = function ? function(folder, size) : ::GetWindowsDirectoryW(folder, size);
    // A result not below the capacity is the size the folder would need: nothing was written.
    if (length == 0 || length >= size) {
        folder[0] = 0;
        return 0;
    }
    return length;
}

int GetWindowsDriveRoot(wchar_t* root, size_t capacity) {
    wchar_t windows[MAX_PATH] = {};
    if (!GetSystemWindowsFolder(windows, MAX_PATH)) return 0;
    if (wchar_t* slash = wcschr(windows, L'\\')) slash[1] = 0;
    return base::CopyText(root, capacity, windows) ? 1 : 0;
}

size_t PathRootLength(const wchar_t* path) {
    if (path == nullptr) return 0;
    // A network path's root is the share, \\server\share, not its first component alone: the
    // share cannot be created and is never to be hidden, like a drive.
    if (IsAsciiLetter(path[0]) && path[1] == L':') return 2;
    if (path[0] == L'\\' && path[1] == L'\\') {
        const wchar_t* p = path + 2;
        while (*p && *p != L'\\') ++p;  // server
        if (*p) {
            ++p;
            while (*p && *p != L'\\') ++p;  // share
        }
        return static_cast<size_t>(p - path);
    }
    return 0;
}

int CreateDirectoryChain(const wchar_t* path, DWORD* error) {
    if (error) *error = 0;
    if (path == nullptr) return 1;
    // The root (a drive or a network share) already exists and cannot be created. A path
    // without one takes its first part as the root, as a drive letter would be.
    const size_t rootLength = PathRootLength(path);
    std::wstring built(path, rootLength);
    const wchar_t* p = path + rootLength;
    bool haveRoot = rootLength > 0;
    while (*p) {
        while (*p == L'\\') ++p;
        const wchar_t* end = p;
        while (*end && *end != L'\\') ++end;
        if (end == p) break;
        if (haveRoot) built += L'\\';
        built.append(p, end);
        p = end;
        if (!haveRoot) {
            haveRoot = true;
            continue;
        }
        if (built.size() >= MAX_PATH) {
            if (error) *error = ERROR_FILENAME_EXCED_RANGE;
            return 0;
        }
        if (!::CreateDirectoryW(built.c_str(), nullptr)) {
            // An existing level is fine only when it is a folder; a file in the way is not.
            const DWORD code = ::GetLastError();
            const DWORD attributes = ::GetFileAttributesW(built.c_str());
            if (code != ERROR_ALREADY_EXISTS || attributes == INVALID_FILE_ATTRIBUTES ||
                !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                if (error) *error = code;
                return 0;
            }
        }
    }
    return 1;
}

int FileExists(const wchar_t* path) {
    if (path == nullptr || *path == 0) return 0;
    // A search would match a pattern against any file in the folder, and would find a folder of
    // that name as well: only a file of exactly that name counts.
    const wchar_t* name = wcsncmp(path, L"\\\\?\\", 4) == 0 ? path + 4 : path;
    if (wcspbrk(name, L"*?")) return 0;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(path, &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    ::FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
}
