// The Kovrel driver's control device as the tests play it, since Wine cannot load the
// driver: absent or present, a device in use or not, and a clear request that is taken
// or refused. Creating one replaces the device I/O until it is destroyed.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class FakeKovrelDevice {
public:
    FakeKovrelDevice();
    ~FakeKovrelDevice();
    FakeKovrelDevice(const FakeKovrelDevice&) = delete;
    FakeKovrelDevice& operator=(const FakeKovrelDevice&) = delete;

    bool present = false;
    BYTE inUse = 0;               // the byte a read delivers
    BOOL requestResult = TRUE;    // what the clear request answers
    std::function<void()> onRequest;  // what the driver does when it takes the request

    std::vector<std::wstring> opened;  // the device paths asked for
    int requests = 0;
};
