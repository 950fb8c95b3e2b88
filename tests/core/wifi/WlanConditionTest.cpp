#include "tests/core/wifi/WifiPcFixture.h"

#include <algorithm>

namespace {

using Lines = std::vector<std::wstring>;
using Names = std::vector<std::wstring>;

class WlanConditionTest : public WifiPcFixture {};

TEST_F(WlanConditionTest, ReadsEthernetAndWifiAdaptersInTableOrder) {
    net.Add("{00000000-0000-0000-0000-000000000001}", L"Loopback", IF_TYPE_SOFTWARE_LOOPBACK, Ipv4(127, 0, 0, 1));
    net.Add(GuidName(kSecondWifiGuid).substr(1, 36), L"Unbraced", IF_TYPE_ETHERNET_CSMACD, 0);
    AppSettings::GetInstance().easyConnectList = {{L"Wi-Fi", L"office"}};

    EXPECT_EQ(client.QueryCurrentCondition(FALSE), TRUE);
    ASSERT_EQ(AdapterNames(), (Names{L"Wi-Fi", L"Ethernet", L"Unbraced"}));
    const CLanAdapter& wifi = Adapters()[0];
    EXPECT_TRUE(IsEqualGUID(wifi.interfaceGuid, kWifiGuid));
    EXPECT_EQ(wifi.description, L"Wi-Fi device");
    EXPECT_EQ(wifi.ipAddress, Ipv4(192, 168, 3, 2));
    EXPECT_EQ(wifi.isWireless, 1);
    EXPECT_EQ(wifi.currentProfile, L"home");
    EXPECT_EQ(wifi.signalQuality, 70);
    EXPECT_EQ(wifi.easyConnectProfile, L"office");
    const CLanAdapter& ethernet = Adapters()[1];
    EXPECT_TRUE(IsEqualGUID(ethernet.interfaceGuid, kEthernetGuid));
    EXPECT_EQ(ethernet.ipAddress, Ipv4(10, 0, 0, 5));
    EXPECT_EQ(ethernet.isWireless, 0);
    EXPECT_EQ(ethernet.currentProfile, L"");
    EXPECT_EQ(ethernet.easyConnectProfile, L"");
    EXPECT_TRUE(IsEqualGUID(Adapters()[2].interfaceGuid, kSecondWifiGuid));
    EXPECT_EQ(Adapters()[2].ipAddress, 0u);
    EXPECT_EQ(ConditionLines(), (Lines{L"QueryCurrentCondition!\n", L"QueryCurrentCondition End!\n"}));

    debugLines.clear();
    EXPECT_EQ(client.QueryCurrentCondition(FALSE), FALSE) << "nothing changed";
    wlan.Find(kWifiGuid)->signalQuality = 30;
    EXPECT_EQ(client.QueryCurrentCondition(FALSE), FALSE) << "the signal alone is no change";
    EXPECT_EQ(Adapters()[0].signalQuality, 30);
    EXPECT_EQ(wlan.networkListCalls, 0) << "no scan asked for";
}

TEST_F(WlanConditionTest, WifiStateDecidesWirelessProfileAndSignal) {
    FakeWlanInterface& wifi = *wlan.Find(kWifiGuid);
    struct Case {
        const char* what;
        WLAN_INTERFACE_STATE state, connectionState;
        DWORD stateError, connectionError;
        int wantWireless;
        std::wstring wantProfile;
        int wantSignal;
        int wantWithheld;
    } cases[] = {
        {"connected", wlan_interface_state_connected, wlan_interface_state_connected, 0, 0, 1, L"home", 70, 0},
        {"not connected", wlan_interface_state_disconnected, wlan_interface_state_connected, 0, 0, 1, L"", 0, 0},
        {"not connected, connection query denied", wlan_interface_state_disconnected,
         wlan_interface_state_connected, 0, ERROR_ACCESS_DENIED, 1, L"", 0, 0},
        {"connection record not connected", wlan_interface_state_connected, wlan_interface_state_associating, 0, 0,
         1, L"", 0, 0},
        {"connection query denied: wireless, connected, profile unknown", wlan_interface_state_connected,
         wlan_interface_state_connected, 0, ERROR_ACCESS_DENIED, 1, L"", 0, 1},
        {"connection query fails otherwise: wireless all the same", wlan_interface_state_connected,
         wlan_interface_state_connected, 0, ERROR_NOT_ENOUGH_MEMORY, 1, L"", 0, 0},
        {"state query fails: wired", wlan_interface_state_connected, wlan_interface_state_connected,
         ERROR_NOT_FOUND, 0, 0, L"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Adapters().clear();
        wifi.state = c.state;
        wifi.connectionState = c.connectionState;
        wifi.stateQueryError = c.stateError;
        wifi.connectionQueryError = c.connectionError;
        client.QueryCurrentCondition(FALSE);
        ASSERT_EQ(Adapters().size(), 2u);
        EXPECT_EQ(Adapters()[0].isWireless, c.wantWireless);
        EXPECT_EQ(Adapters()[0].currentProfile, c.wantProfile);
        EXPECT_EQ(Adapters()[0].signalQuality, c.wantSignal);
        EXPECT_EQ(Adapters()[0].connectedNameWithheld, c.wantWithheld);
    }
}

TEST_F(WlanConditionTest, ProfileNameWithoutTerminatorIsReadWithinTheRecord) {
    wlan.Find(kWifiGuid)->unterminatedProfile = true;
    client.QueryCurrentCondition(FALSE);
    EXPECT_EQ(Adapters()[0].currentProfile, std::wstring(256, L'P'));
}

TEST_F(WlanConditionTest, VanishedAdapterIsSweptAndNewOneAppended) {
    client.QueryCurrentCondition(FALSE);
    net.adapters.erase(net.adapters.begin() + 1);
    net.Add(GuidName(kSecondWifiGuid), L"Ethernet 2", IF_TYPE_ETHERNET_CSMACD, Ipv4(10, 0, 1, 9));
    debugLines.clear();
    EXPECT_EQ(client.QueryCurrentCondition(FALSE), TRUE);
    EXPECT_EQ(AdapterNames(), (Names{L"Wi-Fi", L"Ethernet 2"}));
    EXPECT_EQ(ConditionLines(),
              (Lines{L"QueryCurrentCondition!\n", L"ChangeCondition!\n", L"QueryCurrentCondition End!\n"}));

    debugLines.clear();
    net.Add(GuidName(kEthernetGuid), L"Ethernet", IF_TYPE_ETHERNET_CSMACD, Ipv4(10, 0, 0, 5));
    EXPECT_EQ(client.QueryCurrentCondition(FALSE), TRUE) << "an appended adapter is a change";
    EXPECT_EQ(AdapterNames(), (Names{L"Wi-Fi", L"Ethernet 2", L"Ethernet"}));
    EXPECT_EQ(ConditionLines(), (Lines{L"QueryCurrentCondition!\n", L"QueryCurrentCondition End!\n"}));
}

// A table that cannot be read must leave the list as it is: sweeping after it would
// drop every adapter with its units and connected devices.
TEST_F(WlanConditionTest, UnreadableTableLeavesTheListAlone) {
    ASSERT_EQ(client.QueryCurrentCondition(FALSE), TRUE);
    struct Case {
        const char* what;
        ULONG sizingError, fillingError;
        bool noAdapters;
    } cases[] = {
        {"sizing call fails", ERROR_INVALID_PARAMETER, 0, false},
        {"filling call fails", 0, ERROR_NOT_ENOUGH_MEMORY, false},
        {"no adapter at all", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeNetworkApi broken = net;
        broken.sizingError = c.sizingError;
        broken.fillingError = c.fillingError;
        if (c.noAdapters) broken.adapters.clear();
        SetNetworkApi(&broken);
        debugLines.clear();
        EXPECT_EQ(client.QueryCurrentCondition(TRUE), FALSE);
        SetNetworkApi(&net);
        EXPECT_EQ(AdapterNames(), (Names{L"Wi-Fi", L"Ethernet"}));
        EXPECT_EQ(ConditionLines(), (Lines{L"QueryCurrentCondition!\n"}));
    }
    EXPECT_EQ(client.QueryCurrentCondition(FALSE), FALSE) << "the adapters kept their marks and state";
}

TEST_F(WlanConditionTest, ScanMergesTheVisibleNetworksCurrentFirst) {
    FakeWlanInterface& wifi = *wlan.Find(kWifiGuid);
    wifi.networks = {
        {L"office", "office", -1, dot11_BSS_type_infrastructure, 40},
        {L"", "cafe", -1, dot11_BSS_type_infrastructure, 90},
        {L"home", "home", -1, dot11_BSS_type_infrastructure, 60},
        {L"", "ad hoc", -1, dot11_BSS_type_independent, 20},
    };
    client.QueryCurrentCondition(TRUE);
    auto texts = [&] {
        Names t;
        for (const CAvailableNetwork& n : Adapters()[0].networks) t.push_back(n.ssidText);
        return t;
    };
    EXPECT_EQ(texts(), (Names{L"home", L"office", L"cafe", L"ad hoc"}));
    const CAvailableNetwork& home = Adapters()[0].networks[0];
    EXPECT_EQ(home.profileName, L"home");
    EXPECT_EQ(home.ssid.uSSIDLength, 4u);
    EXPECT_EQ(home.bssType, dot11_BSS_type_infrastructure);
    EXPECT_EQ(home.signalQuality, 60u);
    EXPECT_EQ(Adapters()[0].networks[3].bssType, dot11_BSS_type_independent);
    EXPECT_TRUE(Adapters()[1].networks.empty()) << "a wired adapter sees no network";

    wifi.networks.erase(wifi.networks.begin());
    wifi.networks.push_back({L"", std::string(32, 'x'), 40, dot11_BSS_type_infrastructure, 10});
    client.QueryCurrentCondition(TRUE);
    EXPECT_EQ(texts(), (Names{L"home", L"cafe", L"ad hoc", std::wstring(32, L'x')}))
        << "office no longer seen; an SSID longer than 32 bytes is read as its 32";
    EXPECT_EQ(Adapters()[0].networks[3].ssid.uSSIDLength, 32u);

    wifi.networkListError = ERROR_ACCESS_DENIED;
    client.QueryCurrentCondition(TRUE);
    EXPECT_EQ(texts().size(), 4u) << "a failed list changes nothing";
    client.QueryCurrentCondition(FALSE);
    EXPECT_EQ(texts().size(), 4u) << "without scan the networks stay";
}

// Windows 11 24H2 and later, while the user has not given the program location
// access: the connection query and the network list answer ERROR_ACCESS_DENIED.
TEST_F(WlanConditionTest, WithoutLocationConsentTheAdapterStaysWirelessAndTheRefusalIsToldOnce) {
    FakeWlanInterface& wifi = *wlan.Find(kWifiGuid);
    wifi.networks = {{L"home", "home", -1, dot11_BSS_type_infrastructure, 60}};
    wifi.connectionQueryError = ERROR_ACCESS_DENIED;
    wifi.networkListError = ERROR_ACCESS_DENIED;
    auto toldLines = [&] {
        return std::count(debugLines.begin(), debugLines.end(), L"Wi-Fi networks need location access\n");
    };

    client.QueryCurrentCondition(TRUE);
    client.QueryCurrentCondition(TRUE);
    client.QueryCurrentCondition(FALSE);
    ASSERT_EQ(AdapterNames(), (Names{L"Wi-Fi", L"Ethernet"}));
    EXPECT_EQ(Adapters()[0].isWireless, 1);
    EXPECT_EQ(Adapters()[0].currentProfile, L"");
    EXPECT_EQ(Adapters()[0].networksDenied, 1);
    EXPECT_TRUE(Adapters()[0].networks.empty());
    EXPECT_EQ(Adapters()[1].networksDenied, 0) << "a wired adapter is never refused for want of consent";
    EXPECT_EQ(toldLines(), 1) << "told when the refusal begins, not at every scan";

    wifi.connectionQueryError = 0;
    wifi.networkListError = 0;
    client.QueryCurrentCondition(TRUE);
    EXPECT_EQ(Adapters()[0].currentProfile, L"home");
    EXPECT_EQ(Adapters()[0].networksDenied, 0);
    ASSERT_EQ(Adapters()[0].networks.size(), 1u);

    wifi.networkListError = ERROR_ACCESS_DENIED;
    client.QueryCurrentCondition(TRUE);
    EXPECT_EQ(Adapters()[0].networksDenied, 1);
    EXPECT_EQ(Adapters()[0].networks.size(), 1u) << "what an earlier scan saw stays";
    EXPECT_EQ(toldLines(), 2) << "a new refusal is told again";
}

}  // namespace
