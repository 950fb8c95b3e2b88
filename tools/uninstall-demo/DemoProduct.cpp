#include "DemoProduct.h"

#include "base/Handle.h"
#include "base/Text.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <vector>

const std::wstring kInstallFolder = L"C:\\Program Files\\Example Devices\\Gadget Link";
const std::wstring kDemoFolder = L"C:\\Gadget Link Demo";

namespace {

const std::wstring kStartMenu = L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Gadget Link";
const std::wstring kDesktopLink = L"C:\\users\\Public\\Desktop\\Gadget Link.lnk";
const std::wstring kSharedFolder = L"C:\\Program Files\\Common Files\\Example Devices";
const std::wstring kCompanyKey = L"Software\\Example Devices";
const std::wstring kProductKey = kCompanyKey + L"\\Gadget Link";
const std::wstring kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Gadget Link";
const std::wstring kUserDocument = L"C:\\users\\Public\\Documents\\Gadget Link notes.txt";
const std::wstring kSiblingFolder = L"C:\\Program Files\\Example Devices\\Gadget Link Backup";
const wchar_t kServiceName[] = L"GadgetService";

const wchar_t* const kUninstallerFiles[] = {L"Uninst.exe",   L"_Setup64.dll",  L"Uninst.ini",    L"Unflist.ini",
                                            L"Components.ini", L"left.bmp",    L"left-icon.bmp", L"top.bmp",
                                            L"top-icon.bmp"};
const wchar_t* const kProductFiles[] = {L"bin\\GadgetLink.exe", L"bin\\GadgetCore.dll", L"data\\devices.dat",
                                        L"readme.txt"};

bool Fail(const char* what, const std::wstring& item) {
    std::fprintf(stderr, "install: %s: %s (error %lu)\n", what, base::WideToUtf8(item).c_str(), ::GetLastError());
    return false;
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool KeyExists(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

bool MakeFolder(const std::wstring& path) {
    const int result = ::SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
    return result == ERROR_SUCCESS || result == ERROR_ALREADY_EXISTS || Fail("cannot create the folder", path);
}

bool WriteFile(const std::wstring& path, const char* text) {
    base::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return (file && ::WriteFile(file.Get(), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr)) ||
           Fail("cannot write", path);
}

bool Copy(const std::wstring& from, const std::wstring& to) {
    return ::CopyFileW(from.c_str(), to.c_str(), FALSE) || Fail("cannot copy", from);
}

bool SetValue(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    return ::RegSetKeyValueW(root, key.c_str(), name, REG_SZ, value.c_str(),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS ||
           Fail("cannot write the registry key", key);
}

bool MakeShortcut(const std::wstring& link, const std::wstring& target) {
    base::ComPtr<IShellLinkW> shellLink;
    base::ComPtr<IPersistFile> file;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(shellLink.Out()))) ||
        FAILED(shellLink->SetPath(target.c_str())) ||
        FAILED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Out()))) ||
        FAILED(file->Save(link.c_str(), TRUE))) {
        return Fail("cannot make the shortcut", link);
    }
    return true;
}

void RemoveService() {
    SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager == nullptr) return;
    if (SC_HANDLE service = ::OpenServiceW(manager, kServiceName, SERVICE_ALL_ACCESS)) {
        SERVICE_STATUS status;
        ::ControlService(service, SERVICE_CONTROL_STOP, &status);
        for (int i = 0; i < 100 && ::QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED;
             ++i)
            ::Sleep(100);
        ::DeleteService(service);
        ::CloseServiceHandle(service);
    }
    ::CloseServiceHandle(manager);
}

bool ServiceExists() {
    SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (manager == nullptr) return false;
    SC_HANDLE service = ::OpenServiceW(manager, kServiceName, SERVICE_QUERY_STATUS);
    if (service != nullptr) ::CloseServiceHandle(service);
    ::CloseServiceHandle(manager);
    return service != nullptr;
}

bool InstallService(const std::wstring& program) {
    SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager == nullptr) return Fail("cannot open the service manager", kServiceName);
    const std::wstring command = L"\"" + program + L"\" /service";
    SC_HANDLE service = ::CreateServiceW(manager, kServiceName, L"Gadget Link Service", SERVICE_ALL_ACCESS,
                                         SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                         command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    bool running = false;
    if (service != nullptr && ::StartServiceW(service, 0, nullptr)) {
        SERVICE_STATUS status = {};
        for (int i = 0; i < 300 && ::QueryServiceStatus(service, &status); ++i) {
            if ((running = status.dwCurrentState == SERVICE_RUNNING)) break;
            ::Sleep(100);
        }
    }
    if (service != nullptr) ::CloseServiceHandle(service);
    ::CloseServiceHandle(manager);
    return running || Fail("cannot start the service", kServiceName);
}

void DeleteTree(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) return;
    ::RegDeleteTreeW(key, nullptr);
    ::RegCloseKey(key);
    ::RegDeleteKeyExW(root, path.c_str(), KEY_WOW64_64KEY, 0);
}

void RemoveFolder(const std::wstring& path) {
    std::wstring from = path + L'\0';
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NO_UI;
    ::SHFileOperationW(&operation);
}

