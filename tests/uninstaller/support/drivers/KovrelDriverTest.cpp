#include "uninstaller/support/drivers/KovrelDriver.h"

#include <gtest/gtest.h>
#include <winioctl.h>

#include <string>
#include <vector>

namespace {

// The driver as the tests play it: what the open, the read and the request answer,
// and a record of every call.
struct FakeDriver {
    bool openFails = false;
    BOOL readResult = TRUE;
    std::vector<BYTE> readBytes = {1};
    BOOL controlResult = TRUE;

    std::vector<std::wstring> openedPaths;
    DWORD access = 0, share = 0, disposition = 0, flags = 0xFFFF;
    DWORD readSize = 0;
    DWORD controlCode = 0;
    std::vector<BYTE> controlInput;
    const void* controlOutput = reinterpret_cast<const void*>(1);
    DWORD controlOutputSize = 99;
    std::vector<HANDLE> closed;
};
FakeDriver g_driver;
const HANDLE kDevice = reinterpret_cast<HANDLE>(0x4242);

HANDLE WINAPI FakeOpen(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    g_driver.openedPaths.emplace_back(path);
    g_driver.access = access;
    g_driver.share = share;
    g_driver.disposition = disposition;
    g_driver.flags = flags;
    return g_driver.openFails ? INVALID_HANDLE_VALUE : kDevice;
}

BOOL WINAPI FakeRead(HANDLE device, void* buffer, DWORD size, DWORD* bytesRead) {
    EXPECT_EQ(device, kDevice);
    g_driver.readSize = size;
    // Reports as many bytes as the driver "has", but never writes past the caller's buffer.
    const DWORD count = static_cast<DWORD>(g_driver.readBytes.size());
    for (DWORD i = 0; i < count && i < size; ++i) static_cast<BYTE*>(buffer)[i] = g_driver.readBytes[i];
    *bytesRead = count;
    return g_driver.readResult;
}

BOOL WINAPI FakeControl(HANDLE device, DWORD code, void* input, DWORD inputSize, void* output, DWORD outputSize,
                        DWORD*) {
    EXPECT_EQ(device, kDevice);
    g_driver.controlCode = code;
    g_driver.controlInput.assign(static_cast<BYTE*>(input), static_cast<BYTE*>(input) + inputSize);
    g_driver.controlOutput = output;
    g_driver.controlOutputSize = outputSize;
    return g_driver.controlResult;
}

BOOL WINAPI FakeClose(HANDLE device) {
    g_driver.closed.push_back(device);
    return TRUE;
}

class KovrelDevice : public ::testing::Test {
protected:
    void SetUp() override {
        g_driver = FakeDriver{};
        static const KovrelDeviceIo io = {FakeOpen, FakeRead, FakeControl, FakeClose};
        SetKovrelDeviceIo(&io);
    }
    void TearDown() override { SetKovrelDeviceIo(nullptr); }
};

TEST_F(KovrelDevice, InUseOnlyForOneByteOfOne) {
    struct Case {
        BOOL readResult;
        std::vector<BYTE> bytes;
        bool inUse;
    } cases[] = {
        {TRUE, {1}, true},
        {TRUE, {0}, false},
        {TRUE, {2}, false},
        {TRUE, {1, 1}, false},  // two bytes delivered
        {TRUE, {}, false},
        {FALSE, {1}, false},  // read error
    };
    for (const auto& c : cases) {
        g_driver.closed.clear();
        g_driver.readResult = c.readResult;
        g_driver.readBytes = c.bytes;
        EXPECT_EQ(IsDeviceConnected(KOVREL_DEVICE_NAME), c.inUse) << c.bytes.size();
        EXPECT_EQ(g_driver.readSize, 1u);
        EXPECT_EQ(g_driver.closed, std::vector<HANDLE>{kDevice});  // closed in every case
    }
}

TEST_F(KovrelDevice, OpenedForReadingWithSharing) {
    IsDeviceConnected(KOVREL_DEVICE_NAME);
    EXPECT_EQ(g_driver.openedPaths, std::vector<std::wstring>{L"\\\\.\\kovrel"});
    EXPECT_EQ(g_driver.access, static_cast<DWORD>(GENERIC_READ));
    EXPECT_EQ(g_driver.share, static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE));
    EXPECT_EQ(g_driver.disposition, static_cast<DWORD>(OPEN_EXISTING));
    EXPECT_EQ(g_driver.flags, 0u);
}

TEST_F(KovrelDevice, DeviceThatCannotBeOpenedIsNotInUse) {
    g_driver.openFails = true;
    EXPECT_FALSE(IsDeviceConnected(KOVREL_DEVICE_NAME));
    EXPECT_TRUE(g_driver.closed.empty());
    EXPECT_EQ(OpenKovrelDevice(KOVREL_DEVICE_NAME), INVALID_HANDLE_VALUE);
}

TEST_F(KovrelDevice, ClearRequestIsByteExact) {
    const HANDLE device = OpenKovrelDevice(KOVREL_DEVICE_NAME);
    ASSERT_EQ(device, kDevice);
    EXPECT_EQ(SendClearComInfoRequest(device), 1);
    EXPECT_EQ(g_driver.controlCode, 0x806021C4u);
    EXPECT_EQ(g_driver.controlCode, static_cast<DWORD>(CTL_CODE(0x8060, 0x871, METHOD_BUFFERED, FILE_ANY_ACCESS)));
    EXPECT_EQ(g_driver.controlInput, (std::vector<BYTE>{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00}));
    EXPECT_EQ(g_driver.controlOutput, nullptr);
    EXPECT_EQ(g_driver.controlOutputSize, 0u);
    g_driver.controlResult = FALSE;
    EXPECT_EQ(SendClearComInfoRequest(device), 0);
    EXPECT_EQ(CloseKovrelDevice(device), 1);
    EXPECT_EQ(g_driver.closed, std::vector<HANDLE>{kDevice});
}

TEST(KovrelDeviceSystem, MissingDriverIsNotInUse) {
    EXPECT_FALSE(IsDeviceConnected(L"unsupport_no_such_driver"));
    EXPECT_EQ(OpenKovrelDevice(L"unsupport_no_such_driver"), INVALID_HANDLE_VALUE);
}

}  // namespace
