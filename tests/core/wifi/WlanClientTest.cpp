#include "core/wifi/WlanClient.h"

#include "core/settings/AppSettings.h"

#include "tests/core/wifi/FakeNetworkApi.h"
#include "tests/core/wifi/FakeWlanApi.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const GUID kWifiGuid = {0x1a2b3c4d, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kWiredGuid = {0x99887766, 0x3333, 0x4444, {9, 9, 9, 9, 9, 9, 9, 9}};

class WlanClientTest : public testing::Test {
protected:
    FakeWlanApi wlan;
    FakeNetworkApi net;
    ScopedWlanApi wlanGuard{wlan};
    ScopedNetworkApi netGuard{net};
    CWlanClient client;

    void TearDown() override {
        client.Close();
        EXPECT_EQ(wlan.OutstandingMemory(), 0);
        EXPECT_EQ(wlan.fatalCalls, 0);
    }
};

TEST_F(WlanClientTest, OpenRegistersForEverySourceAndCloseUndoesIt) {
    EXPECT_EQ(client.Open(), TRUE);
    EXPECT_TRUE(client.IsOpen());
    EXPECT_TRUE(wlan.open);
    EXPECT_EQ(wlan.registeredSources, 0xFFFFu);
    EXPECT_EQ(net.startSocketsCalls, 1);
    EXPECT_EQ(net.startedVersion, MAKEWORD(2, 0));

    client.Close();
    EXPECT_FALSE(client.IsOpen());
    EXPECT_FALSE(wlan.open);
    EXPECT_EQ(wlan.registeredSources, 0u) << "the registration is cancelled before the handle closes";
    EXPECT_EQ(wlan.registrations, 2);
    client.Close();
    EXPECT_EQ(wlan.registrations, 2);
}

