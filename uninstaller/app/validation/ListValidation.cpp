#include "uninstaller/app/validation/ListValidation.h"

#include "base/Format.h"
#include "uninstaller/app/files/FileRemoval.h"
#include "uninstaller/app/firewall/FirewallEntries.h"
#include "uninstaller/app/registry/RegistryListValue.h"
#include "uninstaller/app/secondstage/SecondStage.h"
#include "uninstaller/app/validation/PathRules.h"
#include "uninstaller/app/wizard/RunBoxes.h"
#include "uninstaller/support/components/ComponentLists.h"
#include "uninstaller/support/ini/IniList.h"
#include "uninstaller/support/log/Log.h"

#include <cwchar>
#include <functional>
#include <string_view>
#include <vector>

namespace {

// Read sizes of the steps that use the values; a value is checked in the size of its
// smallest reader.
constexpr DWORD kPathValueChars = FILE_LIST_VALUE_CHARS;
constexpr DWORD kShortValueChars = 260;
constexpr DWORD kLongValueChars = 520;

// A rule returns null for a sound value, else the reason.
using ValueRule = std::function<const wchar_t*(const wchar_t* value)>;

const wchar_t* FileRule(const wchar_t* value) {
    const PathProblem problem = CheckListedPath(value);
    return problem == PathProblem::None ? nullptr : PathProblemText(problem);
}

const wchar_t* FolderRule(const wchar_t* value) {
    if (const wchar_t* reason = FileRule(value)) return reason;
    return IsRootPath(value) ? L"a drive root" : nullptr;
}

// The name of the single-instance mutex, which the second stage waits for: a backslash
// there names a namespace, and the mutex could not be made at all.
const wchar_t* MutexNameRule(const wchar_t* value) {
    return wcschr(value, L'\\') ? L"a backslash in a mutex name" : nullptr;
}

// The port monitors of Windows itself. Removing a product's monitor moves every printer off
// the monitor's ports, deletes those ports and then the monitor: named here, that would
// take the printers' network, USB or local ports from every program.
const wchar_t* MonitorNameRule(const wchar_t* value) {
    static const wchar_t* const kWindowsMonitors[] = {
        L"Local Port", L"Standard TCP/IP Port", L"USB Monitor", L"WSD Port", L"LPR Port",
        L"Microsoft Shared Fax Monitor", L"Appmon", L"BJ Language Monitor", L"PJL Language monitor",
    };
    for (const wchar_t* known : kWindowsMonitors) {
        if (::CompareStringOrdinal(value, -1, known, -1, TRUE) == CSTR_EQUAL) return L"a port monitor of Windows";
    }
    return nullptr;
}

const wchar_t* KeyNameRule(const wchar_t* value) {
    return wcschr(value, L'\\') ? L"more than one key name" : nullptr;
}

const wchar_t* RegistryRule(const wchar_t* value) {
    RegistryListValue parsed;
    if (!ParseRegistryListValue(value, &parsed)) return nullptr;
    return RegistryListValueProblem(parsed);
}

// Read as the shared-files step reads it: the company up to the first ";", the product
// up to the next.
const wchar_t* SharedKeyRule(const wchar_t* value) {
    const std::wstring_view text(value);
    const size_t split = text.find(L';');
    if (split == std::wstring_view::npos) return nullptr;
    const std::wstring_view product = text.substr(split + 1);
    return SharedKeyProblem(text.substr(0, split), product.substr(0, product.find(L';')));
}

ValueRule FirewallRule(FirewallList list) {
    return [list](const wchar_t* value) -> const wchar_t* {
        if (!IsValidFirewallListValue(list, value)) return L"not a valid firewall entry";
        return list == FirewallList::Applications ? FileRule(value) : nullptr;
    };
}

class Validator {
public:
    explicit Validator(ListProblem* problem) : problem_(problem) {}

    // One value; an empty one is sound (every reader takes it as absent).
    bool Value(const wchar_t* file, const wchar_t* section, const wchar_t* key, DWORD chars,
               const ValueRule& rule = nullptr) {
        std::vector<wchar_t> value(chars);
        const DWORD length = ::GetPrivateProfileStringW(section, key, L"", value.data(), chars, file);
        return Check(file, section, key, value.data(), length, chars, rule);
    }

