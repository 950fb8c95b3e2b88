#include "uninstaller/app/RegistryListValue.h"

#include <cwchar>
#include <string_view>
#include <vector>

namespace {

bool Equal(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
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

// How a list value's path is read below its root.
enum class HiveKind {
    Hive,         // HLM, HCU, HCC: a hive
    User,         // HU: the first component names a user's hive
    UserClasses,  // HU with a "<sid>_Classes" hive: a user's classes
    Classes,      // HCR
};

HiveKind ReadAs(const wchar_t* prefix, const std::vector<std::wstring_view>& parts) {
    const HKEY root = RegistryRootForPrefix(prefix);
    if (root == HKEY_CLASSES_ROOT) return HiveKind::Classes;
    if (root != HKEY_USERS) return HiveKind::Hive;
    constexpr std::wstring_view kClassesSuffix = L"_Classes";
    if (!parts.empty() && parts[0].size() > kClassesSuffix.size() &&
        Equal(parts[0].substr(parts[0].size() - kClassesSuffix.size()), kClassesSuffix))
        return HiveKind::UserClasses;
    return HiveKind::User;
}

bool StartsWith(std::wstring_view text, std::wstring_view head) {
    return text.size() >= head.size() && Equal(text.substr(0, head.size()), head);
}

// The shared keys below Software (or Software\Wow6432Node), and below a control set.
constexpr const wchar_t* kSharedSoftwareKeys[] = {
    L"Microsoft\\Windows\\CurrentVersion\\Run",
    L"Microsoft\\Windows\\CurrentVersion\\RunOnce",
    L"Microsoft\\Windows\\CurrentVersion\\RunOnceEx",
    L"Microsoft\\Windows\\CurrentVersion\\RunServices",
    L"Microsoft\\Windows\\CurrentVersion\\RunServicesOnce",
    L"Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run",
    L"Microsoft\\Windows\\CurrentVersion\\Uninstall",
};
constexpr const wchar_t* kSharedSystemKeys[] = {
    L"Control\\Session Manager\\Environment",
};

// The components from `at` on, joined, are one of `keys`.
template <size_t N>
bool EndsWithOneOf(const std::vector<std::wstring_view>& parts, size_t at, const wchar_t* const (&keys)[N]) {
    std::wstring rest;
    for (size_t i = at; i < parts.size(); ++i) {
        if (!rest.empty()) rest += L'\\';
        rest.append(parts[i]);
    }
    for (const wchar_t* key : keys) {
        if (Equal(rest, key)) return true;
    }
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
    const std::vector<std::wstring_view> parts = Components(keyPath ? keyPath : L"");
    switch (ReadAs(prefix, parts)) {
    case HiveKind::Classes: return IsProtectedClassesKey(parts, 0);
    case HiveKind::UserClasses: return IsProtectedClassesKey(parts, 1);
    case HiveKind::User: return parts.size() <= 1 || IsProtectedHiveKey(parts, 1);
    case HiveKind::Hive: break;
    }
    return IsProtectedHiveKey(parts, 0);
}

bool IsSharedValueKey(const wchar_t* prefix, const wchar_t* keyPath) {
    const std::vector<std::wstring_view> parts = Components(keyPath ? keyPath : L"");
    size_t at = 0;
    switch (ReadAs(prefix, parts)) {
    case HiveKind::Classes: return parts.empty();
    case HiveKind::UserClasses: return parts.size() <= 1;
    case HiveKind::User: at = 1; break;
    case HiveKind::Hive: break;
    }
    if (parts.size() <= at + 1) return true;
    size_t next = at;
    if (Equal(parts[next], L"Software")) {
        ++next;
        if (next < parts.size() && Equal(parts[next], L"Wow6432Node")) ++next;
        return EndsWithOneOf(parts, next, kSharedSoftwareKeys);
    }
    // Any control set: CurrentControlSet is a link to one of them.
    if (Equal(parts[next], L"System") && next + 1 < parts.size() &&
        (Equal(parts[next + 1], L"CurrentControlSet") || StartsWith(parts[next + 1], L"ControlSet")))
        return EndsWithOneOf(parts, next + 2, kSharedSystemKeys);
    return false;
}

const wchar_t* RegistryListValueProblem(const RegistryListValue& value) {
    if (value.root == nullptr || value.path.empty()) return nullptr;
    if (value.path[0] == L'@') {
        const bool controlPanel = _wcsnicmp(value.path.c_str(), L"@CPL", 4) == 0 && value.path.size() > 5;
        return controlPanel && wcschr(value.path.c_str() + 5, L'\\') ? L"a class identifier with a backslash"
                                                                      : nullptr;
    }
    std::wstring subtree;
    if (SplitSubtreeMarker(value.path.c_str(), &subtree))
        return IsProtectedRegistryKey(value.prefix.c_str(), subtree.c_str()) ? L"the subtree of a protected key"
                                                                            : nullptr;
    return IsSharedValueKey(value.prefix.c_str(), value.path.c_str()) ? L"a key that holds other programs' values"
                                                                    : nullptr;
}
