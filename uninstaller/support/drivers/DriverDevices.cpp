#include "uninstaller/support/drivers/DriverDevices.h"

#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/support/system/Paths.h"
#include "uninstaller/support/system/Registry.h"
#include "uninstaller/support/system/SystemFunction.h"

#include <cwchar>

namespace {

// Some calls fail without setting an error; a failure must never read as 0.
DWORD LastErrorOfFailure() {
    const DWORD error = ::GetLastError();
    return error != 0 ? error : ERROR_GEN_FAILURE;
}

// A device registry property, in a buffer that grows as long as the call asks for more.
bool GetDeviceProperty(HDEVINFO devices, SP_DEVINFO_DATA* device, DWORD property, std::vector<BYTE>* value) {
    value->assign(512, 0);
    for (;;) {
        DWORD needed = 0;
        if (::SetupDiGetDeviceRegistryPropertyW(devices, device, property, nullptr, value->data(),
                                                static_cast<DWORD>(value->size()), &needed)) {
            // Two more zero characters keep a multi-string closed whatever was stored.
            value->resize(value->size() + 2 * sizeof(wchar_t), 0);
            return true;
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= value->size()) return false;
        value->assign(needed, 0);
    }
}

bool HardwareIdsHold(const std::vector<BYTE>& ids, const wchar_t* hardwareId) {
    const auto* id = reinterpret_cast<const wchar_t*>(ids.data());
    const wchar_t* end = id + ids.size() / sizeof(wchar_t);
    while (id < end && *id) {
        if (_wcsicmp(id, hardwareId) == 0) return true;
        id += std::wcslen(id) + 1;
    }
    return false;
}

bool InstanceIdOf(HDEVINFO devices, SP_DEVINFO_DATA* device, std::wstring* instanceId) {
    DWORD needed = 0;
    ::SetupDiGetDeviceInstanceIdW(devices, device, nullptr, 0, &needed);
    if (needed == 0) return false;
    std::wstring id(needed, L'\0');
    if (!::SetupDiGetDeviceInstanceIdW(devices, device, id.data(), needed, nullptr)) return false;
    id.resize(std::wcslen(id.c_str()));
    *instanceId = std::move(id);
    return true;
}

// A set holding the one device of the instance id.
UniqueDeviceInfoSet OpenDevice(const wchar_t* instanceId, SP_DEVINFO_DATA* device, DWORD* error) {
    UniqueDeviceInfoSet devices(::SetupDiCreateDeviceInfoList(nullptr, nullptr));
    if (!devices) {
        *error = LastErrorOfFailure();
        return devices;
    }
    *device = {};
    device->cbSize = sizeof(*device);
    if (!::SetupDiOpenDeviceInfoW(devices.Get(), instanceId, nullptr, 0, device)) {
        *error = LastErrorOfFailure();
        devices.Reset();
        return devices;
    }
    *error = 0;
    return devices;
}

DWORD FindDevices(const wchar_t* hardwareId, std::vector<std::wstring>* instanceIds) {
    instanceIds->clear();
    UniqueDeviceInfoSet devices(::SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES));
    if (!devices) return LastErrorOfFailure();
    std::vector<BYTE> ids;
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA device = {};
        device.cbSize = sizeof(device);
        if (!::SetupDiEnumDeviceInfo(devices.Get(), index, &device)) {
            const DWORD error = ::GetLastError();
            return error == ERROR_NO_MORE_ITEMS ? 0 : LastErrorOfFailure();
        }
        if (!GetDeviceProperty(devices.Get(), &device, SPDRP_HARDWAREID, &ids)) continue;
        if (!HardwareIdsHold(ids, hardwareId)) continue;
        std::wstring instanceId;
        if (InstanceIdOf(devices.Get(), &device, &instanceId)) instanceIds->push_back(std::move(instanceId));
    }
}

int ReadDriverVersion(const wchar_t* instanceId, wchar_t* version, size_t capacity) {
    if (capacity == 0) return -1;
    version[0] = 0;
    SP_DEVINFO_DATA device;
    DWORD error = 0;
    UniqueDeviceInfoSet devices = OpenDevice(instanceId, &device, &error);
    if (!devices) return -1;
    return ReadDeviceKeyText(devices.Get(), &device, DIREG_DRV, L"DriverVersion", version, capacity);
}

