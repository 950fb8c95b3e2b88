#include "uninstaller/app/files/FinalPath.h"

#include "base/Handle.h"

#include <string_view>
#include <vector>

namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";

bool StartsWith(const std::wstring& text, std::wstring_view head) {
    return text.size() >= head.size() &&
           ::CompareStringOrdinal(text.c_str(), static_cast<int>(head.size()), head.data(),
                                  static_cast<int>(head.size()), TRUE) == CSTR_EQUAL;
}

std::wstring SystemFinalPathOf(HANDLE handle) {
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

}  // namespace

std::wstring WithoutLongPathPrefix(const std::wstring& systemForm) {
    if (StartsWith(systemForm, kLongUncPrefix)) return L"\\\\" + systemForm.substr(kLongUncPrefix.size());
    if (StartsWith(systemForm, kLongPrefix)) return systemForm.substr(kLongPrefix.size());
    return systemForm;
}

std::wstring WithLongPathPrefix(const std::wstring& path) {
    if (StartsWith(path, kLongPrefix)) return path;
    if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\') return std::wstring(kLongUncPrefix) + path.substr(2);
    return std::wstring(kLongPrefix) + path;
}

std::wstring FinalPathOf(HANDLE handle) { return WithoutLongPathPrefix(SystemFinalPathOf(handle)); }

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

