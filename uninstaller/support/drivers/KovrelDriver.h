// The Kovrel driver's control device "\\.\<name>": a one-byte read tells whether one of
// its devices is in use, and a device-control request makes it clear the information
// of its virtual COM ports before the COM-port driver is removed.
#pragma once

#include <windows.h>

// The control device's name for the in-use test and the clear request.
constexpr wchar_t KOVREL_DEVICE_NAME[] = L"kovrel";

// Device-control code of the clear request: device type 0x8060, function 0x871,
// METHOD_BUFFERED, FILE_ANY_ACCESS.
constexpr DWORD KOVREL_IOCTL_CLEAR_COM_INFO = 0x806021C4;

// The four calls on the device, in the shape of CreateFileW, ReadFile, DeviceIoControl
// and CloseHandle without security attributes, template or overlapped I/O.
struct KovrelDeviceIo {
    HANDLE(WINAPI* open)(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
    BOOL(WINAPI* read)(HANDLE device, void* buffer, DWORD size, DWORD* bytesRead);
    BOOL(WINAPI* control)(HANDLE device, DWORD code, void* input, DWORD inputSize, void* output, DWORD outputSize,
                          DWORD* bytesReturned);
    BOOL(WINAPI* close)(HANDLE device);
};
// Tests stand in for the driver, which Wine cannot load. Null: the real device.
void SetKovrelDeviceIo(const KovrelDeviceIo* io);

// INVALID_HANDLE_VALUE when the device cannot be opened (the driver is not loaded).
HANDLE OpenKovrelDevice(const wchar_t* name);
int CloseKovrelDevice(HANDLE device);

// True only when one byte could be read and it is 1. The device is always closed.
bool IsDeviceConnected(const wchar_t* name);

// The clear request on an open device; 1 when the driver accepted it.
int SendClearComInfoRequest(HANDLE device);