DWORD RemoveDevice(const wchar_t* instanceId, DeviceRemoval* outcome) {
    *outcome = DeviceRemoval{};
    SP_DEVINFO_DATA device;
    DWORD error = 0;
    UniqueDeviceInfoSet devices = OpenDevice(instanceId, &device, &error);
    if (!devices) return error;
    // Global removal is also what DIF_REMOVE does without these parameters, so a system
    // that does not keep them still removes the device everywhere.
    SP_REMOVEDEVICE_PARAMS params = {};
    params.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
    params.ClassInstallHeader.InstallFunction = DIF_REMOVE;
    params.Scope = DI_REMOVEDEVICE_GLOBAL;
    params.HwProfile = 0;
    ::SetupDiSetClassInstallParamsW(devices.Get(), &device, &params.ClassInstallHeader, sizeof(params));
    if (!::SetupDiCallClassInstaller(DIF_REMOVE, devices.Get(), &device)) return LastErrorOfFailure();
    SP_DEVINSTALL_PARAMS_W installParams = {};
    installParams.cbSize = sizeof(installParams);
    if (::SetupDiGetDeviceInstallParamsW(devices.Get(), &device, &installParams)) {
        outcome->paramsRead = true;
        outcome->restart = (installParams.Flags & (DI_NEEDREBOOT | DI_NEEDRESTART)) != 0;
    } else {
        outcome->paramsError = LastErrorOfFailure();
    }
    return 0;
}

DWORD CreateRootDevice(const wchar_t* infPath, const wchar_t* hardwareId, std::wstring* instanceId,
                       const wchar_t** failedStep) {
    GUID classGuid = {};
    constexpr DWORD kClassChars = 128;
    wchar_t className[kClassChars] = {};
    *failedStep = L"Get Inf Class";
    if (!::SetupDiGetINFClassW(infPath, &classGuid, className, kClassChars, nullptr))
        return LastErrorOfFailure();
    *failedStep = L"Create Inf List";
    UniqueDeviceInfoSet devices(::SetupDiCreateDeviceInfoList(&classGuid, nullptr));
    if (!devices) return LastErrorOfFailure();

    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof(device);
    *failedStep = L"Create Device Info";
    if (!::SetupDiCreateDeviceInfoW(devices.Get(), className, &classGuid, nullptr, nullptr, DICD_GENERATE_ID,
                                    &device)) {
        return LastErrorOfFailure();
    }
    // The hardware id as a list of one: the id, its terminator and the list's.
    std::wstring ids = hardwareId;
    ids.push_back(L'\0');
    ids.push_back(L'\0');
    *failedStep = L"Registry Property";
    if (!::SetupDiSetDeviceRegistryPropertyW(devices.Get(), &device, SPDRP_HARDWAREID,
                                             reinterpret_cast<const BYTE*>(ids.data()),
                                             static_cast<DWORD>(ids.size() * sizeof(wchar_t)))) {
        return LastErrorOfFailure();
    }
    *failedStep = L"Class Installer";
    if (!::SetupDiCallClassInstaller(DIF_REGISTERDEVICE, devices.Get(), &device)) return LastErrorOfFailure();
    if (!InstanceIdOf(devices.Get(), &device, instanceId)) return LastErrorOfFailure();
    return 0;
}

// From the system folder only: the uninstaller may run from a folder others can write to.
base::UniqueModule LoadSystemLibrary(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || AppendPath(path, MAX_PATH, name) < 0) return base::UniqueModule();
    return base::UniqueModule(::LoadLibraryW(path));
}

DWORD UpdateDriver(HWND parent, const wchar_t* hardwareId, const wchar_t* infPath, bool* restart) {
    *restart = false;
    base::UniqueModule newdev = LoadSystemLibrary(L"newdev.dll");
    if (!newdev) return ERROR_MOD_NOT_FOUND;
    using Function = BOOL(WINAPI*)(HWND, const wchar_t*, const wchar_t*, DWORD, BOOL*);
    const auto update = FindSystemFunction<Function>(newdev.Get(), "UpdateDriverForPlugAndPlayDevicesW");
    if (!update) return ERROR_PROC_NOT_FOUND;
    BOOL reboot = FALSE;
    constexpr DWORD kInstallFlagForce = 0x1;  // INSTALLFLAG_FORCE
    if (!update(parent, hardwareId, infPath, kInstallFlagForce, &reboot)) return LastErrorOfFailure();
    *restart = reboot != FALSE;
    return 0;
}

DWORD CopyOemInf(const wchar_t* infPath, const wchar_t* mediaFolder) {
    return ::SetupCopyOEMInfW(infPath, mediaFolder, SPOST_PATH, 0, nullptr, 0, nullptr, nullptr)
               ? 0
               : LastErrorOfFailure();
}

std::wstring OriginalInfName(const wchar_t* stagedPath) {
    DWORD needed = 0;
    if (!::SetupGetInfInformationW(stagedPath, INFINFO_INF_NAME_IS_ABSOLUTE, nullptr, 0, &needed) || needed == 0)
        return std::wstring();
    std::vector<BYTE> information(needed, 0);
    auto* info = reinterpret_cast<SP_INF_INFORMATION*>(information.data());
    if (!::SetupGetInfInformationW(stagedPath, INFINFO_INF_NAME_IS_ABSOLUTE, info, needed, nullptr))
        return std::wstring();
    SP_ORIGINAL_FILE_INFO_W original = {};
    original.cbSize = sizeof(original);
    if (!::SetupQueryInfOriginalFileInformationW(info, 0, nullptr, &original)) return std::wstring();
    original.OriginalInfName[MAX_PATH - 1] = 0;
    const wchar_t* name = std::wcsrchr(original.OriginalInfName, L'\\');
    return name ? name + 1 : original.OriginalInfName;
}

