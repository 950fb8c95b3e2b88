#include "uninstaller/support/components/ComponentLists.h"

#include "base/Text.h"
#include "uninstaller/support/ini/IniList.h"
#include "uninstaller/support/system/Paths.h"

#include <cwchar>
#include <iterator>
#include <string>

namespace {

constexpr DWORD kListValueChars = 260;

struct ComponentList {
    const wchar_t* keyFormat;
    uint32_t ComponentSet::*count;
    ComponentEntry* ComponentSet::*entries;
};

constexpr ComponentList kLists[] = {
    {L"DRIVER_%02d", &ComponentSet::driverCount, &ComponentSet::drivers},
    {L"SERVICE_%02d", &ComponentSet::serviceCount, &ComponentSet::services},
    {L"FILE_%02d", &ComponentSet::fileCount, &ComponentSet::files},
};

}  // namespace

ComponentMode ParseComponentMode(std::wstring_view text) {
    static const struct {
        const wchar_t* name;
        ComponentMode mode;
    } kModes[] = {
        {L"INSTALL", COMPONENT_MODE_INSTALL}, {L"UNINSTALL", COMPONENT_MODE_UNINSTALL},
        {L"VCHECK", COMPONENT_MODE_VCHECK},   {L"ICHECK", COMPONENT_MODE_ICHECK},
        {L"STOP", COMPONENT_MODE_STOP},
    };
    for (const auto& known : kModes) {
        if (text.size() == std::wcslen(known.name) &&
            _wcsnicmp(text.data(), known.name, text.size()) == 0) {
            return known.mode;
        }
    }
    return COMPONENT_MODE_NONE;
}

void ParseComponentLine(const wchar_t* value, ComponentEntry* entry) {
    const auto fields = SplitFields(value ? value : L"", L';');
    base::CopyText(entry->name, fields.size() > 0 ? fields[0] : std::wstring_view());
    base::CopyText(entry->useName, fields.size() > 1 ? fields[1] : std::wstring_view());
    entry->mode = fields.size() > 2 ? ParseComponentMode(fields[2]) : COMPONENT_MODE_NONE;
}

int ResolveComponentIniPath(const wchar_t* listIniPath, const wchar_t* componentIni, wchar_t* path,
                            size_t capacity) {
    if (componentIni == nullptr || path == nullptr || capacity == 0) return 0;
    path[0] = 0;
    // Taken as it stood, a bare name would be looked for in the Windows folder by the
    // profile functions, not beside the product's lists.
    const bool full = PathRootLength(componentIni) > 0 || componentIni[0] == L'\\';
    if (full || listIniPath == nullptr) return base::CopyText(path, capacity, componentIni) ? 1 : 0;
    const wchar_t* slash = std::wcsrchr(listIniPath, L'\\');
    if (slash == nullptr) return base::CopyText(path, capacity, componentIni) ? 1 : 0;
    if (!base::CopyText(path, capacity, std::wstring_view(listIniPath, static_cast<size_t>(slash - listIniPath))))
        return 0;
    return AppendPath(path, capacity, componentIni) >= 0 ? 1 : 0;
}

int LoadComponentLists(HWND, ComponentSet* set, const wchar_t* section, const wchar_t* listIniPath,
                       const wchar_t* componentIniPath) {
    if (set == nullptr || section == nullptr || listIniPath == nullptr || componentIniPath == nullptr) return 0;
    wchar_t iniPath[sizeof(ComponentEntry::iniPath) / sizeof(wchar_t)];
    if (!ResolveComponentIniPath(listIniPath, componentIniPath, iniPath, std::size(iniPath))) return 0;

    for (const ComponentList& list : kLists) {
        FreeRecords(set->*list.entries);
        set->*list.entries = nullptr;
        set->*list.count = 0;
    }
    wchar_t value[kListValueChars];
    for (const ComponentList& list : kLists) {
        const int count = CountIniListValues(listIniPath, section, list.keyFormat, kListValueChars);
        if (count == 0) continue;
        ComponentEntry* entries = AllocateRecords<ComponentEntry>(static_cast<size_t>(count));
        if (entries == nullptr) return 0;
        set->*list.entries = entries;
        set->*list.count = static_cast<uint32_t>(count);
        for (int i = 0; i < count; ++i) {
            ReadIniListValue(listIniPath, section, list.keyFormat, i, value, kListValueChars);
            ParseComponentLine(value, &entries[i]);
            base::CopyText(entries[i].iniPath, iniPath);
        }
    }
    return 1;
}
