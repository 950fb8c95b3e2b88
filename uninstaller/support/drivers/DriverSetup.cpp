#include "uninstaller/support/drivers/DriverSetup.h"

#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/support/drivers/DriverDevices.h"
#include "uninstaller/support/drivers/DriverInf.h"
#include "uninstaller/support/drivers/KovrelDriver.h"
#include "uninstaller/support/ini/IniList.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/services/Services.h"
#include "uninstaller/support/system/OsKind.h"
#include "uninstaller/support/system/Paths.h"
#include "uninstaller/support/system/Registry.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr size_t kPathChars = 260;
constexpr size_t kVersionChars = 64;

const wchar_t* FileNameOf(const wchar_t* path) {
    const wchar_t* slash = std::wcsrchr(path, L'\\');
    return slash ? slash + 1 : path;
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// Clears the read-only and then the hidden attribute of an existing file; 1 when the
// file exists and both were cleared.
int ClearReadOnlyHidden(const wchar_t* path) {
    const DWORD attributes = ::GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
    if (!::SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY)) return 0;
    const DWORD rest = attributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    return ::SetFileAttributesW(path, rest ? rest : FILE_ATTRIBUTE_NORMAL) ? 1 : 0;
}

// The folder "drivers" under the system folder.
bool DriversFolder(wchar_t (&folder)[kPathChars]) {
    const UINT length = ::GetSystemDirectoryW(folder, kPathChars);
    if (length == 0 || length >= kPathChars) return false;
    return AppendPath(folder, kPathChars, L"drivers") >= 0;
}

