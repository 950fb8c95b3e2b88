#include "uninstaller/app/registry/RegistryListValue.h"

#include "uninstaller/app/registry/SystemRegistryKeys.h"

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
// inside them. A product's class identifier, or a ProgID or extension that is not the
// system's.
bool IsProductClassesKey(const std::vector<std::wstring_view>& parts, size_t at) {
    if (at >= parts.size()) return false;
    if (Equal(parts[at], L"Wow6432Node")) return IsProductClassesKey(parts, at + 1);
    if (IsClassIdContainer(parts[at])) return at + 1 < parts.size() && IsClassIdText(parts[at + 1]);
    return !IsSystemClassName(parts[at]);
}

// The components from `from` to `to`, joined.
std::wstring Joined(const std::vector<std::wstring_view>& parts, size_t from, size_t to) {
    std::wstring joined;
    for (size_t i = from; i < to; ++i) {
        if (!joined.empty()) joined += L'\\';
        joined.append(parts[i]);
    }
    return joined;
}

// Inside Software\Microsoft only a product's own subkey of a few keys: its Uninstall and
// App Paths entries, its control-panel name-space entry.
bool IsProductKeyBelowMicrosoft(const std::vector<std::wstring_view>& parts, size_t at) {
    for (size_t product = at + 1; product < parts.size(); ++product) {
        bool needsClassId = false;
        if (IsProductContainerBelowMicrosoft(Joined(parts, at, product), &needsClassId))
            return !needsClassId || IsClassIdText(parts[product]);
    }
    return false;
}

// A path inside a hive (HKLM, a user's hive, the current configuration). Outside Software
// everything is the system's (System, Control Panel, Environment, the hardware).
bool IsProductHiveKey(const std::vector<std::wstring_view>& parts, size_t at) {
    if (parts.size() < at + 2 || !Equal(parts[at], L"Software")) return false;
    size_t next = at + 1;
    if (Equal(parts[next], L"Wow6432Node") && ++next == parts.size()) return false;
    if (Equal(parts[next], L"Classes")) return IsProductClassesKey(parts, next + 1);
    if (Equal(parts[next], L"Microsoft")) return IsProductKeyBelowMicrosoft(parts, next + 1);
    // Policies\<vendor>\<product>: the vendor's key holds all its products' policies.
    if (IsTwoLevelSoftwareKey(parts[next]))
        return parts.size() >= next + 3 && !Equal(parts[next + 1], L"Microsoft");
    return !IsSharedSoftwareKey(parts[next]);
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

bool IsProductRegistryKey(const wchar_t* prefix, const wchar_t* keyPath) {
    const std::vector<std::wstring_view> parts = Components(keyPath ? keyPath : L"");
    switch (ReadAs(prefix, parts)) {
    case HiveKind::Classes: return IsProductClassesKey(parts, 0);
    case HiveKind::UserClasses: return IsProductClassesKey(parts, 1);
    case HiveKind::User: return IsProductHiveKey(parts, 1);
    case HiveKind::Hive: break;
    }
    return IsProductHiveKey(parts, 0);
}

const wchar_t* RegistryListValueProblem(const RegistryListValue& value) {
    if (value.root == nullptr || value.path.empty()) return nullptr;
    if (value.path[0] == L'@') {
        const bool controlPanel = _wcsnicmp(value.path.c_str(), L"@CPL", 4) == 0 && value.path.size() > 5;
        return controlPanel && !IsClassIdText(value.path.c_str() + 5) ? L"not a class identifier" : nullptr;
    }
    std::wstring subtree;
    if (SplitSubtreeMarker(value.path.c_str(), &subtree))
        return IsProductRegistryKey(value.prefix.c_str(), subtree.c_str()) ? nullptr
                                                                           : L"the subtree of a protected key";
    // A plain key goes with its values: one that is not the product's holds everyone's.
    return IsProductRegistryKey(value.prefix.c_str(), value.path.c_str()) ? nullptr
                                                                          : L"a key that holds other programs' values";
}

const wchar_t* SharedKeyProblem(std::wstring_view company, std::wstring_view product) {
    if (company.empty() || product.empty()) return nullptr;
    if (company.find(L'\\') != std::wstring_view::npos || product.find(L'\\') != std::wstring_view::npos)
        return L"a company or product name with a backslash";
    const std::wstring companyKey = L"Software\\" + std::wstring(company);
    const std::wstring productKey = companyKey + L"\\" + std::wstring(product);
    if (!IsProductRegistryKey(L"HLM", companyKey.c_str()) || !IsProductRegistryKey(L"HLM", productKey.c_str()))
        return L"a company key that is not a vendor's";
    return nullptr;
}
