// Builders and a fixture for the adapter list tests: adapters as a scan delivers
// them, and the process's Wi-Fi client opened on a fake Native Wifi and a fake PC.
#pragma once

#include "core/adapters/AdapterList.h"
#include "core/settings/AppSettings.h"
#include "core/wifi/WlanClient.h"

#include "tests/core/device/DeviceTestRecords.h"
#include "tests/core/wifi/FakeNetworkApi.h"
#include "tests/core/wifi/FakeWlanApi.h"

#include <gtest/gtest.h>

#include <string>

inline GUID TestGuid(uint8_t n) { return {0x7A5D0000u + n, 0x1000, 0x2000, {n, 1, 2, 3, 4, 5, 6, 7}}; }

struct ScanFields {
    std::wstring name = L"Ethernet";
    uint8_t guid = 1;
    uint32_t ip = 0;
    int wireless = 0;
    std::wstring profile;
    int signal = 0;
    std::wstring easyConnect;
    int withheld = 0;
};

inline CLanAdapter Scanned(const ScanFields& f) {
    CLanAdapter a;
    a.name = f.name;
    a.description = f.name + L" adapter";
    a.interfaceGuid = TestGuid(f.guid);
    a.ipAddress = f.ip;
    a.isWireless = f.wireless;
    a.currentProfile = f.profile;
    a.signalQuality = f.signal;
    a.easyConnectProfile = f.easyConnect;
    a.connectedNameWithheld = f.withheld;
    return a;
}

inline UsbDeviceRecord Device(std::string_view product, std::string_view speed = "H1-1M") {
    DeviceFields f;
    f.product = product;
    f.key = product;
    f.speed = speed;
    return MakeDevice(f);
}

class AdapterListFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CWlanClient::GetInstance().Open(), TRUE);
        AppSettings& settings = AppSettings::GetInstance();
        settings.isBGScanOffDisable = 0;
        settings.isMStreamingOnDisable = 0;
        settings.easyConnectList.clear();
    }
    void TearDown() override {
        CWlanClient::GetInstance().Close();
        EXPECT_EQ(wlan.OutstandingMemory(), 0);
        EXPECT_EQ(wlan.fatalCalls, 0);
    }

    CLanAdapter* Add(const ScanFields& f) {
        const CLanAdapter scan = Scanned(f);
        bool changed = false;
        return list.UpdateAdapter(&scan, changed);
    }
    static CDeviceServer* AddUnit(CLanAdapter* adapter, uint8_t n, std::initializer_list<const char*> products) {
        CDeviceServer* unit = adapter->Update(MakeUnit(n, n));
        for (const char* product : products) {
            const UsbDeviceRecord rec = Device(product, std::string("H") + product + "M");
            unit->UpdateUsbDevice(&rec);
        }
        return unit;
    }

    FakeWlanApi wlan;
    FakeNetworkApi net;
    ScopedWlanApi wlanGuard{wlan};
    ScopedNetworkApi netGuard{net};
    CAdapterList list;
};