    // A numbered list up to its first empty value.
    bool List(const wchar_t* file, const wchar_t* section, const wchar_t* keyFormat, DWORD chars,
              const ValueRule& rule = nullptr) {
        bool sound = true;
        ForEachIniListValue(file, section, keyFormat, chars, [&](int index, const wchar_t* value, DWORD length) {
            const std::wstring key = base::Format(keyFormat, index);
            sound = Check(file, section, key.c_str(), value, length, chars, rule);
            return sound;
        });
        return sound;
    }

    bool Fail(const wchar_t* file, const wchar_t* section, const wchar_t* key, const wchar_t* value,
              const wchar_t* reason) {
        *problem_ = {file, section, key, value, reason};
        return false;
    }

private:
    bool Check(const wchar_t* file, const wchar_t* section, const wchar_t* key, const wchar_t* value, DWORD length,
               DWORD chars, const ValueRule& rule) {
        if (length == 0) return true;
        if (IniValueFilledBuffer(length, chars)) return Fail(file, section, key, value, L"too long");
        if (!rule) return true;
        const wchar_t* reason = rule(value);
        return reason == nullptr || Fail(file, section, key, value, reason);
    }

    ListProblem* problem_;
};

// Sizes in which the component runner reads a component's own section: NAME (a service
// name among them), CMDLINE, and every other key.
constexpr DWORD kComponentNameChars = 64;
constexpr DWORD kCommandLineChars = 128;
// Monitor names and DLLNAME as the port-monitor check reads them.
constexpr DWORD kMonitorNameChars = 128;
constexpr DWORD kMonitorDllChars = 64;

// A list value "name;use name;mode": the runner keeps 63 characters of each name, and a
// cut name would name another section of the ComponentIni. A driver or service without a
// mode it knows is passed over by the runner, and would stay installed without a word
// (an empty use name, ";;", is no field and takes the mode's place).
const wchar_t* ComponentLineRule(const wchar_t* value, bool needsMode) {
    const std::vector<std::wstring_view> fields = SplitFields(value);
    for (size_t i = 0; i < fields.size() && i < 2; ++i) {
        if (fields[i].size() >= kComponentNameChars) return L"a component name longer than 63 characters";
    }
    if (needsMode && (fields.size() < 3 || ParseComponentMode(fields[2]) == COMPONENT_MODE_NONE))
        return L"a component without a mode";
    return nullptr;
}

// A driver's INF, its sub-folder (the first field of a PATH value) and the folder of its
// difxapi.dll (PACKAGE) are joined below the ComponentIni's folder: like every other
// listed path they must stay there, with no root, drive, wildcard or "..".
ValueRule DriverSectionRule(const wchar_t* key) {
    if (_wcsicmp(key, L"INFFILE") == 0) return CheckRelativeName;
    if (_wcsnicmp(key, L"PATH", 4) != 0 && _wcsnicmp(key, L"PACKAGE", 7) != 0) return nullptr;
    return [](const wchar_t* value) -> const wchar_t* {
        const std::vector<std::wstring_view> fields = SplitFields(value);
        return fields.empty() ? nullptr : CheckRelativeName(std::wstring(fields[0]).c_str());
    };
}

// Every key of a component's section, each in the size its reader uses.
bool ValidateComponentSection(Validator& check, const wchar_t* componentIni, const std::wstring& section) {
    const bool driver = section.rfind(L"DRIVER_", 0) == 0;
    std::vector<wchar_t> keys(4096);
    for (;;) {
        const DWORD length = ::GetPrivateProfileStringW(section.c_str(), nullptr, L"", keys.data(),
                                                        static_cast<DWORD>(keys.size()), componentIni);
        if (length + 2 < keys.size()) break;
        if (keys.size() >= (1u << 22)) return check.Fail(componentIni, section.c_str(), L"", L"", L"too long");
        keys.assign(keys.size() * 4, 0);
    }
    for (const wchar_t* key = keys.data(); *key != 0; key += wcslen(key) + 1) {
        const DWORD chars = _wcsicmp(key, L"NAME") == 0      ? kComponentNameChars
                            : _wcsicmp(key, L"CMDLINE") == 0 ? kCommandLineChars
                                                             : kShortValueChars;
        const ValueRule rule = _wcsicmp(key, L"FILEPATH") == 0 ? ValueRule(FileRule)
                               : driver                        ? DriverSectionRule(key)
                                                               : ValueRule();
        if (!check.Value(componentIni, section.c_str(), key, chars, rule)) return false;
    }
    return true;
}

// One component list of the ListIni and the sections of the ComponentIni its entries
// name; a FILE component must name the program it runs, or the removal would stop at it
// half-way.
bool ValidateComponentList(Validator& check, const wchar_t* listIni, const wchar_t* section, const wchar_t* kind,
                           const wchar_t* componentIni) {
    const std::wstring keyFormat = std::wstring(kind) + L"_%02d";
    const bool files = wcscmp(kind, L"FILE") == 0;
    const ValueRule lineRule = [files](const wchar_t* value) { return ComponentLineRule(value, !files); };
    if (!check.List(listIni, section, keyFormat.c_str(), kShortValueChars, lineRule)) return false;
    bool sound = true;
    ForEachIniListValue(listIni, section, keyFormat.c_str(), kShortValueChars,
                        [&](int index, const wchar_t* value, DWORD) {
                            const std::vector<std::wstring_view> fields = SplitFields(value);
                            if (fields.empty()) return true;
                            const std::wstring own = std::wstring(kind) + L"_" + std::wstring(fields[0]);
                            sound = ValidateComponentSection(check, componentIni, own);
                            wchar_t program[kShortValueChars] = {};
                            if (sound && files &&
                                ::GetPrivateProfileStringW(own.c_str(), L"FILEPATH", L"", program, kShortValueChars,
                                                           componentIni) == 0) {
                                const std::wstring key = base::Format(keyFormat.c_str(), index);
                                sound = check.Fail(listIni, section, key.c_str(), value,
                                                   L"a FILE component without FILEPATH");
                            }
                            return sound;
                        });
    return sound;
}

// The component lists and the sections of the ComponentIni they name. The ComponentIni
// is the one the component runner will read.
bool ValidateComponents(Validator& check, const wchar_t* listIni, const SectionNames& entry) {
    const wchar_t* section = entry.componentSection;
    if (!check.Value(listIni, section, L"INIFILE", kShortValueChars) ||
        !check.Value(listIni, section, L"UNINST_ORDER", kShortValueChars))
        return false;
    wchar_t named[kShortValueChars] = {};
    ::GetPrivateProfileStringW(section, L"INIFILE", L"", named, kShortValueChars, listIni);
    if (named[0] == 0) return true;
    wchar_t componentIni[MAX_PATH] = {};
    if (!ResolveComponentIniPath(listIni, named, componentIni, MAX_PATH))
        return check.Fail(listIni, section, L"INIFILE", named, L"too long");
    return ValidateComponentList(check, listIni, section, L"DRIVER", componentIni) &&
           ValidateComponentList(check, listIni, section, L"SERVICE", componentIni) &&
           ValidateComponentList(check, listIni, section, L"FILE", componentIni);
}

// The port monitor's name and library, and the status monitors of both lists: a cut name
// would remove another monitor's ports or another program's Run value.
bool ValidateMonitors(Validator& check, const wchar_t* listIni, const SectionNames& entry) {
    return check.Value(listIni, entry.monitorSection, L"OS_WINNT", kMonitorNameChars, MonitorNameRule) &&
           check.Value(listIni, entry.monitorSection, L"OS_WIN9x", kMonitorNameChars, MonitorNameRule) &&
           check.Value(listIni, entry.monitorSection, L"DLLNAME", kMonitorDllChars) &&
           check.List(listIni, entry.monitorSection, L"MONITOR_%02d", kShortValueChars) &&
           check.List(listIni, entry.applicationSection, L"MONITOR_%02d", kShortValueChars);
}

bool ValidateEntry(Validator& check, const wchar_t* listIni, const SectionNames& entry) {
    return check.Value(listIni, entry.uninstallSection, L"REGISTKEY", kLongValueChars, KeyNameRule) &&
           check.Value(listIni, entry.uninstallSection, L"LOG", kLongValueChars, LogValueProblem) &&
           check.List(listIni, entry.applicationSection, L"CLASSNAME_%02d", kShortValueChars) &&
           check.List(listIni, entry.applicationSection, L"TITLE_%02d", kShortValueChars) &&
           check.List(listIni, entry.applicationSection, L"REG_%03d", REGISTRY_LIST_VALUE_CHARS, RegistryRule) &&
           check.List(listIni, entry.shortcutSection, L"SHORTCUT_%03d", kPathValueChars, FileRule) &&
           check.List(listIni, entry.fileSection, L"FILE_%03d", kPathValueChars, FileRule) &&
           check.List(listIni, entry.pathSection, L"PATH_%03d", kPathValueChars, FolderRule) &&
           check.List(listIni, entry.pathSection, L"COMMON_%03d", kPathValueChars, FolderRule) &&
           check.List(listIni, L"INSTALL", L"PRESTART_%02d", kShortValueChars, FileRule) &&
           ValidateMonitors(check, listIni, entry) && ValidateComponents(check, listIni, entry);
}

bool ValidateFirewallLists(Validator& check, const wchar_t* listIni) {
    static const FirewallList lists[] = {FirewallList::PolicyNames, FirewallList::PolicyPorts,
                                         FirewallList::Applications, FirewallList::Ports};
    for (FirewallList list : lists) {
        if (!check.List(listIni, L"ICF", FirewallListKeyFormat(list), FIREWALL_VALUE_CHARS, FirewallRule(list)))
            return false;
    }
    return true;
}

}  // namespace

