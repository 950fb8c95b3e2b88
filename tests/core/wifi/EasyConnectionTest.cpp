#include "core/wifi/EasyConnection.h"

#include "base/Handle.h"
#include "tests/core/wifi/WifiPcFixture.h"

namespace {

using Writes = std::vector<std::wstring>;

class EasyConnectionTest : public WifiPcFixture {
protected:
    base::UniqueHandle dataLock{::CreateSemaphoreW(nullptr, 1, 1, nullptr)};
    EasyConnection easy{client, dataLock.Get(), SwitchWait{1, 6}};

    void SetUp() override {
        WifiPcFixture::SetUp();
        FakeWlanInterface& wifi = *wlan.Find(kWifiGuid);
        wifi.networks = {
            {L"home", "home", -1, dot11_BSS_type_infrastructure, 60},
            {L"office-profile", "office", -1, dot11_BSS_type_infrastructure, 40},
        };
    }
    void TearDown() override {
        // Every path gives DataLock back.
        EXPECT_EQ(::WaitForSingleObject(dataLock.Get(), 0), WAIT_OBJECT_0);
        ::ReleaseSemaphore(dataLock.Get(), 1, nullptr);
        WifiPcFixture::TearDown();
    }
    void Choose(const std::wstring& adapter, const std::wstring& network) {
        AppSettings::GetInstance().easyConnectList.push_back({adapter, network});
    }
};

TEST_F(EasyConnectionTest, NothingToDoReturnsZeroAndSwitchesNothing) {
    EXPECT_EQ(easy.ApplyEasyConnection(), 0) << "no easy-connection network at all";
    Choose(L"Wi-Fi", L"home");
    Choose(L"Ethernet", L"office");
    EXPECT_EQ(easy.ApplyEasyConnection(), 0) << "already current, and the other adapter is wired";
    EXPECT_EQ(easy.CancelEasyConnection(), 0) << "nothing switched";
    EXPECT_TRUE(wlan.writes.empty());
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(EasyConnectionTest, ApplyThenCancelAcrossTwoNetworks) {
    Choose(L"Wi-Fi", L"office");
    // The old network stays current for two re-reads before the new one takes over.
    wlan.Find(kWifiGuid)->connectDelay = 3;
    wlan.Find(kWifiGuid)->connectLandsOn = L"office";
    EXPECT_EQ(easy.ApplyEasyConnection(), 1);
    EXPECT_EQ(wlan.writes, (Writes{L"connect office-profile"}));
    CLanAdapter* wifi = Find(kWifiGuid);
    ASSERT_NE(wifi, nullptr);
    EXPECT_EQ(wifi->currentProfile, L"office");
    EXPECT_EQ(wifi->previousProfile, L"home");
    EXPECT_EQ(wifi->easyConnectActive, 1);

    wlan.Find(kWifiGuid)->connectLandsOn.clear();
    EXPECT_EQ(easy.ApplyEasyConnection(), 0) << "already in force";
    EXPECT_EQ(easy.CancelEasyConnection(), 1);
    EXPECT_EQ(wlan.writes, (Writes{L"connect office-profile", L"connect home"}));
    wifi = Find(kWifiGuid);
    EXPECT_EQ(wifi->currentProfile, L"home");
    EXPECT_EQ(wifi->previousProfile, L"");
    EXPECT_EQ(wifi->easyConnectActive, 0);
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(EasyConnectionTest, CancelOfAnAdapterThatWasNotConnectedDisconnectsIt) {
    FakeWlanInterface& fake = *wlan.Find(kWifiGuid);
    fake.state = wlan_interface_state_disconnected;
    fake.profile.clear();
    fake.connectLandsOn = L"office";
    Choose(L"Wi-Fi", L"office");
    EXPECT_EQ(easy.ApplyEasyConnection(), 1);
    EXPECT_EQ(Find(kWifiGuid)->previousProfile, L"");
    EXPECT_EQ(easy.CancelEasyConnection(), 1);
    EXPECT_EQ(wlan.writes, (Writes{L"connect office-profile", L"disconnect"}));
    EXPECT_EQ(Find(kWifiGuid)->easyConnectActive, 0);
}

TEST_F(EasyConnectionTest, InvisibleNetworkIsReportedAndLaterAdaptersStillTried) {
    net.Add(GuidName(kSecondWifiGuid), L"Wi-Fi 2", IF_TYPE_IEEE80211, Ipv4(192, 168, 7, 2));
    FakeWlanInterface& second = wlan.Add(kSecondWifiGuid);
    second.state = wlan_interface_state_disconnected;
    second.networks = {{L"lab", "lab", -1, dot11_BSS_type_infrastructure, 50}};
    Choose(L"Wi-Fi", L"airport");
    Choose(L"Wi-Fi 2", L"lab");

    EXPECT_EQ(easy.ApplyEasyConnection(), 1) << "the result is that of the last switch";
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].textId, 2401u);
    EXPECT_EQ(box.shown[0].englishFormat, L"Cannot detect the network \"%s\"\rset by easy-connection.");
    EXPECT_EQ(box.shown[0].argument, L"airport");
    EXPECT_EQ(box.shown[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(Find(kWifiGuid)->easyConnectActive, 0);
    EXPECT_EQ(Find(kSecondWifiGuid)->easyConnectActive, 1);
    EXPECT_EQ(wlan.writes, (Writes{L"connect lab"}));

    // The other order: the failing adapter last gives 0.
    box.shown.clear();
    AppSettings::GetInstance().easyConnectList = {{L"Wi-Fi", L"office"}, {L"Wi-Fi 2", L"airport"}};
    wlan.Find(kWifiGuid)->connectLandsOn = L"office";
    EXPECT_EQ(easy.ApplyEasyConnection(), 0);
    EXPECT_EQ(box.shown.size(), 1u);
}

// Windows 11 24H2 and later without the user's location consent: the network list is
// refused, and the user is told to allow location access, not that the network is gone.
TEST_F(EasyConnectionTest, NetworkListRefusedForLocationAccessSaysSo) {
    FakeWlanInterface& wifi = *wlan.Find(kWifiGuid);
    wifi.networkListError = ERROR_ACCESS_DENIED;
    wifi.connectionQueryError = ERROR_ACCESS_DENIED;
    Choose(L"Wi-Fi", L"office");
    EXPECT_EQ(easy.ApplyEasyConnection(), 0);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].textId, 1402u);
    EXPECT_EQ(box.shown[0].englishFormat,
              L"Wi-Fi networks can be listed only with location access. Allow it in the Windows location settings.");
    EXPECT_EQ(box.shown[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(Find(kWifiGuid)->easyConnectActive, 0);
    EXPECT_TRUE(wlan.writes.empty());
}

TEST_F(EasyConnectionTest, RefusedConnectIsReported) {
    Choose(L"Wi-Fi", L"office");
    wlan.Find(kWifiGuid)->connectError = ERROR_BAD_PROFILE;
    EXPECT_EQ(easy.ApplyEasyConnection(), 0);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].textId, 2400u);
    EXPECT_EQ(box.shown[0].englishFormat, L"Cannot connect to \r\"%s\".");
    EXPECT_EQ(box.shown[0].argument, L"office");
    EXPECT_EQ(Find(kWifiGuid)->easyConnectActive, 0);
}

TEST_F(EasyConnectionTest, SwitchThatNeverArrivesFailsAtTheLimit) {
    Choose(L"Wi-Fi", L"office");
    struct Case {
        const char* what;
        bool never;
        std::wstring landsOn;
        int wantStateQueriesAtLeast;
    } cases[] = {
        {"old network stays", true, L"", 6},
        {"lands on another network", false, L"guest", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWlanInterface& fake = *wlan.Find(kWifiGuid);
        fake.connectNeverCompletes = c.never;
        fake.connectLandsOn = c.landsOn;
        fake.connectDelay = 1;
        fake.profile = L"home";
        int before = wlan.stateQueries;
        EXPECT_EQ(easy.ApplyEasyConnection(), 0);
        EXPECT_GE(wlan.stateQueries - before, c.wantStateQueriesAtLeast);
        EXPECT_EQ(Find(kWifiGuid)->easyConnectActive, 0);
    }
    EXPECT_TRUE(box.shown.empty()) << "a wait that ends without the network shows nothing";
}

TEST_F(EasyConnectionTest, AdapterThatVanishesMidWaitEndsTheSwitch) {
    Choose(L"Wi-Fi", L"office");
    wlan.Find(kWifiGuid)->connectNeverCompletes = true;
    // Every re-read asks for the table twice: calls 1 and 2 are the operation's own
    // re-read, 3 and 4 the wait's first; the adapter is gone from its second on.
    net.onAdapterCall = [this](int call) {
        if (call == 5) net.adapters.erase(net.adapters.begin());
    };
    EXPECT_EQ(easy.ApplyEasyConnection(), 0);
    EXPECT_EQ(Find(kWifiGuid), nullptr);
    EXPECT_LE(net.adapterCalls, 6) << "the wait ended when the adapter went";
    EXPECT_EQ(wlan.writes, (Writes{L"connect office-profile"}));
}

}  // namespace
