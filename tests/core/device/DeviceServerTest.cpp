#include "core/device/DeviceServer.h"

#include "base/DebugOut.h"
#include "base/Text.h"
#include "tests/core/device/DeviceTestRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class DebugLines : public ::testing::Test {
protected:
    void SetUp() override {
        base::SetDebugSink([this](std::wstring_view line) { lines.emplace_back(line); });
    }
    void TearDown() override { base::SetDebugSink(nullptr); }

    std::vector<std::wstring> lines;
};

// Two interfaces of one physical device, and a second device.
const UsbDeviceRecord A1 = MakeDevice({.key = "a1", .product = "Disk", .speed = "H0001M", .id1 = 1, .id2 = 2});
const UsbDeviceRecord A2 = MakeDevice(
    {.key = "a2", .product = "Disk", .speed = "H0001Mx", .id1 = 1, .id2 = 2, .interfaceClass = 0x03});
const UsbDeviceRecord B1 =
    MakeDevice({.key = "b1", .product = "Printer", .speed = "F0002M", .id1 = 3, .id2 = 4, .interfaceClass = 7});
const UsbDeviceRecord C1 = MakeDevice({.key = "c1", .product = "Camera", .speed = "H0003M", .id1 = 5, .id2 = 6});

void List(CDeviceServer& unit, const std::vector<UsbDeviceRecord>& records) {
    for (const UsbDeviceRecord& r : records) unit.UpdateUsbDevice(&r);
    unit.UpdateUsbDevice(nullptr);
}

std::vector<std::string> Keys(const CDeviceServer& unit) {
    std::vector<std::string> keys;
    for (const CUsbDevice& head : unit.devices) {
        std::string key;
        for (const CUsbDevice* n = &head; n; n = n->nextInterface.get()) {
            key += key.empty() ? "" : "+";
            key += std::string(base::FieldText(n->record.keyText));
        }
        keys.push_back(key);
    }
    return keys;
}

using DeviceMerge = DebugLines;

TEST_F(DeviceMerge, FirstListingBuildsHeadsAndChainsMarkedUntilTheSweep) {
    CDeviceServer unit(MakeUnit(1, 10));
    for (const UsbDeviceRecord* r : {&A1, &A2, &B1}) unit.UpdateUsbDevice(r);
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"Pass4\n", L"Pass3\n", L"Pass4\n"}));
    ASSERT_EQ(Keys(unit), (std::vector<std::string>{"a1+a2", "b1"}));
    EXPECT_EQ(unit.devices[0].present, 1);
    EXPECT_EQ(unit.devices[1].present, 1);
    EXPECT_EQ(unit.devices[0].status, STATUS_ABLE_TO_CONNECT);
    EXPECT_EQ(unit.devices[0].connected, 0);

    unit.UpdateUsbDevice(nullptr);
    EXPECT_EQ(Keys(unit), (std::vector<std::string>{"a1+a2", "b1"}));
    EXPECT_EQ(unit.devices[0].present, 0);
    EXPECT_EQ(unit.devices[1].present, 0);
}

TEST_F(DeviceMerge, RepeatedListingKeepsElementsAndTheirState) {
    const std::vector<std::vector<UsbDeviceRecord>> listings = {
        {A1, A2, B1},
        {B1, A2, A1},
        {A1, A1, A2, A2, B1},
    };
    for (const auto& listing : listings) {
        CDeviceServer unit(MakeUnit(1, 10));
        List(unit, {A1, A2, B1});
        unit.devices[0].SetConnected(1);
        unit.devices[0].status = STATUS_YOU_ARE_USING;
        const CUsbDevice* node = unit.devices[0].nextInterface.get();
        lines.clear();

        List(unit, listing);
        EXPECT_TRUE(lines.empty()) << "no Pass3 or Pass4 for a known listing";
        ASSERT_EQ(Keys(unit), (std::vector<std::string>{"a1+a2", "b1"}));
        EXPECT_EQ(unit.devices[0].nextInterface.get(), node);
        EXPECT_EQ(unit.devices[0].connected, 1);
        EXPECT_EQ(unit.devices[0].nextInterface->connected, 1);
        EXPECT_EQ(unit.devices[0].status, STATUS_YOU_ARE_USING);
    }
}

TEST_F(DeviceMerge, LostHeadTakesItsChainAlongAndTheRestReturnsAsANewHead) {
    CDeviceServer unit(MakeUnit(1, 10));
    List(unit, {A1, A2, B1});
    unit.devices[0].SetConnected(1);
    lines.clear();

    List(unit, {A2, B1});
    EXPECT_TRUE(lines.empty()) << "a2 is still known as a node while its head exists";
    EXPECT_EQ(Keys(unit), (std::vector<std::string>{"b1"}));

    List(unit, {A2, B1});
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"Pass4\n"}));
    ASSERT_EQ(Keys(unit), (std::vector<std::string>{"b1", "a2"}));
    EXPECT_EQ(unit.devices[1].connected, 0);
    EXPECT_EQ(unit.devices[1].status, STATUS_ABLE_TO_CONNECT);
}

TEST_F(DeviceMerge, SweepKeepsTheOrderOfSurvivorsAndAnEmptyListingClearsTheUnit) {
    CDeviceServer unit(MakeUnit(1, 10));
    List(unit, {A1, B1, C1});
    List(unit, {C1, A1});
    EXPECT_EQ(Keys(unit), (std::vector<std::string>{"a1", "c1"}));
    List(unit, {});
    EXPECT_TRUE(unit.devices.empty());
}

