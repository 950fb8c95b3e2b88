// A PC with one Wi-Fi and one Ethernet adapter behind the fakes, an empty adapter
// list, no easy-connection pairs, and the core's debug lines collected.
#pragma once

#include "base/DebugOut.h"
#include "core/adapters/AdapterList.h"
#include "core/settings/AppSettings.h"
#include "core/wifi/WlanClient.h"
#include "tests/core/wifi/FakeNetworkApi.h"
#include "tests/core/wifi/FakeWlanApi.h"
#include "tests/core/wifi/RecordingMessageBox.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

inline const GUID kWifiGuid = {0x6b29fc40, 0xca47, 0x1067, {0xb3, 0x1d, 0x00, 0xdd, 0x01, 0x06, 0x62, 0xda}};
inline const GUID kEthernetGuid = {0x3f2504e0, 0x4f89, 0x11d3, {0x9a, 0x0c, 0x03, 0x05, 0xe8, 0x2c, 0x33, 0x01}};
inline const GUID kSecondWifiGuid = {0x0f0e0d0c, 0x0b0a, 0x0908, {7, 6, 5, 4, 3, 2, 1, 0}};

class WifiPcFixture : public testing::Test {
protected:
    FakeWlanApi wlan;
    FakeNetworkApi net;
    RecordingMessageBox box;
    ScopedWlanApi wlanGuard{wlan};
    ScopedNetworkApi netGuard{net};
    ScopedWorkerMessageBox boxGuard{box};
    CWlanClient client;
    std::vector<std::wstring> debugLines;

    void SetUp() override {
        CAdapterList::GetInstance().adapters.clear();
        AppSettings::GetInstance().easyConnectList.clear();
        base::SetDebugSink([this](std::wstring_view line) { debugLines.emplace_back(line); });
        ASSERT_TRUE(client.Open());
        net.Add(GuidName(kWifiGuid), L"Wi-Fi", IF_TYPE_IEEE80211, Ipv4(192, 168, 3, 2));
        net.Add(GuidName(kEthernetGuid), L"Ethernet", IF_TYPE_ETHERNET_CSMACD, Ipv4(10, 0, 0, 5));
        FakeWlanInterface& wifi = wlan.Add(kWifiGuid);
        wifi.state = wlan_interface_state_connected;
        wifi.profile = L"home";
        wifi.signalQuality = 70;
    }
    void TearDown() override {
        base::SetDebugSink(nullptr);
        client.Close();
        CAdapterList::GetInstance().adapters.clear();
        AppSettings::GetInstance().easyConnectList.clear();
        EXPECT_EQ(wlan.OutstandingMemory(), 0);
        EXPECT_EQ(wlan.fatalCalls, 0);
    }

    std::vector<CLanAdapter>& Adapters() { return CAdapterList::GetInstance().adapters; }
    std::vector<std::wstring> AdapterNames() {
        std::vector<std::wstring> names;
        for (const CLanAdapter& a : Adapters()) names.push_back(a.name);
        return names;
    }
    CLanAdapter* Find(const GUID& guid) {
        for (CLanAdapter& a : Adapters())
            if (IsEqualGUID(a.interfaceGuid, guid)) return &a;
        return nullptr;
    }
    // The three lines the re-read writes itself, in order.
    std::vector<std::wstring> ConditionLines() const {
        std::vector<std::wstring> lines;
        for (const std::wstring& l : debugLines)
            if (l == L"QueryCurrentCondition!\n" || l == L"ChangeCondition!\n" || l == L"QueryCurrentCondition End!\n")
                lines.push_back(l);
        return lines;
    }
};
