#include "uninstaller/app/files/FinalPath.h"

#include "base/Handle.h"

#include <vector>

std::wstring FinalPathOf(HANDLE handle) {
    std::vector<wchar_t> path(MAX_PATH);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return {};
        if (length < path.size()) return std::wstring(path.data(), length);
        // Too small: the length asked for counts the terminator.
        path.assign(length + 1, 0);
    }
    return {};
}

std::wstring FinalPathOfExisting(const wchar_t* path) {
    if (path == nullptr || *path == 0) return {};
    base::UniqueHandle file(::CreateFileW(path, FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file ? FinalPathOf(file.Get()) : std::wstring();
}

bool IsFinalPathInside(const std::wstring& path, const std::wstring& folder) {
    if (folder.empty() || path.size() <= folder.size() + 1) return false;
    size_t length = folder.size();
    if (folder.back() == L'\\') --length;
    return path[length] == L'\\' &&
           ::CompareStringOrdinal(path.c_str(), static_cast<int>(length), folder.c_str(), static_cast<int>(length),
                                  TRUE) == CSTR_EQUAL;
}