TEST_F(DeviceMerge, RecordsWithoutADeviceNameInTheirSpeedTextStandAlone) {
    // Same identifiers as the head, so only the speed text keeps them apart.
    const UsbDeviceRecord empty = MakeDevice({.key = "e", .speed = "", .id1 = 1, .id2 = 2});
    const UsbDeviceRecord noM = MakeDevice({.key = "n", .speed = "H0001", .id1 = 1, .id2 = 2});
    CDeviceServer unit(MakeUnit(1, 10));
    List(unit, {A1, empty, noM});
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"Pass4\n", L"Pass4\n", L"Pass4\n"}));
    EXPECT_EQ(Keys(unit), (std::vector<std::string>{"a1", "e", "n"}));
}

TEST_F(DeviceMerge, FurtherInterfaceJoinsTheFirstHeadItMatches) {
    // Neither head has an "M", so neither joined anything; both match a1 up to its "M".
    const UsbDeviceRecord p = MakeDevice({.key = "p", .speed = "H0001", .id1 = 1, .id2 = 2});
    const UsbDeviceRecord q = MakeDevice({.key = "q", .speed = "H0001X", .id1 = 1, .id2 = 2});
    CDeviceServer unit(MakeUnit(1, 10));
    List(unit, {p, q, A1});
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"Pass4\n", L"Pass4\n", L"Pass3\n"}));
    EXPECT_EQ(Keys(unit), (std::vector<std::string>{"p+a1", "q"}));
}

struct UnitCase {
    const char* what;
    std::function<void(ServerRecord&)> change;
    bool same;
};

TEST(UnitIdentity, WholeAddressesAndTextsUpToTheirEnd) {
    const UnitCase cases[] = {
        {"unchanged", [](ServerRecord&) {}, true},
        {"bytes after the model's zero", [](ServerRecord& r) { r.modelName[12] = 'x'; }, true},
        {"bytes after the host's zero", [](ServerRecord& r) { r.hostName[15] = 'x'; }, true},
        {"mac byte 0", [](ServerRecord& r) { r.macAddress[0] ^= 1; }, false},
        {"mac byte 5", [](ServerRecord& r) { r.macAddress[5] ^= 1; }, false},
        {"ip address", [](ServerRecord& r) { r.ipAddress[3] ^= 1; }, false},
        {"model name", [](ServerRecord& r) { SetField(r.modelName, "WU-2"); }, false},
        {"host name", [](ServerRecord& r) { SetField(r.hostName, "Unit"); }, false},
    };
    const ServerRecord base = MakeUnit(1, 10);
    for (const UnitCase& c : cases) {
        ServerRecord other = base;
        c.change(other);
        EXPECT_EQ(CDeviceServer::IsSameUnit(base, other), c.same) << c.what;
    }

    // Unterminated 16-byte texts end at their field: the model does not run into the host.
    const ServerRecord full = MakeUnit(1, 10, std::string(16, 'M'), std::string(16, 'H'));
    ServerRecord otherHost = full;
    otherHost.hostName[0] = 'h';
    EXPECT_TRUE(CDeviceServer::IsSameUnit(full, full));
    EXPECT_FALSE(CDeviceServer::IsSameUnit(full, otherHost));
}

TEST(UnitAddress, IsTheRecordsNetworkOrderBytes) {
    const CDeviceServer unit(MakeUnit(1, 5));
    const uint32_t address = unit.GetAddress();
    EXPECT_EQ(std::memcmp(&address, unit.record.ipAddress, 4), 0);
    EXPECT_EQ(address, 0x0501A8C0u);
}

using UnitMerge = DebugLines;

TEST_F(UnitMerge, AppendsUnknownUnitsAndMarksKnownOnesKeepingTheirDevices) {
    std::vector<CDeviceServer> units;
    CDeviceServer& u1 = MergeUnit(units, MakeUnit(1, 10));
    EXPECT_EQ(u1.present, 1);
    EXPECT_TRUE(u1.devices.empty());
    List(u1, {A1});
    SweepUnits(units);
    EXPECT_EQ(units[0].present, 0);
    lines.clear();

    CDeviceServer& again = MergeUnit(units, MakeUnit(1, 10));
    EXPECT_EQ(&again, &units[0]);
    EXPECT_EQ(again.present, 1);
    EXPECT_EQ(again.devices.size(), 1u);
    MergeUnit(units, MakeUnit(2, 11));
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"ClanAdapter::Update\n", L"ClanAdapter::Update2\n"}));
    EXPECT_EQ(units.size(), 2u);
}

TEST_F(UnitMerge, SweepRemovesUnmarkedUnitsInOrderAndAMovedUnitIsNew) {
    std::vector<CDeviceServer> units;
    for (uint8_t n : {1, 2, 3}) MergeUnit(units, MakeUnit(n, n));
    SweepUnits(units);
    ASSERT_EQ(units.size(), 3u) << "every unit was marked";

    List(MergeUnit(units, MakeUnit(3, 3)), {B1});
    MergeUnit(units, MakeUnit(1, 1));
    MergeUnit(units, MakeUnit(2, 99));  // unit 2 has a new address
    SweepUnits(units);
    ASSERT_EQ(units.size(), 3u) << "unit 2 under its old address was not marked";
    EXPECT_EQ(units[0].record.macAddress[5], 1);
    EXPECT_EQ(units[1].record.macAddress[5], 3);
    EXPECT_EQ(units[1].devices.size(), 1u);
    EXPECT_EQ(units[2].record.macAddress[5], 2);
    EXPECT_EQ(units[2].record.ipAddress[3], 99);
    EXPECT_TRUE(units[2].devices.empty());
    for (const CDeviceServer& u : units) EXPECT_EQ(u.present, 0);

    SweepUnits(units);
    EXPECT_TRUE(units.empty());
}

}  // namespace
