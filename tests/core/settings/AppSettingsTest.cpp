#include "tests/core/settings/RegistryFixture.h"

#include "base/Format.h"
#include "core/settings/AppSettings.h"

#include <gmock/gmock.h>

#include <memory>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

struct Flags {
    int minimizeOnBoot, resident, cookieNotAvailable, broadcastEnable, bgScanOffDisable, mStreamingOnDisable,
        autoConnect;
    bool operator==(const Flags&) const = default;
};

Flags FlagsOf(const AppSettings& s) {
    return {s.isMinimizeOnBoot, s.isResident, s.isCookieNotAvailable, s.isBroadcastEnable,
            s.isBGScanOffDisable, s.isMStreamingOnDisable, s.isAutoConnectSetting};
}

void PrintTo(const Flags& f, std::ostream* os) {
    *os << f.minimizeOnBoot << f.resident << f.cookieNotAvailable << f.broadcastEnable << f.bgScanOffDisable
        << f.mStreamingOnDisable << f.autoConnect;
}

std::wstring NameEntry(int i) { return base::Format(L"nonAutoConnectDeviceName%04d", i); }

}  // namespace

class AppSettingsTest : public RegistryFixture {
protected:
    std::unique_ptr<AppSettings> Fresh() {
        auto settings = std::make_unique<AppSettings>();
        settings->SetProfile(Profile());
        return settings;
    }
    std::unique_ptr<AppSettings> Loaded() {
        auto settings = Fresh();
        settings->Load();
        return settings;
    }
};

