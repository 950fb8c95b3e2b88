#include "uninstaller/support/drivers/DriverInf.h"

#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/system/OsKind.h"
#include "uninstaller/support/system/Paths.h"

#include <setupapi.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <optional>
#include <string>

namespace {

struct InfTraits {
    using Type = HINF;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Type h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void Close(Type h) { ::SetupCloseInfFile(h); }
};
using UniqueInf = base::ScopedHandle<InfTraits>;

UniqueInf OpenInf(const wchar_t* infPath) {
    return UniqueInf(::SetupOpenInfFileW(infPath, nullptr, INF_STYLE_WIN4, nullptr));
}

// One field of an INF line (0 is the key).
std::optional<std::wstring> GetInfField(INFCONTEXT* line, DWORD index) {
    DWORD needed = 0;
    if (!::SetupGetStringFieldW(line, index, nullptr, 0, &needed) || needed == 0) return std::nullopt;
    std::wstring field(needed, L'\0');
    if (!::SetupGetStringFieldW(line, index, field.data(), needed, nullptr)) return std::nullopt;
    field.resize(std::wcslen(field.c_str()));
    return field;
}

// The whole value of an INF line, its fields joined by commas.
std::optional<std::wstring> GetInfLineText(INFCONTEXT* line) {
    DWORD needed = 0;
    if (!::SetupGetLineTextW(line, nullptr, nullptr, nullptr, nullptr, 0, &needed) || needed == 0)
        return std::nullopt;
    std::wstring text(needed, L'\0');
    if (!::SetupGetLineTextW(line, nullptr, nullptr, nullptr, text.data(), needed, nullptr)) return std::nullopt;
    text.resize(std::wcslen(text.c_str()));
    return text;
}

bool FindLine(HINF inf, const std::wstring& section, const wchar_t* key, INFCONTEXT* line) {
    return ::SetupFindFirstLineW(inf, section.c_str(), key, line) != FALSE;
}

// The line of `key` in the architecture's decorated section, else in the plain one.
const wchar_t* ArchitectureSuffix(DWORD osFlags) { return (osFlags & OSFLAG_64BIT) ? L".amd64" : L".x86"; }

bool FindDecoratedLine(HINF inf, const wchar_t* section, const wchar_t* key, DWORD osFlags, INFCONTEXT* line) {
    const std::wstring decorated = std::wstring(section) + ArchitectureSuffix(osFlags);
    return FindLine(inf, decorated, key, line) || FindLine(inf, section, key, line);
}

// The models section that the first [Manufacturer] line names, decorated with targetOs.
std::optional<std::wstring> ModelsSection(HINF inf, const wchar_t* targetOs) {
    INFCONTEXT line;
    if (!FindLine(inf, L"Manufacturer", nullptr, &line)) return std::nullopt;
    std::optional<std::wstring> models = GetInfField(&line, 1);
    if (!models || models->empty()) return std::nullopt;
    if (targetOs && *targetOs) *models += std::wstring(L".") + targetOs;
    return models;
}

bool CopyField(wchar_t* out, size_t capacity, const std::optional<std::wstring>& field) {
    // A cut name would name another file or service.
    return field && !field->empty() && base::CopyText(out, capacity, *field);
}

// A file or service name of the INF, which the removal joins to the drivers folder and
// to the services' key: anything but a plain name could reach another file or key, and
// the INF is refused as a whole before anything of the driver is removed.
bool CopyPlainName(wchar_t* out, size_t capacity, const std::optional<std::wstring>& field) {
    if (!CopyField(out, capacity, field)) return false;
    if (IsPlainFileName(out)) return true;
    LogPrint(L"  Not a plain file name : %s", out);
    out[0] = 0;
    return false;
}

}  // namespace

bool IsPlainFileName(const wchar_t* name) {
    if (name == nullptr || *name == 0) return false;
    bool dotsOnly = true;
    for (const wchar_t* c = name; *c; ++c) {
        if (*c < 32 || std::wcschr(L"\\/:*?\"<>|", *c)) return false;
        if (*c != L'.') dotsOnly = false;
    }
    return !dotsOnly;
}

int CountSourceDisksFiles(DWORD osFlags, const wchar_t* infPath) {
    UniqueInf inf = OpenInf(infPath);
    if (!inf) return -1;
    // The parser looks each file up in the decorated section first: an INF that has only
    // that one still names its files, and either section may hold lines the other lacks.
    const std::wstring decorated = std::wstring(L"SourceDisksFiles") + ArchitectureSuffix(osFlags);
    return std::max(::SetupGetLineCountW(inf.Get(), decorated.c_str()),
                    ::SetupGetLineCountW(inf.Get(), L"SourceDisksFiles"));
}

