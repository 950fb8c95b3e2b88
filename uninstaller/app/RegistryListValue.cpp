#include "uninstaller/app/RegistryListValue.h"

#include <cwchar>
#include <string_view>
#include <vector>

namespace {

bool Equal(std::wstring_view a, const wchar_t* b) {
    const size_t length = wcslen(b);
    return a.size() == length &&
           ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b, static_cast<int>(length), TRUE) ==
               CSTR_EQUAL;
}

std::vector<std::wstring_view> Components(const wchar_t* path) {
    std::vector<std::wstring_view> parts;
    std::wstring_view rest(path);
    while (!rest.empty()) {
        const size_t end = rest.find(L'\\');
        const std::wstring_view part = rest.substr(0, end);
        if (!part.empty()) parts.push_back(part);
        if (end == std::wstring_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return parts;
}

// The classes as seen under HCR or below Software\Classes: `at` is the first component
// inside them.
bool IsProtectedClassesKey(const std::vector<std::wstring_view>& parts, size_t at) {
    const size_t count = parts.size() - at;
    if (count == 0) return true;
    if (Equal(parts[at], L"CLSID")) return count == 1;
    if (Equal(parts[at], L"Wow6432Node")) return count == 1 || (count == 2 && Equal(parts[at + 1], L"CLSID"));
    return false;
}

// A path inside a hive (HKLM, a user's hive, the current configuration).
bool IsProtectedHiveKey(const std::vector<std::wstring_view>& parts, size_t at) {
    const size_t count = parts.size() - at;
    if (count <= 1) return true;
    if (Equal(parts[at], L"System")) return true;
    if (!Equal(parts[at], L"Software")) return false;
    size_t next = at + 1;
    if (Equal(parts[next], L"Wow6432Node")) {
        if (count == 2) return true;
        ++next;
    }
    if (Equal(parts[next], L"Microsoft")) return true;
    if (Equal(parts[next], L"Classes")) return IsProtectedClassesKey(parts, next + 1);
    return false;
}

}  // namespace

HKEY RegistryRootForPrefix(const wchar_t* prefix) {
    if (prefix == nullptr) return nullptr;
    if (wcscmp(prefix, L"HLM") == 0) return HKEY_LOCAL_MACHINE;
    if (wcscmp(prefix, L"HCU") == 0) return HKEY_CURRENT_USER;
    if (wcscmp(prefix, L"HCR") == 0) return HKEY_CLASSES_ROOT;
    if (wcscmp(prefix, L"HU") == 0) return HKEY_USERS;
    if (wcscmp(prefix, L"HCC") == 0) return HKEY_CURRENT_CONFIG;
    return nullptr;
}

bool ParseRegistryListValue(const wchar_t* value, RegistryListValue* parsed) {
    if (value == nullptr || parsed == nullptr) return false;
    const std::wstring_view text(value);
    const size_t first = text.find(L';');
    if (first == std::wstring_view::npos || first == 0) return false;
    std::wstring_view path = text.substr(first + 1);
    path = path.substr(0, path.find(L';'));
    if (path.empty()) return false;
    parsed->prefix.assign(text.substr(0, first));
    parsed->path.assign(path);
    parsed->root = RegistryRootForPrefix(parsed->prefix.c_str());
    return true;
}

bool SplitSubtreeMarker(const wchar_t* path, std::wstring* key) {
    const wchar_t* marker = path ? wcsstr(path, L"*.*") : nullptr;
    if (marker == nullptr) return false;
    std::wstring before(path, static_cast<size_t>(marker - path));
    if (!before.empty() && before.back() == L'\\') before.pop_back();
    if (key) *key = std::move(before);
    return true;
}

bool IsProtectedRegistryKey(const wchar_t* prefix, const wchar_t* keyPath) {
    const HKEY root = RegistryRootForPrefix(prefix);
    const std::vector<std::wstring_view> parts = Components(keyPath ? keyPath : L"");
    if (root == HKEY_CLASSES_ROOT) return IsProtectedClassesKey(parts, 0);
    if (root == HKEY_USERS) return parts.size() <= 1 || IsProtectedHiveKey(parts, 1);
    return IsProtectedHiveKey(parts, 0);
}
