#include "uninstaller/support/components/ComPorts.h"

#include "uninstaller/support/drivers/DriverDevices.h"
#include "uninstaller/support/drivers/KovrelDriver.h"
#include "uninstaller/support/log/Log.h"

#include <cwchar>

namespace {

constexpr size_t kNameChars = 260;
constexpr size_t kMaximumPorts = 256;

ComPortPolling g_polling = DefaultComPortPolling();

std::wstring FriendlyName(HDEVINFO devices, SP_DEVINFO_DATA* device) {
    wchar_t name[kNameChars + 1] = {};
    if (!::SetupDiGetDeviceRegistryPropertyW(devices, device, SPDRP_FRIENDLYNAME, nullptr,
                                             reinterpret_cast<BYTE*>(name), kNameChars * sizeof(wchar_t), nullptr))
        return std::wstring();
    return name;
}

std::wstring PortName(HDEVINFO devices, SP_DEVINFO_DATA* device) {
    wchar_t name[kNameChars] = {};
    ReadDeviceKeyText(devices, device, DIREG_DEV, L"PortName", name, kNameChars);
    return name;
}

bool DumarPortLeft() {
    std::vector<ComPort> ports;
    EnumComPorts(&ports, kMaximumPorts);
    for (const ComPort& port : ports) {
        if (_wcsnicmp(port.friendlyName.c_str(), L"dumar driver", 12) == 0) return true;
    }
    return false;
}

}  // namespace

int EnumComPorts(std::vector<ComPort>* ports, size_t maximum) {
    ports->clear();
    GUID classGuid;
    DWORD classes = 0;
    if (!::SetupDiClassGuidsFromNameW(L"PORTS", &classGuid, 1, &classes) || classes == 0) return 0;
    UniqueDeviceInfoSet devices(::SetupDiGetClassDevsW(&classGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_PROFILE));
    if (!devices) return 0;
    for (DWORD index = 0; ports->size() < maximum; ++index) {
        SP_DEVINFO_DATA device = {};
        device.cbSize = sizeof(device);
        if (!::SetupDiEnumDeviceInfo(devices.Get(), index, &device)) break;
        ComPort port{PortName(devices.Get(), &device), FriendlyName(devices.Get(), &device)};
        if (_wcsnicmp(port.portName.c_str(), L"COM", 3) == 0) ports->push_back(std::move(port));
    }
    return static_cast<int>(ports->size());
}

ClearComInfoResult Kovrel_AllClearComInfo() {
    const HANDLE device = OpenKovrelDevice(KOVREL_DEVICE_NAME);
    if (device == INVALID_HANDLE_VALUE) return CLEAR_COM_NO_DEVICE;
    const int accepted = SendClearComInfoRequest(device);
    CloseKovrelDevice(device);
    if (!accepted) return CLEAR_COM_REQUEST_FAILED;
    for (DWORD look = 0; look < g_polling.looks; ++look) {
        if (!DumarPortLeft()) return CLEAR_COM_CLEARED;
        LogPrint(L"    Kovrel_AllClearComInfo [dumar driver] exists.");
        ::Sleep(g_polling.intervalMs);
    }
    return CLEAR_COM_TIMED_OUT;
}

ComPortPolling DefaultComPortPolling() { return ComPortPolling{1000, 30}; }

void SetComPortPolling(const ComPortPolling& polling) { g_polling = polling; }