TEST_F(AppSettingsTest, FirstRunGivesTheDefaults) {
    const auto s = Loaded();
    EXPECT_EQ(FlagsOf(*s), (Flags{1, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(s->easyConnectInForce, 0);
    EXPECT_THAT(s->nonAutoConnectDeviceName, IsEmpty());
    EXPECT_EQ(s->nonAutoConnectDeviceNumber, 0);
    EXPECT_THAT(s->BroadcastAddress, IsEmpty());
    EXPECT_THAT(s->easyConnectList, IsEmpty());
}

TEST_F(AppSettingsTest, StoredFlagsLoadAsZeroOrOneAndSaveBackAsZeroOrOne) {
    struct Case {
        const wchar_t* entry;
        DWORD stored;
        Flags loaded;
    } cases[] = {
        {L"isMinimizeOnBoot", 0, {0, 1, 0, 0, 0, 0, 1}},
        {L"isResident", 0, {1, 0, 0, 0, 0, 0, 1}},
        {L"isCookieNotAvailable", 5, {1, 1, 1, 0, 0, 0, 1}},
        {L"isBroadcastEnable", 5, {1, 1, 0, 1, 0, 0, 1}},
        {L"isBGScanOffDisable", 5, {1, 1, 0, 0, 1, 0, 1}},
        {L"isMStreamingOnDisable", 0xFFFFFFFF, {1, 1, 0, 0, 0, 1, 1}},
        {L"isAutoConnectSetting", 0, {1, 1, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.entry)));
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kAppKey);
        PutDword(L"Config", c.entry, c.stored);
        auto s = Loaded();
        EXPECT_EQ(FlagsOf(*s), c.loaded);
        s->Save();
        EXPECT_EQ(GetRaw(L"Config", c.entry), Dword(c.stored ? 1 : 0));
    }
}

TEST_F(AppSettingsTest, SaveWritesTheRegistryLayout) {
    auto s = Fresh();
    s->isMinimizeOnBoot = 0;
    s->isResident = 1;
    s->isBGScanOffDisable = 7;
    s->isAutoConnectSetting = 1;
    s->easyConnectInForce = 1;
    s->nonAutoConnectDeviceName = {L"USB Disk", L""};
    // 192.168.0.255 and 10.0.0.255 as the dotted-text conversion returns them.
    s->BroadcastAddress = {0xFF00A8C0, 0xFF00000A};
    s->AddEasyConnect(L"Wi-Fi", L"office");
    s->AddEasyConnect(L"Wi-Fi 2", L"lab");
    s->Save();

    const struct {
        const wchar_t* section;
        std::wstring entry;
        RawValue value;
    } expected[] = {
        {L"Config", L"isMinimizeOnBoot", Dword(0)},
        {L"Config", L"isResident", Dword(1)},
        {L"Config", L"isCookieNotAvailable", Dword(0)},
        {L"Config", L"isBroadcastEnable", Dword(0)},
        {L"Config", L"isBGScanOffDisable", Dword(1)},
        {L"Config", L"isMStreamingOnDisable", Dword(0)},
        {L"Config", L"isAutoConnectSetting", Dword(1)},
        {L"Config", L"nonAutoConnectDeviceNumber", Dword(2)},
        {L"Config", L"nonAutoConnectDeviceName0000", Sz(L"USB Disk")},
        {L"Config", L"nonAutoConnectDeviceName0001", Sz(L"")},
        {L"Config", L"BroadcastAddress", {true, REG_BINARY, {192, 168, 0, 255, 10, 0, 0, 255}}},
        {L"Connect", L"friendlyName0", Sz(L"Wi-Fi")},
        {L"Connect", L"network0", Sz(L"office")},
        {L"Connect", L"friendlyName1", Sz(L"Wi-Fi 2")},
        {L"Connect", L"network1", Sz(L"lab")},
        {L"Connect", L"friendlyName2", Sz(L"")},
        {L"Connect", L"network2", {}},
        {L"Config", L"easyConnectInForce", {}},
        {L"Config", L"wakeupTime", {}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(::testing::PrintToString(e.entry));
        EXPECT_EQ(GetRaw(e.section, e.entry), e.value);
    }

    const auto back = Loaded();
    EXPECT_EQ(FlagsOf(*back), (Flags{0, 1, 0, 0, 1, 0, 1}));
    EXPECT_EQ(back->easyConnectInForce, 0);
    EXPECT_THAT(back->nonAutoConnectDeviceName, ElementsAre(L"USB Disk", L""));
    EXPECT_THAT(back->BroadcastAddress, ElementsAre(0xFF00A8C0u, 0xFF00000Au));
    EXPECT_THAT(back->easyConnectList,
                ElementsAre(S_EASYCONNECT{L"Wi-Fi", L"office"}, S_EASYCONNECT{L"Wi-Fi 2", L"lab"}));
}

TEST_F(AppSettingsTest, CountBoundsTheNamesAndMissingNamesLoadEmpty) {
    struct Case {
        DWORD count;
        int names;
    } cases[] = {{3, 3}, {0, 0}, {0xFFFFFFFF, 0}, {0x80000000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kAppKey);
        PutDword(L"Config", L"nonAutoConnectDeviceNumber", c.count);
        PutString(L"Config", NameEntry(0), L"Scanner");
        PutString(L"Config", NameEntry(3), L"beyond the count");
        const auto s = Loaded();
        EXPECT_EQ(s->nonAutoConnectDeviceNumber, static_cast<int>(c.count));
        std::vector<std::wstring> want;
        if (c.names > 0) want = {L"Scanner", L"", L""};
        EXPECT_EQ(s->nonAutoConnectDeviceName, want);
    }
}

TEST_F(AppSettingsTest, HugeStoredCountReadsNoMoreNamesThanSaveWrites) {
    PutDword(L"Config", L"nonAutoConnectDeviceNumber", 0x7FFFFFFF);
    PutString(L"Config", NameEntry(0), L"Printer");
    PutString(L"Config", NameEntry(65534), L"last");
    PutString(L"Config", NameEntry(65535), L"never");
    const auto s = Loaded();
    ASSERT_EQ(s->nonAutoConnectDeviceName.size(), 65535u);
    EXPECT_EQ(s->nonAutoConnectDeviceName.front(), L"Printer");
    EXPECT_EQ(s->nonAutoConnectDeviceName.back(), L"last");
}

TEST_F(AppSettingsTest, SaveWritesAtMost65535Names) {
    auto s = Fresh();
    for (int i = 0; i < 70000; ++i) s->nonAutoConnectDeviceName.push_back(base::Format(L"Device %d", i));
    s->Save();
    EXPECT_EQ(GetRaw(L"Config", L"nonAutoConnectDeviceNumber"), Dword(65535));
    EXPECT_EQ(GetRaw(L"Config", NameEntry(9999)), Sz(L"Device 9999"));
    EXPECT_EQ(GetRaw(L"Config", L"nonAutoConnectDeviceName10000"), Sz(L"Device 10000"));
    EXPECT_EQ(GetRaw(L"Config", L"nonAutoConnectDeviceName65534"), Sz(L"Device 65534"));
    EXPECT_FALSE(GetRaw(L"Config", L"nonAutoConnectDeviceName65535").found);
}

TEST_F(AppSettingsTest, BroadcastAddressTakesWholeGroupsOfFourBytes) {
    struct Case {
        std::vector<BYTE> stored;
        std::vector<uint32_t> loaded;
    } cases[] = {
        {{192, 168, 1, 255, 10, 0, 0, 255, 7}, {0xFF01A8C0, 0xFF00000A}},
        {{1, 2, 3}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.stored));
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kAppKey);
        PutRaw(L"Config", L"BroadcastAddress", REG_BINARY, c.stored.data(), static_cast<DWORD>(c.stored.size()));
        EXPECT_EQ(Loaded()->BroadcastAddress, c.loaded);
    }
}

