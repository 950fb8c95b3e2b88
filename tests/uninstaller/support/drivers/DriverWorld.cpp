#include "DriverWorld.h"

#include "base/Format.h"
#include "base/Text.h"

#include <algorithm>
#include <cwchar>

namespace {

DriverWorld* g_world = nullptr;

bool HoldsId(const WorldDevice& device, const wchar_t* hardwareId) {
    return std::any_of(device.hardwareIds.begin(), device.hardwareIds.end(),
                       [&](const std::wstring& id) { return _wcsicmp(id.c_str(), hardwareId) == 0; });
}

DWORD FindDevices(const wchar_t* hardwareId, std::vector<std::wstring>* instanceIds) {
    instanceIds->clear();
    if (g_world->findError != 0) return g_world->findError;
    for (const WorldDevice& device : g_world->devices) {
        if (HoldsId(device, hardwareId)) instanceIds->push_back(device.instanceId);
    }
    return 0;
}

int ReadDriverVersion(const wchar_t* instanceId, wchar_t* version, size_t capacity) {
    for (const WorldDevice& device : g_world->devices) {
        if (device.instanceId != instanceId) continue;
        if (device.driverVersion.empty()) return -1;
        base::CopyText(version, capacity, device.driverVersion);
        return 1;
    }
    return -1;
}

DWORD RemoveDevice(const wchar_t* instanceId, DeviceRemoval* outcome) {
    *outcome = DeviceRemoval{};
    g_world->calls.push_back(base::Format(L"remove %s", instanceId));
    auto& devices = g_world->devices;
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [&](const WorldDevice& device) { return device.instanceId == instanceId; });
    if (found == devices.end()) return ERROR_NO_SUCH_DEVINST;
    if (found->removeError != 0) return found->removeError;
    outcome->paramsRead = true;
    outcome->restart = found->removalNeedsRestart;
    devices.erase(found);
    return 0;
}

DWORD CreateRootDevice(const wchar_t*, const wchar_t* hardwareId, std::wstring* instanceId,
                       const wchar_t** failedStep) {
    g_world->calls.push_back(base::Format(L"create %s", hardwareId));
    if (g_world->createError != 0) {
        *failedStep = L"Class Installer";
        return g_world->createError;
    }
    *instanceId = g_world->AddDevice(hardwareId).instanceId;
    return 0;
}

DWORD UpdateDriver(HWND, const wchar_t* hardwareId, const wchar_t* infPath, bool* restart) {
    g_world->calls.push_back(base::Format(L"update %s %s", hardwareId, infPath));
    *restart = g_world->updateError == 0 && g_world->updateRestart;
    return g_world->updateError;
}

DWORD CopyOemInf(const wchar_t* infPath, const wchar_t* mediaFolder) {
    g_world->calls.push_back(base::Format(L"copy %s %s", infPath, mediaFolder));
    return g_world->copyError;
}

DWORD ListStagedInfs(std::vector<StagedInf>* infs) {
    infs->clear();
    if (g_world->listError != 0) return g_world->listError;
    *infs = g_world->staged;
    return 0;
}

void Unstage(const wchar_t* stagedInfPath) {
    auto& staged = g_world->staged;
    staged.erase(std::remove_if(staged.begin(), staged.end(),
                                [&](const StagedInf& inf) { return inf.path == stagedInfPath; }),
                 staged.end());
}

DWORD UninstallOemInf(const wchar_t* stagedInfPath) {
    g_world->calls.push_back(base::Format(L"uninstall %s", stagedInfPath));
    if (g_world->uninstallOemError != 0) return g_world->uninstallOemError;
    Unstage(stagedInfPath);
    return 0;
}

DWORD UninstallPackage(const wchar_t* difxapiPath, const wchar_t* stagedInfPath, bool* restart) {
    g_world->calls.push_back(base::Format(L"package %s %s", difxapiPath, stagedInfPath));
    *restart = g_world->packageError == 0 && g_world->packageRestart;
    if (g_world->packageError != 0) return g_world->packageError;
    Unstage(stagedInfPath);
    return 0;
}

// Nothing is scheduled for real: the test prefix would delete the file at its next start.
DWORD DeleteAtRestart(const wchar_t* path) {
    g_world->calls.push_back(base::Format(L"at restart %s", path));
    return g_world->restartDeleteError;
}

DWORD DeleteFileCall(const wchar_t* path) {
    if (g_world->deleteError != 0) return g_world->deleteError;
    return SystemDriverCalls().deleteFile(path);
}

DWORD OpenForDelete(const wchar_t* path) {
    if (g_world->openForDeleteError != 0) return g_world->openForDeleteError;
    return SystemDriverCalls().openForDelete(path);
}

bool IsWindowsFile(const wchar_t* path) {
    const auto& files = g_world->windowsFiles;
    return std::any_of(files.begin(), files.end(),
                       [&](const std::wstring& file) { return _wcsicmp(file.c_str(), path) == 0; });
}

constexpr DriverSystem kWorldCalls = {FindDevices,      ReadDriverVersion, RemoveDevice,   CreateRootDevice,
                                      UpdateDriver,     CopyOemInf,        ListStagedInfs, UninstallOemInf,
                                      UninstallPackage, DeleteAtRestart,   DeleteFileCall, OpenForDelete,
                                      IsWindowsFile};

}  // namespace

DriverWorld::DriverWorld() {
    g_world = this;
    SetDriverSystem(&kWorldCalls);
}

DriverWorld::~DriverWorld() {
    SetDriverSystem(nullptr);
    g_world = nullptr;
}

WorldDevice& DriverWorld::AddDevice(const std::wstring& hardwareId, const std::wstring& driverVersion) {
    WorldDevice device;
    device.instanceId = base::Format(L"ROOT\\WORLD\\%04d", nextDevice_++);
    device.hardwareIds.push_back(hardwareId);
    device.driverVersion = driverVersion;
    devices.push_back(device);
    return devices.back();
}

bool DriverWorld::HasDevice(const std::wstring& instanceId) const {
    return std::any_of(devices.begin(), devices.end(),
                       [&](const WorldDevice& device) { return device.instanceId == instanceId; });
}

size_t DriverWorld::DevicesWithId(const std::wstring& hardwareId) const {
    return static_cast<size_t>(std::count_if(devices.begin(), devices.end(), [&](const WorldDevice& device) {
        return HoldsId(device, hardwareId.c_str());
    }));
}

std::vector<std::wstring> DriverWorld::CallsStartingWith(const std::wstring& prefix) const {
    std::vector<std::wstring> found;
    for (const std::wstring& call : calls) {
        if (call.rfind(prefix, 0) == 0) found.push_back(call);
    }
    return found;
}