TEST_F(WlanClientTest, FailedOpenStillStartsSocketsAndLeavesEveryCallFailing) {
    wlan.openError = ERROR_SERVICE_NOT_ACTIVE;
    wlan.Add(kWifiGuid).backgroundScan = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(client.Open(), FALSE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WlanOpenHandle failed with error: 1062\n");
    EXPECT_FALSE(client.IsOpen());
    EXPECT_EQ(net.startSocketsCalls, 1) << "units must stay reachable without the Wi-Fi service";

    uint32_t scan = 7, streaming = 7;
    client.SaveInterfaceSettings(kWifiGuid, scan, streaming);
    EXPECT_EQ(scan, 7u);
    EXPECT_EQ(streaming, 7u);
    EXPECT_NE(client.SetInterfaceValue(kWifiGuid, wlan_intf_opcode_background_scan_enabled, 0), 0u);
    EXPECT_TRUE(wlan.writes.empty());
}

TEST_F(WlanClientTest, LocalAddressTowardsUnit) {
    const uint32_t unit = Ipv4(192, 168, 3, 40);
    struct Case {
        const char* what;
        std::vector<uint32_t> host;
        bool nameFails, unknown, routeFails;
        short type, length;
        uint32_t want;
        int routeCalls;
    } cases[] = {
        {"one address, no socket", {Ipv4(10, 0, 0, 5)}, false, false, false, AF_INET, 4, Ipv4(10, 0, 0, 5), 0},
        {"several: the routed one", {Ipv4(10, 0, 0, 5), Ipv4(192, 168, 3, 2)}, false, false, false, AF_INET, 4,
         Ipv4(192, 168, 3, 2), 1},
        {"several, no route: the last", {Ipv4(10, 0, 0, 5), Ipv4(172, 16, 0, 1)}, false, false, true, AF_INET, 4,
         Ipv4(172, 16, 0, 1), 1},
        {"host name fails", {Ipv4(10, 0, 0, 5)}, true, false, false, AF_INET, 4, 0, 0},
        {"host unknown", {}, false, true, false, AF_INET, 4, 0, 0},
        {"no address", {}, false, false, false, AF_INET, 4, 0, 0},
        {"IPv6 answer", {Ipv4(10, 0, 0, 5)}, false, false, false, AF_INET6, 16, 0, 0},
        {"IPv4 type, wrong length", {Ipv4(10, 0, 0, 5)}, false, false, false, AF_INET, 16, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        net.hostAddresses = c.host;
        net.hostNameFails = c.nameFails;
        net.hostUnknown = c.unknown;
        net.routeFails = c.routeFails;
        net.hostAddressType = c.type;
        net.hostAddressLength = c.length;
        net.routeAnswer = Ipv4(192, 168, 3, 2);
        net.routeCalls = 0;
        EXPECT_EQ(client.GetLocalAddressFor(unit), c.want);
        EXPECT_EQ(net.routeCalls, c.routeCalls);
        if (c.routeCalls) {
            EXPECT_EQ(net.routeRemote, unit);
            EXPECT_EQ(net.routePort, htons(7));
        }
    }
}

TEST(SystemNetworkApi, RoutesLoopbackFromLoopback) {
    uint32_t local = 0;
    ASSERT_EQ(GetNetworkApi().StartSockets(MAKEWORD(2, 0)), 0);
    ASSERT_TRUE(GetNetworkApi().GetSourceAddressTowards(Ipv4(127, 0, 0, 1), htons(7), &local));
    EXPECT_EQ(local, Ipv4(127, 0, 0, 1));
}

TEST_F(WlanClientTest, SaveReadsBothValuesOnlyWhenTheQueriesSucceed) {
    ASSERT_TRUE(client.Open());
    FakeWlanInterface& wifi = wlan.Add(kWifiGuid);
    wifi.backgroundScan = 1;
    wifi.mediaStreaming = 0;
    struct Case {
        const char* what;
        DWORD scanError, streamingError;
        bool noData;
        uint32_t wantScan, wantStreaming;
    } cases[] = {
        {"both read", 0, 0, false, 1, 0},
        {"first fails: second not asked", ERROR_ACCESS_DENIED, 0, false, 77, 77},
        {"second fails", 0, ERROR_ACCESS_DENIED, false, 1, 77},
        {"no value returned", 0, 0, true, 77, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wifi.backgroundScanQueryError = c.scanError;
        wifi.mediaStreamingQueryError = c.streamingError;
        wifi.queriesReturnNoData = c.noData;
        uint32_t scan = 77, streaming = 77;
        client.SaveInterfaceSettings(kWifiGuid, scan, streaming);
        EXPECT_EQ(scan, c.wantScan);
        EXPECT_EQ(streaming, c.wantStreaming);
    }
    uint32_t scan = 77, streaming = 77;
    client.SaveInterfaceSettings(kWiredGuid, scan, streaming);
    EXPECT_EQ(scan, 77u);
    EXPECT_EQ(streaming, 77u);
}

TEST_F(WlanClientTest, RestoreWritesWhatTheSwitchesAllow) {
    ASSERT_TRUE(client.Open());
    FakeWlanInterface& wifi = wlan.Add(kWifiGuid);
    struct Case {
        const char* what;
        uint32_t scan, streaming;
        bool scanOffDisabled, streamingOnDisabled;
        DWORD scanSetError;
        std::vector<std::wstring> want;
    } cases[] = {
        {"plain", 1, 0, false, false, 0, {L"set 2 1", L"set 3 0"}},
        {"scan 0 written", 0, 0, false, false, 0, {L"set 2 0", L"set 3 0"}},
        {"scan 0 kept off the adapter", 0, 0, true, false, 0, {L"set 3 0"}},
        {"scan 1 written although disabled", 1, 0, true, false, 0, {L"set 2 1", L"set 3 0"}},
        {"streaming 1 kept off", 1, 1, false, true, 0, {L"set 2 1"}},
        {"streaming 0 written although disabled", 1, 0, false, true, 0, {L"set 2 1", L"set 3 0"}},
        {"failed scan write ends it", 1, 0, false, false, ERROR_ACCESS_DENIED, {L"set 2 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wlan.writes.clear();
        wifi.backgroundScanSetError = c.scanSetError;
        client.RestoreInterfaceSettings(kWifiGuid, c.scan, c.streaming, c.scanOffDisabled, c.streamingOnDisabled);
        EXPECT_EQ(wlan.writes, c.want);
    }
}

TEST_F(WlanClientTest, WritesReachOnlyAnInterfaceWhoseStateCanBeRead) {
    ASSERT_TRUE(client.Open());
    FakeWlanInterface& wifi = wlan.Add(kWifiGuid);
    const DOT11_SSID ssid{};
    const struct {
        const char* what;
        std::function<DWORD(const GUID&)> write;
    } cases[] = {
        {"set", [&](const GUID& g) { return client.SetInterfaceValue(g, wlan_intf_opcode_media_streaming_mode, 1); }},
        {"connect",
         [&](const GUID& g) { return client.ConnectProfile(g, L"home", ssid, dot11_BSS_type_infrastructure); }},
        {"disconnect", [&](const GUID& g) { return client.Disconnect(g); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        wlan.writes.clear();
        EXPECT_NE(c.write(kWiredGuid), 0u) << "an interface the service does not know";
        wifi.stateQueryError = ERROR_NOT_SUPPORTED;
        EXPECT_EQ(c.write(kWifiGuid), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
        EXPECT_TRUE(wlan.writes.empty());
        wifi.stateQueryError = 0;
        EXPECT_EQ(c.write(kWifiGuid), 0u);
        EXPECT_EQ(wlan.writes.size(), 1u);
    }
    wlan.writes.clear();
    client.RestoreInterfaceSettings(kWiredGuid, 1, 0, false, false);
    EXPECT_TRUE(wlan.writes.empty());
}

// The system's Native Wifi (which may have no interface at all, or end the process on
// a set or connect for an interface it does not know) is only asked, never written.
TEST(SystemWlanApi, UnknownInterfaceIsNeverWritten) {
    CWlanClient client;
    client.Open();
    const GUID nowhere = {0x0badf00d, 0x5555, 0x6666, {7, 7, 7, 7, 7, 7, 7, 7}};
    EXPECT_NE(client.SetInterfaceValue(nowhere, wlan_intf_opcode_background_scan_enabled, 0), 0u);
    DOT11_SSID ssid{};
    EXPECT_NE(client.ConnectProfile(nowhere, L"home", ssid, dot11_BSS_type_infrastructure), 0u);
    EXPECT_NE(client.Disconnect(nowhere), 0u);
    client.Close();
}

TEST_F(WlanClientTest, RestoreReadsTheSwitchesFromTheSettings) {
    ASSERT_TRUE(client.Open());
    wlan.Add(kWifiGuid);
    AppSettings& settings = AppSettings::GetInstance();
    settings.isBGScanOffDisable = 1;
    settings.isMStreamingOnDisable = 1;
    client.RestoreInterfaceSettings(kWifiGuid, 0, 1);
    EXPECT_TRUE(wlan.writes.empty());
    settings.isBGScanOffDisable = 0;
    settings.isMStreamingOnDisable = 0;
    client.RestoreInterfaceSettings(kWifiGuid, 0, 1);
    EXPECT_EQ(wlan.writes, (std::vector<std::wstring>{L"set 2 0", L"set 3 1"}));
}

}  // namespace
