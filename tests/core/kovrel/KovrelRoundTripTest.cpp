// One round trip through the stand-in Kovrel.dll, bound at load time as the program
// binds the real library, in the order the worker calls it: cookie, search, unit merge,
// device list, device merge, statuses, connect and disconnect of every interface of a
// device, the unit's Wi-Fi text. The library's call log shows what reached it.
#include "core/device/DeviceServer.h"
#include "core/kovrel/KovrelLibrary.h"

#include "base/Text.h"
#include "tests/standins/kovrel/ScenarioFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A unit with a flash drive and a three-interface headset, answering 192.168.1.255 only.
constexpr char kScenario[] =
    "[Unit1]\r\nMAC=02:00:5E:10:00:01\r\nIP=192.168.1.50\r\nModel=KVL-WU200\r\nHost=desk\r\n"
    "Answers=192.168.1.255\r\nWlanMode=AP\r\nMainChannel=6\r\nSubChannel=0\r\nRSSI=62\r\n"
    "[Unit1.Interface1]\r\nKey=1-1:1.0\r\nProduct=USB Flash Memory\r\nSpeed=H1M0\r\nClass=0x08\r\n"
    "Id1=0x3A41\r\nId2=0x0125\r\n"
    "[Unit1.Interface2]\r\nKey=1-2:1.0\r\nProduct=Headset\r\nSpeed=F2M0\r\nClass=0x01\r\n"
    "Id1=0x0D8C\r\nId2=0x0014\r\n"
    "[Unit1.Interface3]\r\nKey=1-2:1.1\r\nProduct=Headset\r\nSpeed=F2M1\r\nClass=0x01\r\n"
    "Id1=0x0D8C\r\nId2=0x0014\r\n"
    "[Unit1.Interface4]\r\nKey=1-2:1.2\r\nProduct=Headset\r\nSpeed=F2M2\r\nClass=0x03\r\n"
    "Id1=0x0D8C\r\nId2=0x0014\r\n";

class KovrelRoundTrip : public ScenarioFixture {
protected:
    // Search and merge as the worker does; returns the first unit with its devices.
    CDeviceServer& SearchAndMerge() {
        const DWORD broadcast[] = {Ip(192, 168, 1, 255)};
        std::vector<ServerRecord> found;
        EXPECT_TRUE(library_.SearchServers(broadcast, found));
        EXPECT_EQ(found.size(), 1u);
        SweepUnits(units_);
        for (const ServerRecord& r : found) {
            CDeviceServer& unit = MergeUnit(units_, r);
            std::vector<UsbDeviceRecord> devices;
            EXPECT_TRUE(library_.GetDeviceList(unit, devices));
            for (const UsbDeviceRecord& d : devices) unit.UpdateUsbDevice(&d);
            unit.UpdateUsbDevice(nullptr);
        }
        return units_.front();
    }

    KovrelLibrary library_;
    std::vector<CDeviceServer> units_;
};

