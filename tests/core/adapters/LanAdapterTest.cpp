#include "core/adapters/LanAdapter.h"

#include "tests/core/adapters/AdapterTestSupport.h"

#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

CAvailableNetwork Network(const std::wstring& ssid, const std::wstring& profile, uint32_t signal,
                          DOT11_BSS_TYPE bss = dot11_BSS_type_infrastructure) {
    CAvailableNetwork n;
    std::string bytes(ssid.begin(), ssid.end());
    n.ssid.uSSIDLength = static_cast<ULONG>(bytes.size());
    std::memcpy(n.ssid.ucSSID, bytes.data(), bytes.size());
    n.bssType = bss;
    n.profileName = profile;
    n.ssidText = ssid;
    n.signalQuality = signal;
    return n;
}

struct Seen {
    std::wstring ssid, profile;
    uint32_t signal;
    int present;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
    *os << ::testing::PrintToString(s.ssid) << "/" << ::testing::PrintToString(s.profile) << " " << s.signal
        << (s.present ? " marked" : "");
}

std::vector<Seen> SeenOf(const CLanAdapter& a) {
    std::vector<Seen> out;
    for (const CAvailableNetwork& n : a.networks) out.push_back({n.ssidText, n.profileName, n.signalQuality, n.present});
    return out;
}

}  // namespace

TEST(LanAdapterNetworks, MergeKeepsOneElementPerSsidWhateverTheOrderOfProfiles) {
    struct Case {
        const char* what;
        std::vector<std::vector<CAvailableNetwork>> scans;  // each followed by a sweep
        std::vector<CAvailableNetwork> last;                // merged without a sweep
        std::vector<Seen> want;
    } cases[] = {
        {"profiled entry, then the same SSID without profile", {},
         {Network(L"home", L"home", 40), Network(L"home", L"", 70)}, {{L"home", L"home", 70, 1}}},
        {"entry without profile, then the profiled one", {},
         {Network(L"home", L"", 70), Network(L"home", L"home", 40)}, {{L"home", L"home", 70, 1}}},
        {"later scan in that order: left at 70, then set to 40",
         {{Network(L"home", L"", 70), Network(L"home", L"home", 40)}},
         {Network(L"home", L"", 70), Network(L"home", L"home", 40)}, {{L"home", L"home", 40, 1}}},
        {"a weaker entry without profile lends nothing and marks nothing",
         {{Network(L"home", L"home", 60)}}, {Network(L"home", L"", 30)}, {{L"home", L"home", 60, 0}}},
        {"a second profile for the SSID takes over, keeping the stronger signal", {},
         {Network(L"lab", L"lab-a", 80), Network(L"lab", L"lab-b", 20)}, {{L"lab", L"lab-b", 80, 1}}},
        {"same profile takes the new signal, even when weaker", {{Network(L"lab", L"lab", 80)}},
         {Network(L"lab", L"lab", 10)}, {{L"lab", L"lab", 10, 1}}},
        {"SSIDs compare exactly", {},
         {Network(L"Home", L"", 10), Network(L"home", L"", 20)}, {{L"Home", L"", 10, 1}, {L"home", L"", 20, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLanAdapter adapter;
        for (const auto& scan : c.scans) {
            for (const CAvailableNetwork& n : scan) adapter.UpdateNetwork(&n);
            adapter.UpdateNetwork(nullptr);
        }
        for (const CAvailableNetwork& n : c.last) adapter.UpdateNetwork(&n);
        EXPECT_EQ(SeenOf(adapter), c.want);
    }
}

TEST(LanAdapterNetworks, TakingOverCopiesEveryFieldOfTheEntry) {
    CLanAdapter adapter;
    const CAvailableNetwork plain = Network(L"lab", L"", 50, dot11_BSS_type_independent);
    adapter.UpdateNetwork(&plain);
    CAvailableNetwork profiled = Network(L"lab", L"lab profile", 30);
    profiled.ssid.uSSIDLength = 2;
    adapter.UpdateNetwork(&profiled);
    ASSERT_EQ(adapter.networks.size(), 1u);
    const CAvailableNetwork& e = adapter.networks[0];
    EXPECT_EQ(e.bssType, dot11_BSS_type_infrastructure);
    EXPECT_EQ(e.ssid.uSSIDLength, 2u);
    EXPECT_EQ(e.profileName, L"lab profile");
    EXPECT_EQ(e.GetSsidText(), L"lab");
    EXPECT_EQ(e.signalQuality, 50u);
}

TEST(LanAdapterNetworks, SweepDropsUnseenNetworksAndPutsTheCurrentOneFirst) {
    struct Case {
        const char* what;
        std::wstring current;
        std::vector<std::wstring> want;
    } cases[] = {
        {"current third", L"c", {L"c", L"a", L"b", L"d"}},
        {"current first already", L"a", {L"a", L"b", L"c", L"d"}},
        {"current not visible", L"zz", {L"a", L"b", L"c", L"d"}},
        {"no current profile", L"", {L"a", L"b", L"c", L"d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLanAdapter adapter;
        adapter.currentProfile = c.current;
        for (const wchar_t* ssid : {L"a", L"gone", L"b", L"c", L"d"}) {
            const CAvailableNetwork n = Network(ssid, L"", 10);
            adapter.UpdateNetwork(&n);
        }
        adapter.UpdateNetwork(nullptr);
        // Seen again: all but "gone".
        for (const wchar_t* ssid : {L"d", L"c", L"b", L"a"}) {
            const CAvailableNetwork n = Network(ssid, L"", 10);
            adapter.UpdateNetwork(&n);
        }
        adapter.UpdateNetwork(nullptr);
        std::vector<std::wstring> order;
        for (const CAvailableNetwork& n : adapter.networks) {
            order.push_back(n.ssidText);
            EXPECT_EQ(n.present, 0);
        }
        EXPECT_EQ(order, c.want);
    }
}

TEST(LanAdapterIdentity, NameDescriptionEasyConnectProfileAndGuidDecide) {
    const CLanAdapter base = Scanned({.name = L"Wi-Fi", .guid = 1, .ip = 1, .easyConnect = L"office"});
    CLanAdapter same = base;
    same.ipAddress = 2;
    same.currentProfile = L"other";
    same.isWireless = 1;
    same.signalQuality = 99;
    EXPECT_TRUE(same == base);
    CLanAdapter differs[4] = {base, base, base, base};
    differs[0].name = L"wi-fi";
    differs[1].description = L"other";
    differs[2].easyConnectProfile = L"";
    differs[3].interfaceGuid.Data4[7] ^= 1;
    for (const CLanAdapter& d : differs) EXPECT_FALSE(d == base);
}
