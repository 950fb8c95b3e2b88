#include "FakeKovrelDevice.h"

#include "uninstaller/support/drivers/KovrelDriver.h"

namespace {

FakeKovrelDevice* g_device = nullptr;
const HANDLE kHandle = reinterpret_cast<HANDLE>(0x5151);

HANDLE WINAPI Open(const wchar_t* path, DWORD, DWORD, DWORD, DWORD) {
    g_device->opened.emplace_back(path);
    return g_device->present ? kHandle : INVALID_HANDLE_VALUE;
}
BOOL WINAPI Read(HANDLE, void* buffer, DWORD, DWORD* bytesRead) {
    *static_cast<BYTE*>(buffer) = g_device->inUse;
    *bytesRead = 1;
    return TRUE;
}
BOOL WINAPI Control(HANDLE, DWORD code, void*, DWORD, void*, DWORD, DWORD*) {
    if (code != KOVREL_IOCTL_CLEAR_COM_INFO) return FALSE;
    ++g_device->requests;
    if (g_device->requestResult && g_device->onRequest) g_device->onRequest();
    return g_device->requestResult;
}
BOOL WINAPI Close(HANDLE) { return TRUE; }

constexpr KovrelDeviceIo kFakeIo = {Open, Read, Control, Close};

}  // namespace

FakeKovrelDevice::FakeKovrelDevice() {
    g_device = this;
    SetKovrelDeviceIo(&kFakeIo);
}

FakeKovrelDevice::~FakeKovrelDevice() {
    SetKovrelDeviceIo(nullptr);
    g_device = nullptr;
}
