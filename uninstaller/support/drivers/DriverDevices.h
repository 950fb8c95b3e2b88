// The device and driver-store calls of the driver set-up, behind one replaceable table.
// The real table calls the Setup API, newdev.dll and difxapi.dll; tests install a world
// of their own (devices with hardware ids, staged packages) and check what was asked of
// it, since Wine reports success for the driver update and the driver-store removal
// without doing either.
#pragma once

#include <windows.h>
#include <setupapi.h>

#include "base/Handle.h"

#include <cstddef>
#include <string>
#include <vector>

// A device information set of the Setup API.
struct DeviceInfoSetTraits {
    using Type = HDEVINFO;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Type h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void Close(Type h) { ::SetupDiDestroyDeviceInfoList(h); }
};
using UniqueDeviceInfoSet = base::ScopedHandle<DeviceInfoSetTraits>;

// A text value of a device's hardware key (DIREG_DEV) or driver key (DIREG_DRV), cut to
// capacity - 1 characters: 1 read, 0 when the key opened but holds no such text (text
// empty), -1 when the key does not open.
int ReadDeviceKeyText(HDEVINFO devices, SP_DEVINFO_DATA* device, DWORD keyType, const wchar_t* name, wchar_t* text,
                      size_t capacity);

// What a device removal reported besides its own result.
struct DeviceRemoval {
    bool paramsRead = false;  // the device's install parameters could be read afterwards
    DWORD paramsError = 0;    // why they could not
    bool restart = false;     // DI_NEEDREBOOT or DI_NEEDRESTART was set
};

// A driver package staged in the system's INF folder.
struct StagedInf {
    std::wstring path;          // the full path of the oemNN.inf
    std::wstring originalName;  // the INF's file name before it was staged; empty when unknown
};

// Every call returns 0 or the Win32 error code of the failure, unless it says otherwise.
struct DriverSystem {
    // The instance ids of every device of every class, present or not, whose hardware-id
    // list holds `hardwareId` (compared without regard to case), in enumeration order.
    DWORD (*findDevices)(const wchar_t* hardwareId, std::vector<std::wstring>* instanceIds);
    // The "DriverVersion" of the device's driver key: 1 read, 0 when the key opened but
    // holds no such text (version empty), -1 when the key does not open.
    int (*readDriverVersion)(const wchar_t* instanceId, wchar_t* version, size_t capacity);
    // Removes the device, in every hardware profile (DIF_REMOVE).
    DWORD (*removeDevice)(const wchar_t* instanceId, DeviceRemoval* outcome);
    // Creates a root-enumerated device of the INF's setup class with the one hardware id
    // and registers it (DIF_REGISTERDEVICE). On failure `failedStep` names the step for
    // the log; on success `instanceId` names the new device.
    DWORD (*createRootDevice)(const wchar_t* infPath, const wchar_t* hardwareId, std::wstring* instanceId,
                              const wchar_t** failedStep);
    // Installs the INF's driver on the present devices of the hardware id
    // (UpdateDriverForPlugAndPlayDevicesW, forced). ERROR_NO_SUCH_DEVINST: no such
    // device is present.
    DWORD (*updateDriver)(HWND parent, const wchar_t* hardwareId, const wchar_t* infPath, bool* restart);
    // Stages the INF in the driver store with `mediaFolder` as its source location.
    DWORD (*copyOemInf)(const wchar_t* infPath, const wchar_t* mediaFolder);
    // The staged packages (oem*.inf) of the system's INF folder.
    DWORD (*listStagedInfs)(std::vector<StagedInf>* infs);
    // Removes a staged package and its precompiled file (SetupUninstallOEMInfW). A
    // package that a device still uses stays.
    DWORD (*uninstallOemInf)(const wchar_t* stagedInfPath);
    // Removes a staged package through the given difxapi.dll (DriverPackageUninstallW).
    // ERROR_MOD_NOT_FOUND or ERROR_PROC_NOT_FOUND when that library cannot be used.
    DWORD (*uninstallPackage)(const wchar_t* difxapiPath, const wchar_t* stagedInfPath, bool* restart);
    // Has the file deleted at the next restart (MoveFileExW, MOVEFILE_DELAY_UNTIL_REBOOT):
    // for a driver image that a loaded driver still holds.
    DWORD (*deleteAtRestart)(const wchar_t* path);
    // Deletes the file (DeleteFileW).
    DWORD (*deleteFile)(const wchar_t* path);
    // Opens the file for deletion and closes it again, sharing everything: a file that
    // is mapped as a loaded image opens so, one whose access rules refuse the deletion
    // does not.
    DWORD (*openForDelete)(const wchar_t* path);
    // Whether Windows protects the file as one of its own (SfcIsFileProtected); false
    // where the system has no file protection.
    bool (*isWindowsFile)(const wchar_t* path);
};

// Tests stand in for the system here. Null: the real calls.
void SetDriverSystem(const DriverSystem* system);
const DriverSystem& GetDriverSystem();
// The real calls, whatever stands in: for a stand-in that passes some of them on.
const DriverSystem& SystemDriverCalls();
