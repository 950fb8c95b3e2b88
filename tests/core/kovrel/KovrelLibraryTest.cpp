// The binding against a library of the test's own: buffer sizes, clamped counts,
// element pointers and the order of interface calls.
#include "core/kovrel/KovrelLibrary.h"

#include "base/Text.h"
#include "tests/core/device/DeviceTestRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What the fake library answers and what it was asked.
struct FakeLibrary {
    BOOL result = TRUE;
    DWORD reportedCount = 0;
    DWORD writtenRecords = 0;
    size_t wlanTextBytes = 0;
    int failConnectAt = -1;

    std::vector<DWORD> addresses;
    DWORD bufferSize = 0;
    DWORD unitAddress = 0;
    DWORD cookie = 0;
    DWORD connectFlags = 0xFFFF;
    std::vector<std::string> calls;
    const void* serverSeen = nullptr;
};
FakeLibrary fake;

BOOL WINAPI FakeSearch(const DWORD* addresses, DWORD count, void* buffer, DWORD size, DWORD* reserved,
                       DWORD* recordCount) {
    fake.addresses.assign(addresses, addresses + count);
    fake.bufferSize = size;
    *reserved = 0xDEADBEEF;
    auto* records = static_cast<ServerRecord*>(buffer);
    for (DWORD i = 0; i < fake.writtenRecords; ++i) records[i] = MakeUnit(static_cast<uint8_t>(i), 1);
    *recordCount = fake.reportedCount;
    return fake.result;
}

BOOL WINAPI FakeDeviceList(DWORD unit, void* buffer, DWORD size, DWORD* reserved, DWORD* recordCount) {
    fake.unitAddress = unit;
    fake.bufferSize = size;
    *reserved = 0xDEADBEEF;
    auto* records = static_cast<UsbDeviceRecord*>(buffer);
    for (DWORD i = 0; i < fake.writtenRecords; ++i) {
        records[i] = MakeDevice({.key = std::to_string(i)});
    }
    *recordCount = fake.reportedCount;
    return fake.result;
}

// Reads the record at the start of the element, as the library does.
std::string KeyOf(const void* device) {
    return std::string(base::FieldText(static_cast<const UsbDeviceRecord*>(device)->keyText));
}

int WINAPI FakeStatus(DWORD unit, const void* device) {
    fake.unitAddress = unit;
    fake.calls.push_back("status " + KeyOf(device));
    return 3;
}

BOOL WINAPI FakeCookie(DWORD cookie) {
    fake.cookie = cookie;
    return TRUE;
}

BOOL WINAPI FakeConnect(DWORD unit, const void* server, const void* device, DWORD flags) {
    fake.unitAddress = unit;
    fake.serverSeen = server;
    fake.connectFlags = flags;
    fake.calls.push_back("connect " + KeyOf(device));
    return static_cast<int>(fake.calls.size()) - 1 != fake.failConnectAt;
}

BOOL WINAPI FakeDisconnect(DWORD unit, const void* server, const void* device) {
    fake.unitAddress = unit;
    fake.serverSeen = server;
    fake.calls.push_back("disconnect " + KeyOf(device));
    return static_cast<int>(fake.calls.size()) - 1 != fake.failConnectAt;
}

BOOL WINAPI FakeWlanInfo(DWORD unit, char* text, DWORD size) {
    fake.unitAddress = unit;
    fake.bufferSize = size;
    std::memset(text, 'A', fake.wlanTextBytes);
    return fake.result;
}

const KovrelImports kFakeImports = {FakeSearch,  FakeDeviceList, FakeStatus,  FakeCookie,
                                    FakeConnect, FakeDisconnect, FakeWlanInfo};

class KovrelBinding : public ::testing::Test {
protected:
    void SetUp() override { fake = FakeLibrary(); }

    const KovrelLibrary library{kFakeImports};
    const CDeviceServer unit{MakeUnit(7, 42)};
};

struct CountCase {
    DWORD written;
    DWORD reported;
    size_t expected;
};

TEST_F(KovrelBinding, SearchTakesAtMostEightRecordsFromThe336ByteBuffer) {
    const CountCase cases[] = {{0, 0, 0}, {3, 3, 3}, {8, 8, 8}, {8, 9, 8}, {8, 0xFFFFFFFF, 8}};
    const DWORD broadcast[] = {0xFF01A8C0, 0xFFFFFFFF};
    for (const CountCase& c : cases) {
        fake.writtenRecords = c.written;
        fake.reportedCount = c.reported;
        std::vector<ServerRecord> records(1);
        ASSERT_TRUE(library.SearchServers(broadcast, records));
        EXPECT_EQ(records.size(), c.expected) << c.reported;
        EXPECT_EQ(fake.bufferSize, 336u);
        EXPECT_EQ(fake.addresses, (std::vector<DWORD>{0xFF01A8C0, 0xFFFFFFFF}));
        for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].macAddress[5], i);
    }
}

