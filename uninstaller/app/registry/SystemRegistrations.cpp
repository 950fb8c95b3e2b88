#include "uninstaller/app/registry/SystemRegistrations.h"

#include "base/Handle.h"
#include "uninstaller/app/files/FinalPath.h"
#include "uninstaller/app/registry/SystemRegistryKeys.h"
#include "uninstaller/app/validation/PathRules.h"
#include "uninstaller/support/system/MachineEnvironment.h"
#include "uninstaller/support/system/Paths.h"

#include <cwchar>
#include <vector>

namespace {

constexpr REGSAM kViews[] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};
constexpr wchar_t kMachineClasses[] = L"Software\\Classes\\";

base::UniqueRegKey OpenKey(HKEY root, const std::wstring& path, REGSAM view) {
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return base::UniqueRegKey();
    return base::UniqueRegKey(opened);
}

// HKLM\Software\Classes\<container>\<id> in one view.
base::UniqueRegKey OpenMachineClassKey(const wchar_t* container, std::wstring_view id, REGSAM view) {
    return OpenKey(HKEY_LOCAL_MACHINE, std::wstring(kMachineClasses) + container + L"\\" + std::wstring(id), view);
}

// A string value of the key or of its subkey, as stored (not expanded); false when it is
// missing or not a string.
bool ReadString(HKEY key, const wchar_t* subkey, const wchar_t* name, std::wstring* text) {
    constexpr DWORD kFlags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    DWORD bytes = 0;
    if (::RegGetValueW(key, subkey, name, kFlags, nullptr, nullptr, &bytes) != ERROR_SUCCESS || bytes == 0)
        return false;
    std::vector<wchar_t> value(bytes / sizeof(wchar_t) + 1);
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (::RegGetValueW(key, subkey, name, kFlags, nullptr, value.data(), &bytes) != ERROR_SUCCESS) return false;
    text->assign(value.data());
    return true;
}

// Expanded with the machine's variables: the environment this run started with is the
// user's, who could make %SystemRoot% name another folder and a Windows class pass for
// a product's.
std::wstring Expanded(const std::wstring& text) {
    std::wstring expanded;
    return text.find(L'%') != std::wstring::npos && ExpandMachineVariables(text.c_str(), &expanded) ? expanded
                                                                                                    : text;
}

std::wstring Trimmed(std::wstring text) {
    const size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return {};
    const size_t last = text.find_last_not_of(L" \t");
    return text.substr(first, last - first + 1);
}

// The file a server value or a command line names, as the system loads or starts it:
// environment variables expanded, a quoted name taken whole, and for an unquoted command
// line the first blank at which an existing program's name ends (CreateProcess tries
// the blanks in that order). A command line whose program is not found is given whole:
// its nearest existing folder still tells where it lies.
std::wstring ServerFile(const std::wstring& value, bool commandLine) {
    const std::wstring text = Trimmed(Expanded(value));
    if (!text.empty() && text[0] == L'"') {
        const size_t end = text.find(L'"', 1);
        return text.substr(1, end == std::wstring::npos ? std::wstring::npos : end - 1);
    }
    if (!commandLine) return text;
    for (size_t blank = text.find(L' '); blank != std::wstring::npos; blank = text.find(L' ', blank + 1)) {
        const std::wstring program = text.substr(0, blank);
        if (FileExists(program.c_str()) || FileExists((program + L".exe").c_str())) return program;
    }
    return text;
}

std::wstring WindowsFolderText() {
    wchar_t folder[MAX_PATH] = {};
    return GetSystemWindowsFolder(folder, MAX_PATH) ? std::wstring(folder) : std::wstring();
}

// The folders the loader searches for a bare file name after the program's own: the
// system folder, the 32-bit system folder and the Windows folder.
std::vector<std::wstring> SystemFolders() {
    std::vector<std::wstring> folders;
    wchar_t folder[MAX_PATH] = {};
    UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length > 0 && length < MAX_PATH) folders.emplace_back(folder);
    length = ::GetSystemWow64DirectoryW(folder, MAX_PATH);
    if (length > 0 && length < MAX_PATH) folders.emplace_back(folder);
    const std::wstring windows = WindowsFolderText();
    if (!windows.empty()) folders.push_back(windows);
    return folders;
}

