#include "uninstaller/support/drivers/KovrelDriver.h"

#include "base/Format.h"

namespace {

HANDLE WINAPI OpenDevice(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    return ::CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}
BOOL WINAPI ReadDevice(HANDLE device, void* buffer, DWORD size, DWORD* bytesRead) {
    return ::ReadFile(device, buffer, size, bytesRead, nullptr);
}
BOOL WINAPI ControlDevice(HANDLE device, DWORD code, void* input, DWORD inputSize, void* output, DWORD outputSize,
                          DWORD* bytesReturned) {
    return ::DeviceIoControl(device, code, input, inputSize, output, outputSize, bytesReturned, nullptr);
}
BOOL WINAPI CloseDevice(HANDLE device) { return ::CloseHandle(device); }

constexpr KovrelDeviceIo kSystemIo = {OpenDevice, ReadDevice, ControlDevice, CloseDevice};
KovrelDeviceIo g_io = kSystemIo;

}  // namespace

void SetKovrelDeviceIo(const KovrelDeviceIo* io) { g_io = io ? *io : kSystemIo; }

HANDLE OpenKovrelDevice(const wchar_t* name) {
    if (name == nullptr) return INVALID_HANDLE_VALUE;
    wchar_t path[MAX_PATH];
    base::FormatTo(path, L"\\\\.\\%s", name);
    const HANDLE device = g_io.open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0);
    return device ? device : INVALID_HANDLE_VALUE;
}

int CloseKovrelDevice(HANDLE device) {
    g_io.close(device);
    return 1;
}

bool IsDeviceConnected(const wchar_t* name) {
    const HANDLE device = OpenKovrelDevice(name);
    if (device == INVALID_HANDLE_VALUE) return false;
    BYTE inUse = 0;
    DWORD bytesRead = 0;
    const BOOL read = g_io.read(device, &inUse, 1, &bytesRead);
    CloseKovrelDevice(device);
    return read && bytesRead == 1 && inUse == 1;
}

int SendClearComInfoRequest(HANDLE device) {
    BYTE request[8] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00};
    DWORD returned = 0;
    return g_io.control(device, KOVREL_IOCTL_CLEAR_COM_INFO, request, sizeof(request), nullptr, 0, &returned) ? 1
                                                                                                             : 0;
}
