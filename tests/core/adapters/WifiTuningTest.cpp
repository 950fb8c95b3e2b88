#include "tests/core/adapters/AdapterTestSupport.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Writes = std::vector<std::wstring>;

// One Wi-Fi adapter (known to the fake Native Wifi) with unit U1 (rows 0 and 1) and
// unit U2 (row 2), and one Ethernet adapter with unit U3 (row 3).
class WifiTuningTest : public AdapterListFixture {
protected:
    void SetUp() override {
        AdapterListFixture::SetUp();
        wifi = &wlan.Add(TestGuid(1));
        wifi->state = wlan_interface_state_connected;
        AddUnit(Add({.name = L"Wi-Fi", .guid = 1, .ip = Ipv4(192, 168, 1, 2), .wireless = 1}), 1, {"d1", "d2"});
        AddUnit(&list.adapters[0], 2, {"d3"});
        AddUnit(Add({.name = L"Ethernet", .guid = 2, .ip = Ipv4(10, 0, 0, 2)}), 3, {"d4"});
    }
    // The writes a step made.
    Writes Step(int flag, int row) {
        wlan.writes.clear();
        list.SetRowConnected(flag, row);
        return wlan.writes;
    }
    const CLanAdapter& Wifi() const { return list.adapters[0]; }

    FakeWlanInterface* wifi = nullptr;
};

TEST_F(WifiTuningTest, FirstDeviceTunesTheAdapterAndTheLastGivesTheValuesBack) {
    struct Case {
        const char* what;
        int bgScanOffDisable, mStreamingOnDisable;
        DWORD backgroundScan, mediaStreaming;
        Writes tune, restore;
    } cases[] = {
        {"both switches off", 0, 0, 1, 0, {L"set 2 0", L"set 3 1"}, {L"set 2 1", L"set 3 0"}},
        {"background scan kept", 1, 0, 1, 0, {L"set 3 1"}, {L"set 2 1", L"set 3 0"}},
        {"media streaming kept", 0, 1, 1, 0, {L"set 2 0"}, {L"set 2 1", L"set 3 0"}},
        {"both kept: only the save", 1, 1, 1, 0, {}, {L"set 2 1", L"set 3 0"}},
        {"both kept, already scan off and streaming on", 1, 1, 0, 1, {}, {}},
        {"saved scan off is written back", 0, 0, 0, 1, {L"set 2 0", L"set 3 1"}, {L"set 2 0", L"set 3 1"}},
        {"saved scan off kept as it is", 1, 0, 0, 1, {L"set 3 1"}, {L"set 3 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppSettings::GetInstance().isBGScanOffDisable = c.bgScanOffDisable;
        AppSettings::GetInstance().isMStreamingOnDisable = c.mStreamingOnDisable;
        wifi->backgroundScan = c.backgroundScan;
        wifi->mediaStreaming = c.mediaStreaming;

        EXPECT_EQ(Step(1, 0), c.tune);
        EXPECT_EQ(Wifi().savedBackgroundScan, c.backgroundScan);
        EXPECT_EQ(Wifi().savedMediaStreaming, c.mediaStreaming);
        EXPECT_THAT(Step(1, 2), IsEmpty()) << "a second device, even on another unit";
        EXPECT_THAT(Step(0, 0), IsEmpty()) << "one of two disconnected";
        EXPECT_EQ(Wifi().servers[1].devices[0].connected, 1);
        EXPECT_EQ(Step(0, 2), c.restore);
        EXPECT_FALSE(Wifi().HasConnectedDevice());
        EXPECT_EQ(wifi->backgroundScan, c.backgroundScan);
        EXPECT_EQ(wifi->mediaStreaming, c.mediaStreaming);
    }
}

TEST_F(WifiTuningTest, FailedBackgroundScanWriteSkipsMediaStreamingButTheDeviceIsConnected) {
    wifi->backgroundScanSetError = ERROR_ACCESS_DENIED;
    EXPECT_THAT(Step(1, 1), ElementsAre(L"set 2 0"));
    EXPECT_EQ(Wifi().servers[0].devices[1].connected, 1);
    EXPECT_EQ(wifi->mediaStreaming, 0u);
}

TEST_F(WifiTuningTest, WiredAdapterIsMarkedWithoutAnyWifiWrite) {
    EXPECT_THAT(Step(1, 3), IsEmpty());
    EXPECT_TRUE(list.adapters[1].HasConnectedDevice());
    EXPECT_THAT(Step(0, 3), IsEmpty());
    EXPECT_FALSE(list.adapters[1].HasConnectedDevice());
}

TEST_F(WifiTuningTest, ALostDeviceDoesNotLetTheNextTuningOverwriteTheSavedValues) {
    wifi->backgroundScan = 1;
    wifi->mediaStreaming = 0;
    EXPECT_THAT(Step(1, 0), ElementsAre(L"set 2 0", L"set 3 1"));
    // The status poll finds the device gone and clears its mark without a disconnect:
    // the adapter stays tuned.
    list.adapters[0].servers[0].devices[0].SetConnected(0);
    EXPECT_THAT(Step(1, 1), ElementsAre(L"set 2 0", L"set 3 1"));
    EXPECT_EQ(Wifi().savedBackgroundScan, 1u);
    EXPECT_EQ(Wifi().savedMediaStreaming, 0u);
    EXPECT_THAT(Step(0, 1), ElementsAre(L"set 2 1", L"set 3 0"));
    EXPECT_EQ(wifi->backgroundScan, 1u);
    EXPECT_EQ(wifi->mediaStreaming, 0u);
    EXPECT_EQ(Wifi().tuned, 0);
}

TEST_F(WifiTuningTest, OnlyValuesThatWereReadAreGivenBack) {
    struct Case {
        const char* what;
        DWORD backgroundScanQueryError, mediaStreamingQueryError;
        Writes restore;
    } cases[] = {
        {"nothing read", ERROR_NOT_SUPPORTED, 0, {}},
        {"background scan read, media streaming not", 0, ERROR_NOT_SUPPORTED, {L"set 2 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wifi->backgroundScan = 1;
        wifi->mediaStreaming = 0;
        wifi->backgroundScanQueryError = c.backgroundScanQueryError;
        wifi->mediaStreamingQueryError = c.mediaStreamingQueryError;
        EXPECT_THAT(Step(1, 0), ElementsAre(L"set 2 0", L"set 3 1"));
        EXPECT_EQ(Step(0, 0), c.restore);
    }
    // A query that succeeds without a value reads nothing either.
    wifi->backgroundScanQueryError = 0;
    wifi->mediaStreamingQueryError = 0;
    wifi->queriesReturnNoData = true;
    Step(1, 0);
    EXPECT_THAT(Step(0, 0), IsEmpty());
}