bool IsBareFileName(const std::wstring& path) { return path.find_first_of(L"\\/:") == std::wstring::npos; }

bool IsInSystemFolders(const std::wstring& name) {
    if (name.empty() || !IsBareFileName(name) || name == L"." || name == L"..") return false;
    for (const std::wstring& folder : SystemFolders()) {
        if (FileExists((folder + L"\\" + name).c_str())) return true;
    }
    return false;
}

// The final path of the path's nearest existing part, with the rest of the path behind
// it; empty when no part below the root exists.
std::wstring FinalPathOfNearest(const std::wstring& path) {
    wchar_t full[MAX_PATH] = {};
    const DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) return {};
    std::wstring head(full);
    std::wstring tail;
    const size_t root = PathRootLength(full);
    while (head.size() > root + 1) {
        const std::wstring final = FinalPathOfExisting(head.c_str());
        if (!final.empty()) return final + tail;
        const size_t cut = head.rfind(L'\\');
        if (cut == std::wstring::npos || cut <= root) break;
        tail = head.substr(cut) + tail;
        head.resize(cut);
    }
    return {};
}

bool IsSameOrInside(const std::wstring& path, const std::wstring& folder) {
    return IsSameName(path, folder) || IsFinalPathInside(path, folder);
}

// The path lies in the Windows folder or is it. A bare name is where the loader finds it;
// "\SystemRoot\..." and a relative path are the Windows folder's, as the service control
// manager reads a service's program.
bool LiesInWindowsFolder(std::wstring path) {
    if (path.empty()) return false;
    if (IsBareFileName(path)) return IsInSystemFolders(path);
    const std::wstring windows = WindowsFolderText();
    if (windows.empty()) return false;
    if (BeginsWithName(path, L"\\??\\")) path.erase(0, 4);
    if (BeginsWithName(path, L"\\SystemRoot\\")) path = windows + path.substr(11);
    else if (PathRootLength(path.c_str()) == 0 && path[0] != L'\\') path = windows + L"\\" + path;

    static const std::wstring windowsFinal = FinalPathOfExisting(windows.c_str());
    const std::wstring final = FinalPathOfNearest(path);
    if (!windowsFinal.empty() && !final.empty()) return IsSameOrInside(final, windowsFinal);
    // Nothing of it exists: its text is all there is.
    const std::wstring comparable = ComparablePath(path.c_str());
    const std::wstring windowsComparable = ComparablePath(windows.c_str());
    return IsSameComparablePath(comparable, windowsComparable) || IsFinalPathInside(comparable, windowsComparable);
}

// "file:///C:/Program Files/Vendor/x.dll" as a path.
std::wstring PathOfFileUrl(const std::wstring& url) {
    std::wstring path = BeginsWithName(url, L"file:///") ? url.substr(8) : url;
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    return path;
}

// The .NET Framework's own assemblies: "mscorlib, Version=...", "System...".
bool IsFrameworkAssembly(const std::wstring& assembly) {
    const std::wstring_view name = std::wstring_view(assembly).substr(0, assembly.find(L','));
    return IsSameName(name, L"mscorlib") || IsSameName(name, L"System") || BeginsWithName(name, L"System.");
}

// One view's registration of a class. A server of Windows can host a product's own
// class, and then what it hosts tells whose the class is: a folder shortcut of the
// shell's (Instance\InitPropertyBag TargetFolderPath, the documented way a product adds
// its folder to the navigation pane), or a .NET class (served by mscoree.dll: its
// assembly's CodeBase, or without one the assembly's name).
bool ClassKeyServedByWindows(HKEY key) {
    std::wstring hosted;
    if (ReadString(key, L"Instance\\InitPropertyBag", L"TargetFolderPath", &hosted))
        return LiesInWindowsFolder(ServerFile(hosted, false));
    if (ReadString(key, L"InprocServer32", L"CodeBase", &hosted)) return LiesInWindowsFolder(PathOfFileUrl(hosted));
    if (ReadString(key, L"InprocServer32", L"Assembly", &hosted)) return IsFrameworkAssembly(hosted);
    std::wstring server;
    if (ReadString(key, L"InprocServer32", nullptr, &server) && LiesInWindowsFolder(ServerFile(server, false)))
        return true;
    return ReadString(key, L"LocalServer32", nullptr, &server) && LiesInWindowsFolder(ServerFile(server, true));
}