TEST_F(KovrelBinding, DeviceListTakesAtMostSixteenRecordsFromThe1984ByteBuffer) {
    const CountCase cases[] = {{0, 0, 0}, {5, 5, 5}, {16, 16, 16}, {16, 17, 16}, {16, 0x80000000, 16}};
    for (const CountCase& c : cases) {
        fake.writtenRecords = c.written;
        fake.reportedCount = c.reported;
        std::vector<UsbDeviceRecord> records(1);
        ASSERT_TRUE(library.GetDeviceList(unit, records));
        EXPECT_EQ(records.size(), c.expected) << c.reported;
        EXPECT_EQ(fake.bufferSize, 1984u);
        EXPECT_EQ(fake.unitAddress, unit.GetAddress());
        for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(KeyOf(&records[i]), std::to_string(i));
    }
}

TEST_F(KovrelBinding, FailedCallsDeliverNothing) {
    fake.result = FALSE;
    fake.writtenRecords = 2;
    fake.reportedCount = 2;
    fake.wlanTextBytes = 10;
    std::vector<ServerRecord> units(1);
    std::vector<UsbDeviceRecord> devices(1);
    std::string text = "old";
    const DWORD broadcast[] = {0xFFFFFFFF};
    EXPECT_FALSE(library.SearchServers(broadcast, units));
    EXPECT_FALSE(library.GetDeviceList(unit, devices));
    EXPECT_FALSE(library.GetUnitWlanInfo(unit, text));
    EXPECT_TRUE(units.empty());
    EXPECT_TRUE(devices.empty());
    EXPECT_TRUE(text.empty());
}

TEST_F(KovrelBinding, UnitWlanTextEndsWithinThe200ByteBuffer) {
    const struct {
        size_t bytes;
        size_t expected;
    } cases[] = {{0, 0}, {57, 57}, {199, 199}, {200, 199}};
    for (const auto& c : cases) {
        fake.wlanTextBytes = c.bytes;
        std::string text;
        ASSERT_TRUE(library.GetUnitWlanInfo(unit, text));
        EXPECT_EQ(text, std::string(c.expected, 'A')) << c.bytes;
        EXPECT_EQ(fake.bufferSize, 200u);
        EXPECT_EQ(fake.unitAddress, unit.GetAddress());
    }
}

TEST_F(KovrelBinding, CookieIs7269) {
    library.SetCookie();
    EXPECT_EQ(fake.cookie, 7269u);
}

TEST_F(KovrelBinding, StatusAndInterfaceCallsHandOverTheElements) {
    CUsbDevice device(MakeDevice({.key = "if0"}));
    EXPECT_EQ(library.GetDeviceStatus(unit, device), 3);
    EXPECT_TRUE(library.ConnectInterface(unit, device));
    EXPECT_EQ(fake.serverSeen, &unit);
    EXPECT_EQ(fake.connectFlags, 0u);
    fake.serverSeen = nullptr;
    EXPECT_TRUE(library.DisconnectInterface(unit, device));
    EXPECT_EQ(fake.serverSeen, &unit);
    EXPECT_EQ(fake.unitAddress, unit.GetAddress());
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"status if0", "connect if0", "disconnect if0"}));
}

TEST_F(KovrelBinding, DeviceChainIsWalkedHeadFirstAndStopsAtTheFirstFailure) {
    CUsbDevice head(MakeDevice({.key = "if0"}));
    CUsbDevice::AppendInterface(head, MakeDevice({.key = "if1"}));
    CUsbDevice::AppendInterface(head, MakeDevice({.key = "if2"}));

    EXPECT_TRUE(library.ConnectDevice(unit, head));
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"connect if0", "connect if1", "connect if2"}));

    fake = FakeLibrary();
    fake.failConnectAt = 1;
    EXPECT_FALSE(library.ConnectDevice(unit, head));
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"connect if0", "connect if1"}));

    // Asked before each interface: one that may not start ends the walk like a failure.
    fake = FakeLibrary();
    int asked = 0;
    int connected = -1;
    EXPECT_FALSE(library.ConnectDevice(unit, head, [&] { return ++asked < 2; }, &connected));
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"connect if0"}));
    EXPECT_EQ(connected, 1);

    fake = FakeLibrary();
    fake.failConnectAt = 0;
    EXPECT_FALSE(library.DisconnectDevice(unit, head));
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"disconnect if0"}));
}

}  // namespace