// What an earlier run of the demo left.
void RemoveLeftovers() {
    RemoveService();
    for (const std::wstring& folder : {kInstallFolder, kSiblingFolder, kSharedFolder, kStartMenu, kDemoFolder})
        RemoveFolder(folder);
    ::DeleteFileW(kDesktopLink.c_str());
    ::DeleteFileW(kUserDocument.c_str());
    DeleteTree(HKEY_LOCAL_MACHINE, kCompanyKey);
    DeleteTree(HKEY_CURRENT_USER, kCompanyKey);
    DeleteTree(HKEY_LOCAL_MACHINE, kUninstallKey);
}

struct Item {
    std::wstring name;
    bool present;
};

std::vector<Item> ProductItems() {
    std::vector<Item> items;
    for (const wchar_t* file : kProductFiles) items.push_back({kInstallFolder + L"\\" + file, false});
    for (const wchar_t* file : kUninstallerFiles) items.push_back({kInstallFolder + L"\\" + file, false});
    for (const std::wstring& path :
         {kInstallFolder + L"\\bin\\GadgetService.exe", kInstallFolder, kStartMenu + L"\\Gadget Link.lnk",
          kStartMenu + L"\\Uninstall Gadget Link.lnk", kStartMenu, kDesktopLink,
          kSharedFolder + L"\\GadgetShared.dll", kSharedFolder})
        items.push_back({path, false});
    for (Item& item : items) item.present = Exists(item.name);
    items.push_back({L"HKLM\\" + kProductKey, KeyExists(HKEY_LOCAL_MACHINE, kProductKey)});
    items.push_back({L"HKLM\\" + kCompanyKey, KeyExists(HKEY_LOCAL_MACHINE, kCompanyKey)});
    items.push_back({L"HKCU\\" + kProductKey, KeyExists(HKEY_CURRENT_USER, kProductKey)});
    items.push_back({L"HKLM\\" + kUninstallKey, KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey)});
    items.push_back({std::wstring(L"service ") + kServiceName, ServiceExists()});
    return items;
}

std::vector<Item> OtherItems() {
    return {{kUserDocument, Exists(kUserDocument)},
            {kSiblingFolder + L"\\backup.dat", Exists(kSiblingFolder + L"\\backup.dat")},
            {L"HKCU\\" + kCompanyKey + L"\\Other Product", KeyExists(HKEY_CURRENT_USER, kCompanyKey + L"\\Other Product")}};
}

}  // namespace

bool InstallDemoProduct(const std::wstring& source, const std::wstring& serviceProgram) {
    RemoveLeftovers();
    for (const std::wstring& folder : {kInstallFolder + L"\\bin", kInstallFolder + L"\\data", kSharedFolder,
                                       kStartMenu, kSiblingFolder, kDemoFolder}) {
        if (!MakeFolder(folder)) return false;
    }
    for (const wchar_t* file : kUninstallerFiles) {
        if (!Copy(source + L"\\" + file, kInstallFolder + L"\\" + file)) return false;
    }
    for (const wchar_t* file : kProductFiles) {
        if (!WriteFile(kInstallFolder + L"\\" + file, "Gadget Link\r\n")) return false;
    }
    const std::wstring service = kInstallFolder + L"\\bin\\GadgetService.exe";
    if (!Copy(serviceProgram, service) || !WriteFile(kSharedFolder + L"\\GadgetShared.dll", "shared\r\n") ||
        !WriteFile(kUserDocument, "My notes about the gadgets.\r\n") ||
        !WriteFile(kSiblingFolder + L"\\backup.dat", "a backup the user made\r\n")) {
        return false;
    }
    const std::wstring program = kInstallFolder + L"\\bin\\GadgetLink.exe";
    if (!MakeShortcut(kStartMenu + L"\\Gadget Link.lnk", program) ||
        !MakeShortcut(kStartMenu + L"\\Uninstall Gadget Link.lnk", kInstallFolder + L"\\Uninst.exe") ||
        !MakeShortcut(kDesktopLink, program)) {
        return false;
    }
    if (!SetValue(HKEY_LOCAL_MACHINE, kProductKey + L"\\Settings", L"Language", L"en") ||
        !SetValue(HKEY_LOCAL_MACHINE, kProductKey, L"Path", kInstallFolder) ||
        !SetValue(HKEY_CURRENT_USER, kProductKey + L"\\Recent", L"Device", L"Gadget 1") ||
        !SetValue(HKEY_CURRENT_USER, kCompanyKey + L"\\Other Product", L"Path", L"elsewhere") ||
        !SetValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayName", L"Gadget Link") ||
        !SetValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", kInstallFolder) ||
        !SetValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", kInstallFolder + L"\\Uninst.exe")) {
        return false;
    }
    return InstallService(service);
}

int ListDemoProduct() {
    int wrong = 0;
    std::printf("What is left of Gadget Link:\n");
    for (const Item& item : ProductItems()) {
        std::printf("  %-5s %s\n", item.present ? "LEFT" : "gone", base::WideToUtf8(item.name).c_str());
        if (item.present) ++wrong;
    }
    std::printf("Not the product's, kept:\n");
    for (const Item& item : OtherItems()) {
        std::printf("  %-7s %s\n", item.present ? "kept" : "MISSING", base::WideToUtf8(item.name).c_str());
        if (!item.present) ++wrong;
    }
    return wrong;
}
