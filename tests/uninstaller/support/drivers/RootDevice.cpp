#include "RootDevice.h"

#include <windows.h>
#include <setupapi.h>
#include <cfgmgr32.h>

RootDevice::RootDevice(const wchar_t* className, const std::wstring& hardwareId, const std::wstring& friendlyName,
                       const std::wstring& portName) {
    GUID classGuid;
    DWORD classes = 0;
    if (!::SetupDiClassGuidsFromNameW(className, &classGuid, 1, &classes) || classes == 0) return;
    HDEVINFO devices = ::SetupDiCreateDeviceInfoList(&classGuid, nullptr);
    if (devices == INVALID_HANDLE_VALUE) return;
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof(device);
    std::wstring ids = hardwareId + std::wstring(2, L'\0');
    std::wstring name = friendlyName + L'\0';
    bool made = ::SetupDiCreateDeviceInfoW(devices, className, &classGuid, nullptr, nullptr, DICD_GENERATE_ID,
                                           &device) &&
                ::SetupDiSetDeviceRegistryPropertyW(devices, &device, SPDRP_HARDWAREID,
                                                    reinterpret_cast<const BYTE*>(ids.data()),
                                                    static_cast<DWORD>(ids.size() * sizeof(wchar_t))) &&
                (friendlyName.empty() ||
                 ::SetupDiSetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME,
                                                     reinterpret_cast<const BYTE*>(name.data()),
                                                     static_cast<DWORD>(name.size() * sizeof(wchar_t)))) &&
                ::SetupDiCallClassInstaller(DIF_REGISTERDEVICE, devices, &device);
    if (made && !portName.empty()) {
        HKEY key = ::SetupDiCreateDevRegKeyW(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
        made = key != INVALID_HANDLE_VALUE &&
               ::RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(portName.c_str()),
                                static_cast<DWORD>((portName.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
        if (key != INVALID_HANDLE_VALUE) ::RegCloseKey(key);
    }
    wchar_t id[MAX_DEVICE_ID_LEN] = {};
    if (made && ::SetupDiGetDeviceInstanceIdW(devices, &device, id, MAX_DEVICE_ID_LEN, nullptr)) instanceId_ = id;
    ::SetupDiDestroyDeviceInfoList(devices);
}

RootDevice::~RootDevice() { Remove(); }

void RootDevice::Remove() {
    if (instanceId_.empty() || !DeviceExists(instanceId_)) return;
    HDEVINFO devices = ::SetupDiCreateDeviceInfoList(nullptr, nullptr);
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof(device);
    if (::SetupDiOpenDeviceInfoW(devices, instanceId_.c_str(), nullptr, 0, &device))
        ::SetupDiCallClassInstaller(DIF_REMOVE, devices, &device);
    ::SetupDiDestroyDeviceInfoList(devices);
}

bool DeviceExists(const std::wstring& instanceId) {
    HDEVINFO devices = ::SetupDiCreateDeviceInfoList(nullptr, nullptr);
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof(device);
    const bool exists = ::SetupDiOpenDeviceInfoW(devices, instanceId.c_str(), nullptr, 0, &device) != FALSE;
    ::SetupDiDestroyDeviceInfoList(devices);
    return exists;
}
