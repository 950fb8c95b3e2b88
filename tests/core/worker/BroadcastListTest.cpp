// The directed-broadcast list: adapters first, loopback never, at most 32 addresses.
#include "core/worker/BroadcastList.h"

#include "core/settings/AppSettings.h"
#include "tests/core/wifi/FakeNetworkApi.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

DWORD Ip(int a, int b, int c, int d) {
    return htonl(static_cast<u_long>(a) << 24 | static_cast<u_long>(b) << 16 | static_cast<u_long>(c) << 8 |
                 static_cast<u_long>(d));
}

MIB_IPADDRROW Row(DWORD address, DWORD mask, unsigned short type = MIB_IPADDR_PRIMARY) {
    MIB_IPADDRROW row{};
    row.dwAddr = address;
    row.dwMask = mask;
    row.wType = type;
    return row;
}

TEST(BroadcastList, AdaptersFirstThenConfiguredWhenEnabled) {
    const std::vector<MIB_IPADDRROW> table = {
        Row(Ip(127, 0, 0, 1), Ip(255, 0, 0, 0)),
        Row(Ip(192, 168, 10, 2), Ip(255, 255, 255, 0)),
        Row(Ip(10, 1, 2, 3), Ip(255, 255, 0, 0), MIB_IPADDR_DYNAMIC),
        Row(Ip(172, 16, 0, 9), Ip(255, 255, 255, 0), MIB_IPADDR_DISCONNECTED),
    };
    const std::vector<uint32_t> configured = {Ip(1, 2, 3, 255), Ip(4, 5, 6, 255), Ip(7, 8, 9, 255)};

    EXPECT_EQ(BuildBroadcastList(table, true, configured),
              (std::vector<DWORD>{Ip(192, 168, 10, 255), Ip(10, 1, 255, 255), Ip(1, 2, 3, 255), Ip(4, 5, 6, 255),
                                  Ip(7, 8, 9, 255)}));
    EXPECT_EQ(BuildBroadcastList(table, false, configured),
              (std::vector<DWORD>{Ip(192, 168, 10, 255), Ip(10, 1, 255, 255)}));
}

TEST(BroadcastList, OtherLoopbackAddressesAreAdapters) {
    // Only 127.0.0.1 itself is left out.
    const std::vector<MIB_IPADDRROW> table = {Row(Ip(127, 0, 0, 2), Ip(255, 0, 0, 0))};
    EXPECT_EQ(BuildBroadcastList(table, false, {}), (std::vector<DWORD>{Ip(127, 255, 255, 255)}));
}

TEST(BroadcastList, KeepsTheFirst32) {
    std::vector<MIB_IPADDRROW> table;
    for (int i = 0; i < 20; ++i) table.push_back(Row(Ip(10, 0, i, 1), Ip(255, 255, 255, 0)));
    std::vector<uint32_t> configured;
    for (int i = 0; i < 20; ++i) configured.push_back(Ip(20, 0, i, 255));

    const std::vector<DWORD> list = BuildBroadcastList(table, true, configured);
    ASSERT_EQ(list.size(), kMaxBroadcastAddresses);
    EXPECT_EQ(list[19], Ip(10, 0, 19, 255));
    EXPECT_EQ(list[20], Ip(20, 0, 0, 255));
    EXPECT_EQ(list[31], Ip(20, 0, 11, 255));

    std::vector<MIB_IPADDRROW> many;
    for (int i = 0; i < 40; ++i) many.push_back(Row(Ip(10, 0, i, 1), Ip(255, 255, 255, 0)));
    const std::vector<DWORD> adaptersOnly = BuildBroadcastList(many, true, configured);
    ASSERT_EQ(adaptersOnly.size(), kMaxBroadcastAddresses);
    EXPECT_EQ(adaptersOnly.back(), Ip(10, 0, 31, 255));
}

TEST(BroadcastList, ReadsThePcsAddressTableAndTheSettings) {
    FakeNetworkApi pc;
    pc.ipRows = {Row(Ip(127, 0, 0, 1), Ip(255, 0, 0, 0)), Row(Ip(192, 168, 10, 2), Ip(255, 255, 255, 0))};
    SetNetworkApi(&pc);
    AppSettings& settings = AppSettings::GetInstance();
    settings.BroadcastAddress = {Ip(10, 9, 8, 255)};
    settings.isBroadcastEnable = 1;
    EXPECT_EQ(ReadBroadcastList(), (std::vector<DWORD>{Ip(192, 168, 10, 255), Ip(10, 9, 8, 255)}));
    settings.isBroadcastEnable = 0;
    EXPECT_EQ(ReadBroadcastList(), (std::vector<DWORD>{Ip(192, 168, 10, 255)}));
    SetNetworkApi(nullptr);
    settings.BroadcastAddress.clear();
}

}  // namespace