DWORD ListStagedInfs(std::vector<StagedInf>* infs) {
    infs->clear();
    wchar_t folder[MAX_PATH] = {};
    if (!GetSystemWindowsFolder(folder, MAX_PATH) || AppendPath(folder, MAX_PATH, L"inf") < 0)
        return ERROR_PATH_NOT_FOUND;
    wchar_t pattern[MAX_PATH];
    base::CopyText(pattern, folder);
    if (AppendPath(pattern, MAX_PATH, L"oem*.inf") < 0) return ERROR_PATH_NOT_FOUND;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? 0 : LastErrorOfFailure();
    }
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        wchar_t path[MAX_PATH];
        base::CopyText(path, folder);
        if (AppendPath(path, MAX_PATH, found.cFileName) < 0) continue;
        infs->push_back(StagedInf{path, OriginalInfName(path)});
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return 0;
}

DWORD UninstallOemInf(const wchar_t* stagedInfPath) {
    // The call takes the file's name in the INF folder, not its path.
    const wchar_t* name = std::wcsrchr(stagedInfPath, L'\\');
    return ::SetupUninstallOEMInfW(name ? name + 1 : stagedInfPath, 0, nullptr) ? 0 : LastErrorOfFailure();
}

DWORD UninstallPackage(const wchar_t* difxapiPath, const wchar_t* stagedInfPath, bool* restart) {
    *restart = false;
    // The library's own dependencies are looked up beside it.
    base::UniqueModule difxapi(::LoadLibraryExW(difxapiPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!difxapi) return ERROR_MOD_NOT_FOUND;
    using Function = DWORD(WINAPI*)(const wchar_t*, DWORD, const void*, BOOL*);
    const auto uninstall = FindSystemFunction<Function>(difxapi.Get(), "DriverPackageUninstallW");
    if (!uninstall) return ERROR_PROC_NOT_FOUND;
    BOOL reboot = FALSE;
    const DWORD error = uninstall(stagedInfPath, 0, nullptr, &reboot);
    *restart = reboot != FALSE;
    return error;
}

DWORD DeleteAtRestart(const wchar_t* path) {
    return ::MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? 0 : LastErrorOfFailure();
}

DWORD DeleteFileCall(const wchar_t* path) { return ::DeleteFileW(path) ? 0 : LastErrorOfFailure(); }

DWORD OpenForDelete(const wchar_t* path) {
    base::UniqueHandle file(::CreateFileW(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return file ? 0 : LastErrorOfFailure();
}

// sfc.dll is looked up at run time: Windows before 2000 has no file protection and no
// such library.
bool IsWindowsFile(const wchar_t* path) {
    base::UniqueModule sfc = LoadSystemLibrary(L"sfc.dll");
    if (!sfc) return false;
    using Function = BOOL(WINAPI*)(HANDLE, const wchar_t*);
    const auto isProtected = FindSystemFunction<Function>(sfc.Get(), "SfcIsFileProtected");
    return isProtected && isProtected(nullptr, path);
}

constexpr DriverSystem kSystemCalls = {FindDevices,      ReadDriverVersion, RemoveDevice,   CreateRootDevice,
                                       UpdateDriver,     CopyOemInf,        ListStagedInfs, UninstallOemInf,
                                       UninstallPackage, DeleteAtRestart,   DeleteFileCall, OpenForDelete,
                                       IsWindowsFile};
DriverSystem g_system = kSystemCalls;

}  // namespace

int ReadDeviceKeyText(HDEVINFO devices, SP_DEVINFO_DATA* device, DWORD keyType, const wchar_t* name, wchar_t* text,
                      size_t capacity) {
    if (capacity == 0) return -1;
    text[0] = 0;
    const HKEY opened = ::SetupDiOpenDevRegKey(devices, device, DICS_FLAG_GLOBAL, 0, keyType, KEY_READ);
    if (opened == INVALID_HANDLE_VALUE || opened == nullptr) return -1;
    base::UniqueRegKey key(opened);
    // One character more than the caller's room keeps the read text terminated.
    std::vector<wchar_t> value(capacity + 1, 0);
    DWORD type = 0;
    DWORD bytes = static_cast<DWORD>(capacity * sizeof(wchar_t));
    if (!ReadRegistryValue(key.Get(), nullptr, name, value.data(), &bytes, &type) || type != REG_SZ) return 0;
    base::CopyText(text, capacity, value.data());
    return 1;
}

void SetDriverSystem(const DriverSystem* system) { g_system = system ? *system : kSystemCalls; }

const DriverSystem& GetDriverSystem() { return g_system; }

const DriverSystem& SystemDriverCalls() { return kSystemCalls; }