bool ParseDriverInf(DWORD osFlags, const wchar_t* infPath, const wchar_t* targetOs, wchar_t* className,
                    wchar_t* hardwareId, DriverFileEntry* entries, int count, int* filled) {
    *filled = 0;
    UniqueInf inf = OpenInf(infPath);
    if (!inf) return false;
    GUID classGuid;
    if (!::SetupDiGetINFClassW(infPath, &classGuid, className, DRIVER_CLASS_CHARS, nullptr)) return false;

    const std::optional<std::wstring> models = ModelsSection(inf.Get(), targetOs);
    INFCONTEXT line;
    if (!models || !FindLine(inf.Get(), *models, nullptr, &line)) return false;
    std::optional<std::wstring> install = GetInfField(&line, 1);
    if (!install || install->empty() || !CopyField(hardwareId, DRIVER_ID_CHARS, GetInfField(&line, 2))) return false;
    if (FindLine(inf.Get(), *install + L".NT", L"CopyFiles", &line)) *install += L".NT";

    // Only AddService lines name services: another line's first field (a DelService, an
    // Include) is no service of this driver, and its image must never be taken for one.
    if (!FindLine(inf.Get(), *install + L".Services", L"AddService", &line)) return false;
    for (int i = 0; i < count; ++i) {
        if (!CopyPlainName(entries[i].serviceName, std::size(entries[i].serviceName), GetInfField(&line, 1)))
            return false;
        if (!::SetupFindNextMatchLineW(&line, L"AddService", &line)) break;
    }

    if (!FindLine(inf.Get(), *install, L"CopyFiles", &line)) return false;
    const std::optional<std::wstring> fileSection = GetInfLineText(&line);
    if (!fileSection || !FindLine(inf.Get(), *fileSection, nullptr, &line)) return false;
    int files = 0;
    while (files < count) {
        // The first field: a line may carry the source name and flags behind the file's.
        if (!CopyPlainName(entries[files].sysPath, std::size(entries[files].sysPath), GetInfField(&line, 1)))
            return false;
        ++files;
        if (!::SetupFindNextLine(&line, &line)) break;
    }

    for (int i = 0; i < files; ++i) {
        DriverFileEntry& entry = entries[i];
        if (!FindDecoratedLine(inf.Get(), L"SourceDisksFiles", entry.sysPath, osFlags, &line)) continue;
        const std::optional<std::wstring> disk = GetInfField(&line, 1);
        if (!disk || disk->empty()) continue;
        if (!FindDecoratedLine(inf.Get(), L"SourceDisksNames", disk->c_str(), osFlags, &line)) continue;
        const std::optional<std::wstring> subdir = GetInfField(&line, 4);
        if (subdir && !base::CopyText(entry.sourceSubdir, *subdir)) return false;
    }
    inf.Reset();

    const std::wstring folder = PathFolder(infPath);
    for (int i = 0; i < files; ++i) {
        DriverFileEntry& entry = entries[i];
        wchar_t path[260];
        if (!base::CopyText(path, folder)) return false;
        if (entry.sourceSubdir[0] && AppendPath(path, std::size(path), entry.sourceSubdir) < 0) return false;
        if (AppendPath(path, std::size(path), entry.sysPath) < 0) return false;
        base::CopyText(entry.sysPath, path);
    }
    *filled = files;
    return true;
}

bool ReadInfDriverVersion(const wchar_t* infPath, wchar_t* version, size_t capacity) {
    if (capacity == 0) return false;
    version[0] = 0;
    UniqueInf inf = OpenInf(infPath);
    INFCONTEXT line;
    if (!inf || !FindLine(inf.Get(), L"Version", L"DriverVer", &line)) return false;
    return CopyField(version, capacity, GetInfField(&line, 2));
}

bool InfDescribesDriver(const wchar_t* infPath, const wchar_t* className, const wchar_t* targetOs,
                        const wchar_t* hardwareId) {
    GUID classGuid;
    wchar_t infClass[DRIVER_CLASS_CHARS] = {};
    if (!::SetupDiGetINFClassW(infPath, &classGuid, infClass, DRIVER_CLASS_CHARS, nullptr)) return false;
    if (_wcsicmp(infClass, className) != 0) return false;
    UniqueInf inf = OpenInf(infPath);
    if (!inf) return false;
    const std::optional<std::wstring> models = ModelsSection(inf.Get(), targetOs);
    INFCONTEXT line;
    if (!models || !FindLine(inf.Get(), *models, nullptr, &line)) return false;
    const std::optional<std::wstring> id = GetInfField(&line, 2);
    return id && _wcsicmp(id->c_str(), hardwareId) == 0;
}