const wchar_t* CheckRelativeName(const wchar_t* name) {
    if (name == nullptr || *name == 0) return L"empty";
    if (name[0] == L'\\' || name[0] == L'/' || wcschr(name, L':')) return L"not a relative name";
    if (wcspbrk(name, L"*?")) return PathProblemText(PathProblem::Wildcard);
    // The rules of a full path apply to what follows its root.
    const std::wstring asPath = std::wstring(L"C:\\") + name;
    const PathProblem problem = CheckListedPath(asPath.c_str());
    return problem == PathProblem::None ? nullptr : PathProblemText(problem);
}

const wchar_t* LogValueProblem(const wchar_t* value) {
    if (SplitFields(value).empty()) return nullptr;
    std::wstring path;
    bool hide = false;
    if (!ResolveLogPath(value, &path, &hide)) return L"too long";
    // A drive root is no file; the rules of a folder refuse it.
    return FolderRule(path.c_str());
}

bool ValidateRemovalLists(const UninstallState* state, ListProblem* problem) {
    ListProblem ignored;
    Validator check(problem ? problem : &ignored);
    if (state == nullptr || state->sectionNames == nullptr)
        return check.Fail(L"", L"", L"", L"", L"no uninstallation information");
    const wchar_t* listIni = state->listIniPath;
    if (!check.Value(state->uiIniPath, L"INFO", L"CLASSNAME", CLASS_NAME_CHARS, MutexNameRule)) return false;
    for (int i = 0; i < state->sectionCount; ++i) {
        if (state->sectionNames[i].enabled && !ValidateEntry(check, listIni, state->sectionNames[i])) return false;
    }
    return check.Value(listIni, L"SHARED", L"SHAREDKEY", kPathValueChars, SharedKeyRule) &&
           check.List(listIni, L"SHARED", L"FILE_%03d", kPathValueChars, FileRule) &&
           ValidateFirewallLists(check, listIni);
}

void ReportRefusedRun(const UninstallState* state, const ListProblem& problem) {
    LogPrint(L"  Refused: %s [%s] %s=%s : %s", problem.file, problem.section, problem.key, problem.value,
             problem.reason);
    const std::wstring text = base::Format(
        L"The uninstallation information is not valid, and nothing was removed.\r\n\r\n%s\r\n[%s] %s=%s\r\n%s",
        problem.file, problem.section, problem.key, problem.value, problem.reason);
    ShowRunPlainBox(state, text.c_str(), L"Uninstall", MB_OK | MB_ICONEXCLAMATION | MB_SETFOREGROUND);
}