// Whether both paths name the same existing folder, by its identity on its volume: a
// path may reach the drivers folder through another spelling (a short name, "..", a
// link), and another folder may be spelt much like it.
bool IsSameFolder(const wchar_t* a, const wchar_t* b) {
    const auto identity = [](const wchar_t* path, BY_HANDLE_FILE_INFORMATION* info) {
        base::UniqueHandle folder(::CreateFileW(path, FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return folder && ::GetFileInformationByHandle(folder.Get(), info) &&
               (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    };
    BY_HANDLE_FILE_INFORMATION infoA;
    BY_HANDLE_FILE_INFORMATION infoB;
    return identity(a, &infoA) && identity(b, &infoB) && infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber &&
           infoA.nFileIndexHigh == infoB.nFileIndexHigh && infoA.nFileIndexLow == infoB.nFileIndexLow;
}

// The driver image that a service key names, when the key opens and has an ImagePath.
bool ServiceImageFile(const wchar_t* keyPath, wchar_t (&path)[kPathChars]) {
    wchar_t image[kPathChars + 1] = {};  // one more than read: the text stays terminated
    DWORD type = 0;
    DWORD bytes = kPathChars * sizeof(wchar_t);
    if (!ReadRegistryValue(HKEY_LOCAL_MACHINE, keyPath, L"ImagePath", image, &bytes, &type) ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return false;
    }
    return DriverImageFilePath(image, path, kPathChars);
}

class DriverSetupRun {
public:
    DriverSetupRun(HWND window, const DriverRequest& request, ResultCode* result)
        : window_(window), request_(request), result_(result), system_(GetDriverSystem()) {
        base::CopyText(infPath_, base::FieldText(request.infPath));
        base::CopyText(packagePath_, base::FieldText(request.packagePath));
        base::CopyText(targetOs_, base::FieldText(request.targetOs));
    }
    ~DriverSetupRun() { FreeRecords(entries_); }
    DriverSetupRun(const DriverSetupRun&) = delete;
    DriverSetupRun& operator=(const DriverSetupRun&) = delete;

    int Run();

private:
    int End(ResultCode code, int returned);
    bool IsClass(const wchar_t* name) const { return _wcsicmp(className_, name) == 0; }
    bool CheckDriverFiles() const;
    // Whether the driver is installed; Unknown when the system could not be asked.
    enum class Presence { Missing, Installed, Unknown };
    Presence FindDeviceByHardwareId() const;
    bool GetDriverVersions(unsigned long long* installedVersion, unsigned long long* infVersion) const;
    bool DeviceInUse() const;
    void InstallDriver();
    bool CopyAndUpdateDriver(const wchar_t* sourcePath, bool* restart);
    bool UpdateOrCreateDevice(bool* restart);
    bool CreateDeviceAndInstall(bool* restart);
    void UninstallDriver();
    void ResolveDriverImagePaths();
    bool RemoveDevices(bool* restart) const;
    enum class PackageRemoval { Removed, NotListed, Failed };
    PackageRemoval RemoveDriverPackages(bool* restart) const;
    bool IsInUse(const wchar_t* path, DWORD error) const;
    bool DeleteDriverFiles(bool* restart) const;

    HWND window_;
    const DriverRequest& request_;
    ResultCode* result_;
    const DriverSystem& system_;
    wchar_t infPath_[kPathChars] = {};
    wchar_t packagePath_[kPathChars] = {};
    wchar_t targetOs_[32] = {};
    DWORD osFlags_ = 0;
    wchar_t className_[DRIVER_CLASS_CHARS] = {};
    wchar_t hardwareId_[DRIVER_ID_CHARS] = {};
    DriverFileEntry* entries_ = nullptr;
    int files_ = 0;  // the entries that name a file
    bool installed_ = false;
};

int DriverSetupRun::End(ResultCode code, int returned) {
    *result_ = code;
    wchar_t text[96] = {};
    GetResultCodeText(code, text, std::size(text));
    LogPrint(L"---ZvSetupDriver(%s)---", text);
    return returned;
}

int DriverSetupRun::Run() {
    const uint16_t mode = request_.mode;
    wchar_t folder[kPathChars] = {};
    LogPrint(L"--- ZvSetupDriver() ---");
    ::GetSystemDirectoryW(folder, kPathChars);
    LogPrint(L"  System Folder         : %s", folder);
    folder[0] = 0;
    ::GetWindowsDirectoryW(folder, kPathChars);
    LogPrint(L"  Windows Folder[Normal]: %s", folder);
    if (GetOsKind(&osFlags_) < OS_WINNT4) return End(RESULT_NOT_TARGET_OS, 1);
    folder[0] = 0;
    GetSystemWindowsFolder(folder, kPathChars);
    LogPrint(L"  Windows Folder[Multi] : %s", folder);

    // A missing INF is a missing file, not a system this driver does not serve. Nothing
    // else says which driver is the product's: a staged package of the same original
    // file name may well be another vendor's, so none is taken in its place.
    if (!FileExists(infPath_)) {
        LogPrint(L"  Inf File is not found : %s", infPath_);
        return End(RESULT_FILE_MISSING, 0);
    }
    // No [SourceDisksFiles] section at all (-1) counts as an empty one: the INF names no
    // file that this system could take.
    const int count = CountSourceDisksFiles(osFlags_, infPath_);
    if (count <= 0) return End(RESULT_NOT_TARGET_OS, 1);
    entries_ = AllocateRecords<DriverFileEntry>(static_cast<size_t>(count));
    if (entries_ == nullptr) return End(RESULT_OUT_OF_MEMORY, 0);
    if (!ParseDriverInf(osFlags_, infPath_, targetOs_, className_, hardwareId_, entries_, count, &files_))
        return End(RESULT_FILE_MISSING, 0);
    if (!CheckDriverFiles()) return End(RESULT_FILE_MISSING, 0);

    LogPrint(L"  InfFile   : %s", infPath_);
    LogPrint(L"  HardWareId: %s", hardwareId_);
    LogPrint(L"  Guid      : %s", className_);
    LogPrint(L"  Mode      : 0x%08x", mode);
    LogPrint(L"  Size      : 0x%08x", request_.size);
    for (int i = 0; i < files_; ++i)
        LogPrint(L"  %d. Service, SysFile : %s - %s", i + 1, entries_[i].serviceName, entries_[i].sysPath);

    LogPrint(L"[1] Check Driver Installed");
    const bool netTrans = IsClass(L"NetTrans");
    Presence presence;
    if (netTrans) {
        const ServicePresence service = QueryServiceInstalled(hardwareId_, nullptr);
        presence = service == ServicePresence::Unknown     ? Presence::Unknown
                   : service == ServicePresence::Installed ? Presence::Installed
                                                           : Presence::Missing;
    } else {
        presence = FindDeviceByHardwareId();
    }
    // A list that could not be read is no missing driver: an install would add a second
    // device and a check would answer for a driver it did not see.
    if (presence == Presence::Unknown) return End(RESULT_REGISTRY_READ_FAILED, 0);
    installed_ = presence == Presence::Installed;
    if (mode == COMPONENT_MODE_INSTALL)
        LogPrint(installed_ ? L"  --> Driver is Over Write." : L"  --> Driver is New Write.");
    else
        LogPrint(installed_ ? L"  --> Driver is found." : L"  --> Driver is nothing.");
    if (mode == COMPONENT_MODE_ICHECK) return End(installed_ ? RESULT_INSTALLED : RESULT_NOT_INSTALLED, 1);

    LogPrint(L"[2] Get Driver Information");
    unsigned long long installedVersion = 0;
    unsigned long long infVersion = 0;
    if (!netTrans && !GetDriverVersions(&installedVersion, &infVersion))
        return End(RESULT_REGISTRY_READ_FAILED, 0);
    ResultCode comparison;
    if (installedVersion == infVersion) {
        LogPrint(L"  --> Driver Version is same.");
        comparison = RESULT_SAME_COMPONENT;
    } else if (installedVersion > infVersion) {
        LogPrint(L"  --> Installled Driver Version is new.");
        comparison = RESULT_NEW_COMPONENT;
    } else {
        LogPrint(L"  --> New Driver Version is new.");
        comparison = RESULT_OLD_COMPONENT;
    }
    if (mode == COMPONENT_MODE_VCHECK) return End(comparison, 1);

    LogPrint(L"[3] Check Driver Connection");
    if (DeviceInUse()) return End(RESULT_IN_CONNECTION, 1);
    LogPrint(L"  Driver is free.");

    if (mode == COMPONENT_MODE_INSTALL) {
        LogPrint(L"[4] Install Driver");
        InstallDriver();
    } else if (mode == COMPONENT_MODE_UNINSTALL) {
        LogPrint(L"[4] Uninstall Driver");
        UninstallDriver();
    }
    return End(*result_, 0);
}

// Every driver file must be there to install or check it. A removal goes on without
// them: it removes what is installed, not the files beside the component list.
bool DriverSetupRun::CheckDriverFiles() const {
    for (int i = 0; i < files_; ++i) {
        if (FileExists(entries_[i].sysPath)) continue;
        LogPrint(L"  Driver File is not found : %s", entries_[i].sysPath);
        if (request_.mode != COMPONENT_MODE_UNINSTALL) return false;
    }
    return true;
}

DriverSetupRun::Presence DriverSetupRun::FindDeviceByHardwareId() const {
    std::vector<std::wstring> devices;
    const DWORD error = system_.findDevices(hardwareId_, &devices);
    if (error != 0) {
        LogPrint(L"    --> Error: 0x%08x", error);
        return Presence::Unknown;
    }
    if (devices.empty()) return Presence::Missing;
    LogPrint(L"  Driver is find! (%s)", hardwareId_);
    return Presence::Installed;
}

bool DriverSetupRun::GetDriverVersions(unsigned long long* installedVersion, unsigned long long* infVersion) const {
    wchar_t version[kVersionChars];
    if (!ReadInfDriverVersion(infPath_, version, kVersionChars)) return false;
    LogPrint(L"  INF Driver Version : %s", version);
    *infVersion = VersionNumber(version);
    if (!installed_) return true;
    std::vector<std::wstring> devices;
    const DWORD error = system_.findDevices(hardwareId_, &devices);
    if (error != 0) {
        LogPrint(L"    --> Error: 0x%08x", error);
        return false;
    }
    for (const std::wstring& device : devices) {
        // A device whose driver key does not open is passed over; the first one that
        // opens gives the installed version.
        if (system_.readDriverVersion(device.c_str(), version, kVersionChars) < 0) continue;
        LogPrint(L"  Registory Driver Version : %s", version);
        *installedVersion = VersionNumber(version);
        break;
    }
    return true;
}

bool DriverSetupRun::DeviceInUse() const {
    std::wstring name = entries_[0].serviceName;
    if (_wcsicmp(name.c_str(), L"DUMAR") == 0) name = L"KOVREL";
    name = Lower(name);
    if (name.find(L"vrel") == std::wstring::npos && name.find(L"tavix") == std::wstring::npos) return false;
    return IsDeviceConnected(name.c_str());
}

void DriverSetupRun::InstallDriver() {
    bool restart = false;
    bool installed;
    if (IsClass(L"USB") || IsClass(L"Ports")) {
        installed = CopyAndUpdateDriver(entries_[0].sysPath, &restart);
    } else if (IsClass(L"System")) {
        installed = UpdateOrCreateDevice(&restart);
    } else {
        *result_ = RESULT_NO_PROCESS;
        return;
    }
    if (!installed) {
        *result_ = RESULT_REGISTER_FAILED;
        return;
    }
    if (restart) {
        *result_ = RESULT_RESTART_REQUIRED;
        LogPrint(L"  Driver's reboot is required.");
    }
    LogPrint(L"  Driver Install OK.");
}

bool DriverSetupRun::CopyAndUpdateDriver(const wchar_t* sourcePath, bool* restart) {
    wchar_t drivers[kPathChars];
    wchar_t target[kPathChars];
    if (!DriversFolder(drivers) || !base::CopyText(target, drivers) ||
        AppendPath(target, kPathChars, FileNameOf(sourcePath)) < 0) {
        return false;
    }
    ClearReadOnlyHidden(target);
    if (!::CopyFileW(sourcePath, target, FALSE)) {
        LogPrint(L"    --> Error: 0x%08x", ::GetLastError());
        return false;
    }
    ClearReadOnlyHidden(target);

    LogPrint(L"  Copy OemInfo: %s, %s", infPath_, drivers);
    DWORD error = system_.copyOemInf(infPath_, drivers);
    if (error != 0) {
        LogPrint(L"  -- > Error: 0x%08x", error);
        return false;
    }
    bool reboot = false;
    error = system_.updateDriver(window_, hardwareId_, infPath_, &reboot);
    if (error == 0) {
        *restart = reboot;
        return true;
    }
    LogPrint(L"  [Pnp] is fault(0x%08x).", error);
    // Without a device of the id plugged in there is nothing to update: the staged
    // package serves the device when it comes. Any other failure is a failure.
    return error == ERROR_NO_SUCH_DEVINST;
}

bool DriverSetupRun::UpdateOrCreateDevice(bool* restart) {
    if (!installed_) return CreateDeviceAndInstall(restart);
    bool reboot = false;
    const DWORD error = system_.updateDriver(window_, hardwareId_, infPath_, &reboot);
    if (error != 0) {
        LogPrint(L"  [Pnp] is failed(0x%08x).", error);
        return false;
    }
    *restart = reboot;
    return true;
}

// A root-enumerated device for a driver without hardware. Each step is judged by its
// own result; a device whose driver could not be installed is removed again.
bool DriverSetupRun::CreateDeviceAndInstall(bool* restart) {
    std::wstring device;
    const wchar_t* step = L"Create Device Info";
    DWORD error = system_.createRootDevice(infPath_, hardwareId_, &device, &step);
    if (error == 0) {
        step = L"PlugAndPlay";
        bool reboot = false;
        error = system_.updateDriver(window_, hardwareId_, infPath_, &reboot);
        if (error == 0) {
            *restart = reboot;
        } else {
            DeviceRemoval removal;
            system_.removeDevice(device.c_str(), &removal);
        }
    }
    LogPrint(L"  [%s] is failed(0x%08x).", step, error);
    return error == 0;
}

void DriverSetupRun::UninstallDriver() {
    if (!IsClass(L"USB") && !IsClass(L"System") && !IsClass(L"Ports")) {
        *result_ = RESULT_NO_PROCESS;
        return;
    }
    bool restart = false;
    ResolveDriverImagePaths();
    if (!RemoveDevices(&restart)) {
        *result_ = RESULT_REMOVE_FAILED;
        return;
    }
    // Without the list of staged packages it is not known what of the driver stays, so
    // its files stay too; a package or file that stays is a failure, not a removal.
    const PackageRemoval packages = RemoveDriverPackages(&restart);
    if (packages == PackageRemoval::NotListed) {
        *result_ = RESULT_REMOVE_FAILED;
        return;
    }
    const bool filesDeleted = DeleteDriverFiles(&restart);
    if (packages == PackageRemoval::Failed || !filesDeleted) {
        *result_ = RESULT_REMOVE_FAILED;
        return;
    }
    if (restart) {
        *result_ = RESULT_RESTART_REQUIRED;
        LogPrint(L"  Driver's reboot is required.");
    }
}

// Only a file of the driver's own is deleted: one that the INF copies, in the folder
// where the installation put it, the drivers folder. A service's ImagePath alone ties
// nothing to the driver (the service may be another product's, or name any file on the
// disk): an image elsewhere or of another name is logged and left. Each entry's file is
// the INF's own of its position, whatever image its service names: taking the image
// instead would leave a file of the driver behind when a service names another entry's
// file.
void DriverSetupRun::ResolveDriverImagePaths() {
    wchar_t drivers[kPathChars] = {};
    if (!DriversFolder(drivers)) drivers[0] = 0;
    std::vector<std::wstring> copied;
    for (int i = 0; i < files_; ++i) copied.emplace_back(FileNameOf(entries_[i].sysPath));
    const auto isDriverFile = [&](const wchar_t* path) {
        const std::wstring name = FileNameOf(path);
        const bool named = std::any_of(copied.begin(), copied.end(), [&](const std::wstring& file) {
            return _wcsicmp(file.c_str(), name.c_str()) == 0;
        });
        return named && drivers[0] != 0 && IsSameFolder(PathFolder(path).c_str(), drivers);
    };
    for (int i = 0; i < files_; ++i) {
        DriverFileEntry& entry = entries_[i];
        wchar_t keyPath[kPathChars] = L"System\\CurrentControlSet\\Services";
        const bool keyNamed = entry.serviceName[0] != 0 && AppendPath(keyPath, kPathChars, entry.serviceName) >= 0;
        LogPrint(L"  Open Driver InfoPath : %s", keyPath);
        wchar_t path[kPathChars] = {};
        if (keyNamed && ServiceImageFile(keyPath, path) && !isDriverFile(path))
            LogPrint(L"  Not a file of the driver : %s", path);
        if (!drivers[0] || !base::CopyText(path, drivers) || AppendPath(path, kPathChars, copied[i].c_str()) < 0)
            path[0] = 0;
        LogPrint(L"  Delete SYS File      : %s", path);
        base::CopyText(entry.sysPath, path);
    }
}

// Every device of the id goes, not only the first: another one (a second port, or one
// that is not plugged in now) would keep the driver and its package in use. A device
// gone since the list was read (removed with its parent, or by another program) is
// removed already, no failure.
bool DriverSetupRun::RemoveDevices(bool* restart) const {
    std::vector<std::wstring> devices;
    DWORD error = system_.findDevices(hardwareId_, &devices);
    if (error != 0) {
        LogPrint(L"  Deleted Driver(1) is failed(%s). - 0x%08x", hardwareId_, error);
        return false;
    }
    bool allRemoved = true;
    for (const std::wstring& device : devices) {
        DeviceRemoval removal;
        error = system_.removeDevice(device.c_str(), &removal);
        if (error == ERROR_NO_SUCH_DEVINST) {
            LogPrint(L"  Device is gone already : %s", device);
            continue;
        }
        if (error != 0) {
            LogPrint(L"  Deleted Driver(1) is failed(%s). - 0x%08x", hardwareId_, error);
            allRemoved = false;
            continue;
        }
        LogPrint(L"  Deleted Driver : %s", device);
        if (!removal.paramsRead)
            LogPrint(L"  Deleted Driver(2) is failed(%s). - 0x%08x", hardwareId_, removal.paramsError);
        if (removal.restart) *restart = true;
    }
    return allRemoved;
}

// The driver store removes a package with its precompiled file and its store copy. A
// package that stays (one that a device of another id still uses among them) keeps the
// driver on the system, so it counts as a failure.
DriverSetupRun::PackageRemoval DriverSetupRun::RemoveDriverPackages(bool* restart) const {
    std::vector<StagedInf> staged;
    const DWORD listError = system_.listStagedInfs(&staged);
    if (listError != 0) {
        LogPrint(L"  Driver's File isn't Found. - 0x%08x", listError);
        return PackageRemoval::NotListed;
    }
    PackageRemoval outcome = PackageRemoval::Removed;
    for (const StagedInf& inf : staged) {
        if (!InfDescribesDriver(inf.path.c_str(), className_, targetOs_, hardwareId_)) continue;
        if (packagePath_[0]) {
            bool reboot = false;
            const DWORD error = system_.uninstallPackage(packagePath_, inf.path.c_str(), &reboot);
            LogPrint(L"  DriverStore Delete: %s, (0x%08x), Reboot : %d", inf.path, error, reboot ? 1 : 0);
            if (error == 0) {
                if (reboot) *restart = true;
                continue;
            }
        }
        const DWORD error = system_.uninstallOemInf(inf.path.c_str());
        LogPrint(L"  DriverStore Delete: %s, (0x%08x), Reboot : %d", inf.path, error, 0);
        if (error != 0) outcome = PackageRemoval::Failed;
    }
    return outcome;
}

// Whether a file that would not go is in use: a sharing violation says so. "Access
// denied" is said both for a mapped image, which Windows does not delete while it is
// loaded, and for a file whose access rules refuse us: only the image still opens for
// deletion.
bool DriverSetupRun::IsInUse(const wchar_t* path, DWORD error) const {
    if (error == ERROR_SHARING_VIOLATION) return true;
    if (error != ERROR_ACCESS_DENIED) return false;
    const DWORD opened = system_.openForDelete(path);
    return opened == 0 || opened == ERROR_SHARING_VIOLATION;
}

// Deletes the driver's files. A file in use goes at the restart. A file that Windows
// protects is Windows' own, which an INF may copy as well (a serial device's INF names
// usbser.sys): it is kept, untouched, and that is no failure. False when a file of the
// driver stays: refused by its access rules, or in use and not left to the restart.
bool DriverSetupRun::DeleteDriverFiles(bool* restart) const {
    bool deleted = true;
    for (int i = 0; i < files_; ++i) {
        const wchar_t* path = entries_[i].sysPath;
        LogPrint(L"  Delete SYS File : %s", path);
        if (!FileExists(path)) continue;
        if (system_.isWindowsFile(path)) {
            LogPrint(L"  Windows' own file, kept : %s", path);
            continue;
        }
        const DWORD attributes = ::GetFileAttributesW(path);
        ClearReadOnlyHidden(path);
        DWORD error = system_.deleteFile(path);
        if (error == 0) continue;
        LogPrint(L"    --> Error: 0x%08x", error);
        if (IsInUse(path, error)) {
            error = system_.deleteAtRestart(path);
            if (error == 0) {
                *restart = true;
                continue;
            }
            LogPrint(L"    --> Delete at restart Error: 0x%08x", error);
        }
        // What stays is as it was.
        if (attributes != INVALID_FILE_ATTRIBUTES) ::SetFileAttributesW(path, attributes);
        deleted = false;
    }
    return deleted;
}

}  // namespace

int ZvSetupDriver(HWND window, const DriverRequest* request, ResultCode* result) {
    if (result == nullptr) return 0;
    if (request == nullptr || request->size == 0 || request->infPath[0] == 0) {
        *result = RESULT_BAD_ARGUMENT;
        return 0;
    }
    *result = RESULT_SUCCESS;
    DriverSetupRun run(window, *request, result);
    return run.Run();
}

bool DriverImageFilePath(const wchar_t* imagePath, wchar_t* path, size_t capacity) {
    if (imagePath == nullptr || *imagePath == 0 || path == nullptr || capacity == 0) return false;
    path[0] = 0;
    std::wstring image = imagePath;
    if (image.rfind(L"\\??\\", 0) == 0) image.erase(0, 4);
    const bool absolute = (PathRootLength(image.c_str()) == 2 && image.size() > 2 && image[2] == L'\\') ||
                          image.rfind(L"\\\\", 0) == 0;
    if (absolute) return base::CopyText(path, capacity, image);

    std::wstring rest = image;
    const size_t systemRoot = Lower(image).find(L"systemroot");
    if (systemRoot != std::wstring::npos) {
        // What follows the word and the one character behind it ("\" or "%").
        const size_t restStart = systemRoot + 10 + 1;
        rest = restStart < image.size() ? image.substr(restStart) : std::wstring();
    }
    // SystemRoot is the Windows folder as the system knows it, never the environment's
    // variable: that one is the starting user's to set, and would steer which file this
    // run, with an administrator's rights, takes for the driver's.
    wchar_t folder[kPathChars] = {};
    if (!GetSystemWindowsFolder(folder, kPathChars)) return false;
    if (!rest.empty() && AppendPath(folder, kPathChars, rest.c_str()) < 0) return false;
    return base::CopyText(path, capacity, folder);
}