TEST_F(AppSettingsTest, PairsEndAtTheFirstEmptyFriendlyNameAndSkipEmptyNetworks) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::wstring, std::wstring>> stored;
        std::vector<S_EASYCONNECT> loaded;
    } cases[] = {
        {"empty network skipped",
         {{L"friendlyName0", L"Wi-Fi"}, {L"network0", L"home"}, {L"friendlyName1", L"LAN"}, {L"network1", L""},
          {L"friendlyName2", L"Wi-Fi 2"}, {L"network2", L"lab"}},
         {{L"Wi-Fi", L"home"}, {L"Wi-Fi 2", L"lab"}}},
        {"missing network skipped",
         {{L"friendlyName0", L"Wi-Fi"}, {L"friendlyName1", L"Wi-Fi 2"}, {L"network1", L"lab"}},
         {{L"Wi-Fi 2", L"lab"}}},
        {"missing friendly name ends the list",
         {{L"friendlyName0", L"Wi-Fi"}, {L"network0", L"home"}, {L"network1", L"x"}, {L"friendlyName2", L"Wi-Fi 2"},
          {L"network2", L"lab"}},
         {{L"Wi-Fi", L"home"}}},
        {"empty friendly name ends the list",
         {{L"friendlyName0", L""}, {L"network0", L"home"}, {L"friendlyName1", L"Wi-Fi"}, {L"network1", L"lab"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kAppKey);
        for (const auto& [entry, value] : c.stored) PutString(L"Connect", entry, value);
        EXPECT_EQ(Loaded()->easyConnectList, c.loaded);
    }
}

TEST_F(AppSettingsTest, SavingFewerPairsHidesTheOlderOnes) {
    auto s = Fresh();
    s->AddEasyConnect(L"A", L"net-a");
    s->AddEasyConnect(L"B", L"net-b");
    s->AddEasyConnect(L"C", L"net-c");
    s->Save();
    s->easyConnectList.clear();
    s->AddEasyConnect(L"D", L"net-d");
    s->Save();
    EXPECT_THAT(Loaded()->easyConnectList, ElementsAre(S_EASYCONNECT{L"D", L"net-d"}));
    // The older values stay in the registry, unread.
    EXPECT_EQ(GetRaw(L"Connect", L"network2"), Sz(L"net-c"));
}

TEST_F(AppSettingsTest, NonAutoConnectNamesCompareExactly) {
    AppSettings s;
    s.nonAutoConnectDeviceName = {L"Disk", L"Printer", L"Disk", L"Camera"};
    EXPECT_TRUE(s.IsNonAutoConnect(L"Printer"));
    EXPECT_FALSE(s.IsNonAutoConnect(L"printer"));
    EXPECT_FALSE(s.IsNonAutoConnect(L"Print"));
    EXPECT_FALSE(s.IsNonAutoConnect(L""));
    s.RemoveNonAutoConnect(L"Disk");
    EXPECT_THAT(s.nonAutoConnectDeviceName, ElementsAre(L"Printer", L"Camera"));
    EXPECT_FALSE(s.IsNonAutoConnect(L"Disk"));
    s.RemoveNonAutoConnect(L"camera");
    EXPECT_THAT(s.nonAutoConnectDeviceName, ElementsAre(L"Printer", L"Camera"));
}

TEST_F(AppSettingsTest, TheProcessObjectIsOneAndUsesTheProgramKey) {
    AppSettings& settings = AppSettings::GetInstance();
    EXPECT_EQ(&settings, &AppSettings::GetInstance());
    EXPECT_EQ(settings.GetProfile().AppKey(), RegistryProfile::ForProgram(L"Corvell").AppKey());
}