bool ClassServedByWindows(std::wstring_view id) {
    for (REGSAM view : kViews) {
        const base::UniqueRegKey key = OpenMachineClassKey(L"CLSID", id, view);
        if (key && ClassKeyServedByWindows(key.Get())) return true;
    }
    return false;
}

// The program of the service that runs an AppID's classes.
bool AppIdServiceOfWindows(std::wstring_view id) {
    for (REGSAM view : kViews) {
        const base::UniqueRegKey key = OpenMachineClassKey(L"AppID", id, view);
        std::wstring service;
        if (!key || !ReadString(key.Get(), nullptr, L"LocalService", &service) || service.empty() ||
            service.find(L'\\') != std::wstring::npos)
            continue;
        const base::UniqueRegKey serviceKey =
            OpenKey(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Services\\" + service, KEY_WOW64_64KEY);
        std::wstring program;
        if (serviceKey && ReadString(serviceKey.Get(), nullptr, L"ImagePath", &program) &&
            LiesInWindowsFolder(ServerFile(program, true)))
            return true;
    }
    return false;
}

std::vector<std::wstring> SubkeyNames(HKEY key) {
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD chars = 256;
        if (::RegEnumKeyExW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, chars);
    }
    return names;
}

// A type library's files: TypeLib\{id}\<version>\<language>\win32 or win64.
bool TypeLibOfWindows(std::wstring_view id) {
    for (REGSAM view : kViews) {
        const base::UniqueRegKey typeLib = OpenMachineClassKey(L"TypeLib", id, view);
        if (!typeLib) continue;
        for (const std::wstring& version : SubkeyNames(typeLib.Get())) {
            const base::UniqueRegKey versionKey = OpenKey(typeLib.Get(), version, view);
            if (!versionKey) continue;
            for (const std::wstring& language : SubkeyNames(versionKey.Get())) {
                for (const wchar_t* platform : {L"win32", L"win64"}) {
                    std::wstring file;
                    const std::wstring sub = language + L"\\" + platform;
                    if (ReadString(versionKey.Get(), sub.c_str(), nullptr, &file) &&
                        LiesInWindowsFolder(ServerFile(file, false)))
                        return true;
                }
            }
        }
    }
    return false;
}

// Windows' marshalers that serve every program's automation interfaces alike: such an
// interface is told by its type library, not by its proxy.
bool IsUniversalMarshaler(const std::wstring& id) {
    return IsSameName(id, L"{00020424-0000-0000-C000-000000000046}") || IsSameName(id, L"{00020420-0000-0000-C000-000000000046}");
}

bool InterfaceOfWindows(std::wstring_view id) {
    for (REGSAM view : kViews) {
        const base::UniqueRegKey key = OpenMachineClassKey(L"Interface", id, view);
        if (!key) continue;
        std::wstring named;
        if (ReadString(key.Get(), L"TypeLib", nullptr, &named) && IsClassIdText(named)) {
            if (TypeLibOfWindows(named)) return true;
        } else if (ReadString(key.Get(), L"ProxyStubClsid32", nullptr, &named) && IsClassIdText(named) &&
                   !IsUniversalMarshaler(named) && ClassServedByWindows(named)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool IsWindowsClassId(ClassIdKind kind, std::wstring_view id) {
    if (!IsClassIdText(id)) return false;
    switch (kind) {
    case ClassIdKind::Class: return ClassServedByWindows(id);
    // An AppID is most often its main class's id.
    case ClassIdKind::AppId: return ClassServedByWindows(id) || AppIdServiceOfWindows(id);
    case ClassIdKind::TypeLib: return TypeLibOfWindows(id);
    case ClassIdKind::Interface: return InterfaceOfWindows(id);
    }
    return false;
}

bool NamesWindowsClass(HKEY root, const std::wstring& keyPath) {
    const base::UniqueRegKey key = OpenKey(root, keyPath, KEY_WOW64_64KEY);
    std::wstring named;
    return key && ReadString(key.Get(), nullptr, nullptr, &named) && IsClassIdText(Trimmed(named)) &&
           ClassServedByWindows(Trimmed(named));
}

bool IsWindowsProgramFile(std::wstring_view name) { return IsInSystemFolders(std::wstring(name)); }
