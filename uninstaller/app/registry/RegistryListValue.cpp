#include "uninstaller/app/registry/RegistryListValue.h"

#include "uninstaller/app/registry/SystemRegistrations.h"
#include "uninstaller/app/registry/SystemRegistryKeys.h"

#include <cwchar>
#include <string_view>
#include <vector>

namespace {

using Parts = std::vector<std::wstring_view>;

Parts Components(const wchar_t* path) {
    Parts parts;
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

bool EndsWith(std::wstring_view text, std::wstring_view tail) {
    return text.size() >= tail.size() && IsSameName(text.substr(text.size() - tail.size()), tail);
}

// The components from `from` to `to`, joined.
std::wstring Joined(const Parts& parts, size_t from, size_t to) {
    std::wstring joined;
    for (size_t i = from; i < to; ++i) {
        if (!joined.empty()) joined += L'\\';
        joined.append(parts[i]);
    }
    return joined;
}

// What a key's place and names say of it, and what of the product's entry the registry
// still has to tell from Windows' own: the class, type library or program it belongs to,
// or a handler's entry whose value names its class. The views point into the path.
struct KeyReading {
    bool product = false;
    ClassIdKind classKind = ClassIdKind::Class;
    std::wstring_view classId;
    std::wstring_view program;
    size_t valueKeyEnd = 0;  // the components of the entry whose default value names its class; 0: none

    bool Program(std::wstring_view name) {
        program = name;
        return !IsSystemProgramName(name);
    }
    bool ClassId(ClassIdKind kind, std::wstring_view id) {
        classKind = kind;
        classId = id;
        return IsClassIdText(id);
    }
    bool ValueNamesClass(size_t end) {
        valueKeyEnd = end;
        return true;
    }
};

ClassIdKind ClassIdKindOf(std::wstring_view container) {
    if (IsSameName(container, L"AppID")) return ClassIdKind::AppId;
    if (IsSameName(container, L"TypeLib")) return ClassIdKind::TypeLib;
    if (IsSameName(container, L"Interface")) return ClassIdKind::Interface;
    return ClassIdKind::Class;
}

// Below one of Windows' shell objects, which every program adds to: a product's own verb
// ("shell\<verb>") or handler ("shellex\<list>\<name>"), never the list or Windows' own.
bool ReadShellObjectEntry(const Parts& parts, size_t at, KeyReading* reading) {
    if (at + 1 >= parts.size()) return false;
    if (IsSameName(parts[at], L"shell")) return !IsSystemVerb(parts[at + 1]);
    if (!IsSameName(parts[at], L"shellex") || !IsHandlerListName(parts[at + 1]) || at + 2 >= parts.size()) return false;
    const std::wstring_view handler = parts[at + 2];
    if (IsSystemHandlerName(handler)) return false;
    // A handler's entry is named after its class, or names it by its default value.
    if (IsClassIdText(handler)) reading->ClassId(ClassIdKind::Class, handler);
    return reading->ValueNamesClass(at + 3);
}

// The classes as seen under HCR or below Software\Classes: `at` is the first component
// inside them. A product's class identifier or program entry, its verb or handler on
// one of Windows' shell objects, or a ProgID or extension that is not the system's. A
// per-product container itself is every program's.
bool ReadClassesKey(const Parts& parts, size_t at, KeyReading* reading) {
    if (at >= parts.size()) return false;
    if (IsSameName(parts[at], L"Wow6432Node")) return ReadClassesKey(parts, at + 1, reading);
    const std::wstring_view name = parts[at];
    const bool hasEntry = at + 1 < parts.size();
    if (IsClassIdContainer(name)) {
        if (!hasEntry) return false;
        const std::wstring_view entry = parts[at + 1];
        // AppID\<program>.exe maps a COM server's program to its AppID: the program's own.
        if (IsSameName(name, L"AppID") && EndsWith(entry, L".exe")) return reading->Program(entry);
        return reading->ClassId(ClassIdKindOf(name), entry);
    }
    if (IsSameName(name, L"Applications")) return hasEntry && reading->Program(parts[at + 1]);
    if (const size_t object = ShellObjectLength(parts, at)) return ReadShellObjectEntry(parts, at + object, reading);
    return !IsSystemClassName(name);
}

// Inside Software\Microsoft only a product's own entry of a few keys that hold one
// product each: its Uninstall and App Paths entries, its name-space, AutoPlay and
// overlay entries.
bool ReadMicrosoftKey(const Parts& parts, size_t at, KeyReading* reading) {
    for (size_t entry = at + 1; entry < parts.size(); ++entry) {
        ContainerEntry kind = ContainerEntry::Name;
        if (!FindProductContainerBelowMicrosoft(Joined(parts, at, entry), &kind)) continue;
        const std::wstring_view name = parts[entry];
        switch (kind) {
        case ContainerEntry::Name: return true;
        case ContainerEntry::Program: return reading->Program(name);
        case ContainerEntry::ClassId: return reading->ClassId(ClassIdKind::Class, name);
        case ContainerEntry::AutoplayHandler: return !IsSystemAutoplayHandler(name);
        case ContainerEntry::OverlayIdentifier:
            return !IsSystemOverlayIdentifier(name) && reading->ValueNamesClass(entry + 1);
        }
    }
    return false;
}

// System\CurrentControlSet\Services\EventLog\Application\<source>: a program's own
// source in the Application log, the one place outside Software that holds a key per
// program (the log itself and Windows' sources are not).
bool ReadEventSource(const Parts& parts, size_t at) {
    constexpr std::wstring_view kLog[] = {L"System", L"CurrentControlSet", L"Services", L"EventLog", L"Application"};
    constexpr size_t kSource = sizeof(kLog) / sizeof(kLog[0]);
    if (parts.size() <= at + kSource) return false;
    for (size_t i = 0; i < kSource; ++i) {
        if (!IsSameName(parts[at + i], kLog[i])) return false;
    }
    return !IsSystemEventSource(parts[at + kSource]);
}

// A path inside a hive (HKLM, a user's hive, the current configuration). Outside Software
// everything is the system's (System, Control Panel, Environment, the hardware) but a
// program's event source in the machine's hive.
bool ReadHiveKey(const Parts& parts, size_t at, bool machine, KeyReading* reading) {
    if (parts.size() > at && IsSameName(parts[at], L"System")) return machine && ReadEventSource(parts, at);
    if (parts.size() < at + 2 || !IsSameName(parts[at], L"Software")) return false;
    size_t next = at + 1;
    if (IsSameName(parts[next], L"Wow6432Node") && ++next == parts.size()) return false;
    const std::wstring_view name = parts[next];
    if (IsSameName(name, L"Classes")) return ReadClassesKey(parts, next + 1, reading);
    if (IsSameName(name, L"Microsoft")) return ReadMicrosoftKey(parts, next + 1, reading);
    // Every program's keys for its low-integrity side, laid out as Software is: a vendor's
    // own at AppDataLow\Software\<vendor>.
    if (IsSameName(name, L"AppDataLow"))
        return next + 1 < parts.size() && IsSameName(parts[next + 1], L"Software") &&
               ReadHiveKey(parts, next + 1, false, reading);
    // Policies\<vendor>\<product>: the vendor's key holds all its products' policies.
    if (IsTwoLevelSoftwareKey(name)) return parts.size() >= next + 3 && !IsSameName(parts[next + 1], L"Microsoft");
    return !IsSharedSoftwareKey(name);
}

// How a list value's path is read below its root.
enum class HiveKind {
    Hive,         // HLM, HCU, HCC: a hive
    User,         // HU: the first component names a user's hive
    UserClasses,  // HU with a "<sid>_Classes" hive: a user's classes
    Classes,      // HCR
};

HiveKind ReadAs(const wchar_t* prefix, const Parts& parts) {
    const HKEY root = RegistryRootForPrefix(prefix);
    if (root == HKEY_CLASSES_ROOT) return HiveKind::Classes;
    if (root != HKEY_USERS) return HiveKind::Hive;
    constexpr std::wstring_view kClassesSuffix = L"_Classes";
    if (!parts.empty() && parts[0].size() > kClassesSuffix.size() && EndsWith(parts[0], kClassesSuffix))
        return HiveKind::UserClasses;
    return HiveKind::User;
}

KeyReading ReadKey(const wchar_t* prefix, const Parts& parts) {
    KeyReading reading;
    switch (ReadAs(prefix, parts)) {
    case HiveKind::Classes: reading.product = ReadClassesKey(parts, 0, &reading); break;
    case HiveKind::UserClasses: reading.product = ReadClassesKey(parts, 1, &reading); break;
    case HiveKind::User: reading.product = ReadHiveKey(parts, 1, false, &reading); break;
    case HiveKind::Hive:
        reading.product = ReadHiveKey(parts, 0, RegistryRootForPrefix(prefix) == HKEY_LOCAL_MACHINE, &reading);
        break;
    }
    return reading;
}

// A product-shaped entry that Windows registered: its class, type library or program
// lies in the Windows folder.
constexpr wchar_t kWindowsOwn[] = L"a class or program of Windows";

bool IsWindowsRegistration(const RegistryListValue& value, const Parts& parts, const KeyReading& reading) {
    if (!reading.program.empty() && IsWindowsProgramFile(reading.program)) return true;
    if (!reading.classId.empty() && IsWindowsClassId(reading.classKind, reading.classId)) return true;
    if (reading.valueKeyEnd == 0) return false;
    // HKEY_CLASSES_ROOT's entry is read from the machine's classes: the user's part, which
    // Windows merges into it, is for the user's own programs to write.
    const std::wstring entry = Joined(parts, 0, reading.valueKeyEnd);
    return value.root == HKEY_CLASSES_ROOT ? NamesWindowsClass(HKEY_LOCAL_MACHINE, L"Software\\Classes\\" + entry)
                                           : NamesWindowsClass(value.root, entry);
}

// Null when the key (the value's path, or the key before its subtree marker) may go;
// else `byPlace` when its place or name is not a product's, or why it is Windows' own.
const wchar_t* KeyProblem(const RegistryListValue& value, const std::wstring& keyPath, const wchar_t* byPlace) {
    const Parts parts = Components(keyPath.c_str());
    const KeyReading reading = ReadKey(value.prefix.c_str(), parts);
    if (!reading.product) return byPlace;
    return IsWindowsRegistration(value, parts, reading) ? kWindowsOwn : nullptr;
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
    return ReadKey(prefix, Components(keyPath ? keyPath : L"")).product;
}

const wchar_t* RegistryListValueProblem(const RegistryListValue& value) {
    if (value.root == nullptr || value.path.empty()) return nullptr;
    if (value.path[0] == L'@') {
        if (_wcsnicmp(value.path.c_str(), L"@CPL", 4) != 0 || value.path.size() <= 5) return nullptr;
        const wchar_t* classId = value.path.c_str() + 5;
        if (!IsClassIdText(classId)) return L"not a class identifier";
        return IsWindowsClassId(ClassIdKind::Class, classId) ? kWindowsOwn : nullptr;
    }
    std::wstring subtree;
    if (SplitSubtreeMarker(value.path.c_str(), &subtree))
        return KeyProblem(value, subtree, L"the subtree of a protected key");
    // A plain key goes with its values: one that is not the product's holds everyone's.
    return KeyProblem(value, value.path, L"a key that holds other programs' values");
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