TEST_F(KovrelRoundTrip, SearchConnectQueryAndDisconnectInTheWorkersOrder) {
    WriteScenario(kScenario);
    library_.SetCookie();
    CDeviceServer& unit = SearchAndMerge();
    EXPECT_EQ(std::string(base::FieldText(unit.record.hostName)), "desk");
    ASSERT_EQ(unit.devices.size(), 2u);
    CUsbDevice& flash = unit.devices[0];
    CUsbDevice& headset = unit.devices[1];
    EXPECT_EQ(flash.nextInterface, nullptr);
    ASSERT_NE(headset.nextInterface, nullptr);
    ASSERT_NE(headset.nextInterface->nextInterface, nullptr);
    EXPECT_EQ(headset.nextInterface->nextInterface->nextInterface, nullptr);

    for (CUsbDevice& d : unit.devices) d.status = library_.GetDeviceStatus(unit, d);
    EXPECT_EQ(flash.status, STATUS_ABLE_TO_CONNECT);
    EXPECT_EQ(headset.status, STATUS_ABLE_TO_CONNECT);

    EXPECT_TRUE(library_.ConnectDevice(unit, headset));
    headset.SetConnected(1);
    EXPECT_EQ(library_.GetDeviceStatus(unit, headset), STATUS_YOU_ARE_USING);

    std::string wlan;
    EXPECT_TRUE(library_.GetUnitWlanInfo(unit, wlan));
    EXPECT_EQ(wlan, "WLANMODE=AP\n\rMAINCHAN=6\n\rSUBCHAN=0\n\rRSSI=62");

    // A copy taken under the model's lock serves the library as well as the element.
    const CDeviceServer unitCopy = unit;
    const CUsbDevice headsetCopy = headset;
    EXPECT_TRUE(library_.DisconnectDevice(unitCopy, headsetCopy));
    EXPECT_EQ(library_.GetDeviceStatus(unit, headset), STATUS_ABLE_TO_CONNECT);

    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "SetCookie 7269 -> 1",
                              "SearchServers 192.168.1.255 size=336 -> 1 count=1",
                              "GetDeviceList 192.168.1.50 size=1984 -> 1 count=4",
                              "GetDeviceStatus 192.168.1.50 1-1:1.0 -> 1",
                              "GetDeviceStatus 192.168.1.50 1-2:1.0 -> 1",
                              "ConnectDevice 192.168.1.50 1-2:1.0 -> 1",
                              "ConnectDevice 192.168.1.50 1-2:1.1 -> 1",
                              "ConnectDevice 192.168.1.50 1-2:1.2 -> 1",
                              "GetDeviceStatus 192.168.1.50 1-2:1.0 -> 2",
                              "GetUnitWlanInfo 192.168.1.50 size=200 -> 1",
                              "DisconnectDevice 192.168.1.50 1-2:1.0 -> 1",
                              "DisconnectDevice 192.168.1.50 1-2:1.1 -> 1",
                              "DisconnectDevice 192.168.1.50 1-2:1.2 -> 1",
                              "GetDeviceStatus 192.168.1.50 1-2:1.0 -> 1",
                          }));
}

TEST_F(KovrelRoundTrip, FailingInterfaceStopsTheChainAndLeavesEarlierOnesHeld) {
    std::string scenario = kScenario;
    scenario.insert(scenario.find("[Unit1.Interface4]"), "FailConnect=1\r\n");
    WriteScenario(scenario);
    CDeviceServer& unit = SearchAndMerge();
    ASSERT_EQ(unit.devices.size(), 2u);
    const CUsbDevice& headset = unit.devices[1];

    EXPECT_FALSE(library_.ConnectDevice(unit, headset));
    EXPECT_EQ(library_.GetDeviceStatus(unit, headset), STATUS_YOU_ARE_USING);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "SearchServers 192.168.1.255 size=336 -> 1 count=1",
                              "GetDeviceList 192.168.1.50 size=1984 -> 1 count=4",
                              "ConnectDevice 192.168.1.50 1-2:1.0 -> 1",
                              "ConnectDevice 192.168.1.50 1-2:1.1 -> 0",
                              "GetDeviceStatus 192.168.1.50 1-2:1.0 -> 2",
                          }));
    EXPECT_TRUE(library_.DisconnectDevice(unit, headset));
}

TEST_F(KovrelRoundTrip, CountsBeyondTheBuffersAreClamped) {
    std::string scenario = "[Faults]\r\nSearchCount=40\r\n" + std::string(kScenario);
    scenario.insert(scenario.find("[Unit1.Interface1]"), "DeviceCount=99\r\n");
    WriteScenario(scenario);
    const DWORD broadcast[] = {Ip(192, 168, 1, 255)};
    std::vector<ServerRecord> found;
    ASSERT_TRUE(library_.SearchServers(broadcast, found));
    EXPECT_EQ(found.size(), 8u);
    const CDeviceServer unit(found[0]);
    std::vector<UsbDeviceRecord> devices;
    ASSERT_TRUE(library_.GetDeviceList(unit, devices));
    EXPECT_EQ(devices.size(), 16u);
    EXPECT_EQ(std::string(base::FieldText(devices[3].keyText)), "1-2:1.2");
}

}  // namespace
