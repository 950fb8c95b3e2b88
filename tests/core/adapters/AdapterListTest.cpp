#include "tests/core/adapters/AdapterTestSupport.h"

#include "base/DebugOut.h"
#include "base/Text.h"

#include <gmock/gmock.h>

#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

std::string ProductOf(const CUsbDevice* d) { return std::string(base::FieldText(d->record.productName)); }

}  // namespace

class AdapterListTest : public AdapterListFixture {
protected:
    // Adapter A: unit U1 with two devices, U2 with none; B: U3 with one device;
    // C: no units; D: U4 with none.
    void BuildRows() {
        a = Add({.name = L"A", .guid = 1, .ip = Ipv4(192, 168, 1, 2)});
        u1 = AddUnit(a, 1, {"d1", "d2"});
        u2 = AddUnit(a, 2, {});
        b = Add({.name = L"B", .guid = 2, .ip = Ipv4(10, 0, 0, 2)});
        u3 = AddUnit(b, 3, {"d3"});
        c = Add({.name = L"C", .guid = 3, .ip = Ipv4(10, 1, 0, 2)});
        d = Add({.name = L"D", .guid = 4, .ip = Ipv4(10, 2, 0, 2)});
        u4 = AddUnit(d, 4, {});
        // Pointers into the array above are taken after the last append.
        a = &list.adapters[0];
        b = &list.adapters[1];
        c = &list.adapters[2];
        d = &list.adapters[3];
        u1 = &a->servers[0];
        u2 = &a->servers[1];
        u3 = &b->servers[0];
        u4 = &d->servers[0];
    }
    CLanAdapter *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    CDeviceServer *u1 = nullptr, *u2 = nullptr, *u3 = nullptr, *u4 = nullptr;
};

TEST_F(AdapterListTest, RowsWalkAdaptersUnitsAndDevicesAndUnitsWithoutDevicesTakeOneRow) {
    BuildRows();
    EXPECT_EQ(list.GetRowCount(), 5);
    struct Case {
        int row;
        CLanAdapter* adapter;
        CDeviceServer* unit;
        const char* product;
    } cases[] = {
        {0, a, u1, "d1"},
        {1, a, u1, "d2"},
        {2, a, u2, "No USB device is connected"},
        {3, b, u3, "d3"},
        {4, d, u4, "No USB device is connected"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.row);
        CAdapterList::RowItem item;
        ASSERT_TRUE(list.GetRow(k.row, item));
        EXPECT_EQ(item.adapter, k.adapter);
        EXPECT_EQ(item.unit, k.unit);
        EXPECT_EQ(ProductOf(item.device), k.product);
    }
    CAdapterList::RowItem item;
    ASSERT_TRUE(list.GetRow(2, item));
    EXPECT_EQ(item.device, &list.placeholderDevice);
    EXPECT_EQ(item.device->GetSpeedText(), "");
    EXPECT_EQ(item.device->status, STATUS_ABLE_TO_CONNECT);

    CAdapterList::RowItem untouched{&list.placeholderDevice, u1, a};
    for (int row : {5, 6, -1}) {
        SCOPED_TRACE(row);
        CAdapterList::RowItem out = untouched;
        EXPECT_FALSE(list.GetRow(row, out));
        EXPECT_EQ(out.device, untouched.device);
        EXPECT_EQ(out.unit, untouched.unit);
        EXPECT_EQ(out.adapter, untouched.adapter);
    }

    CAdapterList empty;
    EXPECT_EQ(empty.GetRowCount(), 0);
    EXPECT_FALSE(empty.GetRow(0, item));
}

TEST_F(AdapterListTest, ConnectedMarksFollowTheRowsAndSkipNoDeviceRows) {
    BuildRows();
    // A further interface of d3, so the mark must cover the chain.
    const UsbDeviceRecord second = Device("d3b", "Hd3M");
    UsbDeviceRecord chained = second;
    base::CopyText(chained.productName, "d3");
    base::CopyText(chained.keyText, "d3-if1");
    u3->UpdateUsbDevice(&chained);
    ASSERT_NE(u3->devices[0].nextInterface, nullptr);

    auto marks = [&] {
        std::vector<int> m;
        for (const CLanAdapter& adapter : list.adapters)
            for (const CDeviceServer& unit : adapter.servers)
                for (const CUsbDevice& device : unit.devices) m.push_back(device.connected);
        m.push_back(list.placeholderDevice.connected);
        return m;
    };
    list.SetRowConnected(1, 2);
    list.SetRowConnected(1, 4);
    list.SetRowConnected(1, 5);
    list.SetRowConnected(1, -1);
    EXPECT_THAT(marks(), ElementsAre(0, 0, 0, 0));
    list.SetRowConnected(1, 3);
    EXPECT_THAT(marks(), ElementsAre(0, 0, 1, 0));
    EXPECT_EQ(u3->devices[0].nextInterface->connected, 1);
    EXPECT_TRUE(b->HasConnectedDevice());
    EXPECT_FALSE(a->HasConnectedDevice());
    list.SetRowConnected(1, 1);
    EXPECT_THAT(marks(), ElementsAre(0, 1, 1, 0));
    list.SetRowConnected(0, 3);
    EXPECT_THAT(marks(), ElementsAre(0, 1, 0, 0));
    EXPECT_EQ(u3->devices[0].nextInterface->connected, 0);
    EXPECT_FALSE(b->HasConnectedDevice());
}

TEST_F(AdapterListTest, ACheckedMarkLandsOnlyOnTheDeviceTheRowStillShows) {
    BuildRows();
    auto shows = [](const char* product) {
        return [product](const CDeviceServer&, const CUsbDevice& device) { return ProductOf(&device) == product; };
    };
    CAdapterList::RowItem item;
    ASSERT_TRUE(list.GetRow(3, item));
    const std::string atRow3 = ProductOf(item.device);
    list.SetRowConnected(1, 3, shows("no such device"));
    EXPECT_EQ(item.device->connected, 0);
    list.SetRowConnected(1, 3, shows(atRow3.c_str()));
    EXPECT_EQ(item.device->connected, 1);
}

TEST_F(AdapterListTest, ServersAreCountedOverAllAdapters) {
    BuildRows();
    const CDeviceServer* want[] = {u1, u2, u3, u4, nullptr, nullptr};
    for (size_t n = 0; n < std::size(want); ++n) EXPECT_EQ(list.GetServer(n), want[n]) << n;
    CAdapterList empty;
    EXPECT_EQ(empty.GetServer(0), nullptr);
}

TEST_F(AdapterListTest, WirelessAdaptersAreCountedAmongAllAndNoneIsGivenPastTheLast) {
    EXPECT_EQ(list.GetWirelessAdapterCount(), 0u);
    EXPECT_EQ(list.GetWirelessAdapter(0), nullptr);
    Add({.name = L"Wi-Fi", .guid = 1, .wireless = 1});
    Add({.name = L"Ethernet", .guid = 2});
    Add({.name = L"Wi-Fi 2", .guid = 3, .wireless = 1});
    EXPECT_EQ(list.GetWirelessAdapterCount(), 2u);
    EXPECT_EQ(list.GetWirelessAdapter(0), &list.adapters[0]);
    EXPECT_EQ(list.GetWirelessAdapter(1), &list.adapters[2]);
    EXPECT_EQ(list.GetWirelessAdapter(2), nullptr);
    EXPECT_EQ(list.GetWirelessAdapter(100), nullptr);
}

TEST_F(AdapterListTest, AdapterMergeReportsAddressAndProfileChangesOnly) {
    struct Step {
        const char* what;
        ScanFields scan;
        bool changed;
        size_t count;
        uint32_t ip;
        std::wstring profile;
        int signal;
        int withheld;
    } steps[] = {
        {"new adapter", {.name = L"Wi-Fi", .ip = Ipv4(192, 168, 1, 2), .wireless = 1, .profile = L"home", .signal = 40},
         true, 1, Ipv4(192, 168, 1, 2), L"home", 40, 0},
        {"same again", {.name = L"Wi-Fi", .ip = Ipv4(192, 168, 1, 2), .wireless = 1, .profile = L"home", .signal = 40},
         false, 1, Ipv4(192, 168, 1, 2), L"home", 40, 0},
        {"signal only", {.name = L"Wi-Fi", .ip = Ipv4(192, 168, 1, 2), .wireless = 1, .profile = L"home", .signal = 90},
         false, 1, Ipv4(192, 168, 1, 2), L"home", 90, 0},
        {"new address", {.name = L"Wi-Fi", .ip = Ipv4(192, 168, 1, 7), .wireless = 1, .profile = L"home", .signal = 90},
         true, 1, Ipv4(192, 168, 1, 7), L"home", 90, 0},
        {"connected, name withheld", {.name = L"Wi-Fi", .ip = Ipv4(192, 168, 1, 7), .wireless = 1, .withheld = 1},
         true, 1, Ipv4(192, 168, 1, 7), L"", 0, 1},
        {"name withheld again", {.name = L"Wi-Fi", .ip = Ipv4(192, 168, 1, 7), .wireless = 1, .withheld = 1},
         false, 1, Ipv4(192, 168, 1, 7), L"", 0, 1},
        {"no longer connected", {.name = L"Wi-Fi", .ip = Ipv4(192, 168, 1, 7), .wireless = 1},
         true, 1, Ipv4(192, 168, 1, 7), L"", 0, 0},
        {"other profile", {.name = L"Wi-Fi", .ip = Ipv4(192, 168, 1, 7), .wireless = 1, .profile = L"lab", .signal = 90},
         true, 1, Ipv4(192, 168, 1, 7), L"lab", 90, 0},
        // Not read as wireless this time: the profile is compared but not taken.
        {"wired read", {.name = L"Wi-Fi", .ip = Ipv4(192, 168, 1, 7)}, true, 1, Ipv4(192, 168, 1, 7), L"lab", 90, 0},
        {"wired read again", {.name = L"Wi-Fi", .ip = Ipv4(192, 168, 1, 7)}, true, 1, Ipv4(192, 168, 1, 7), L"lab", 90,
         0},
        {"other guid", {.name = L"Wi-Fi", .guid = 2}, true, 2, 0, L"", 0, 0},
        {"other easy-connection profile", {.name = L"Wi-Fi", .guid = 1, .ip = Ipv4(192, 168, 1, 7), .easyConnect = L"office"},
         true, 3, Ipv4(192, 168, 1, 7), L"", 0, 0},
    };
    CDeviceServer* unit = nullptr;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const CLanAdapter scan = Scanned(s.scan);
        bool changed = !s.changed;
        CLanAdapter* element = list.UpdateAdapter(&scan, changed);
        EXPECT_EQ(changed, s.changed);
        EXPECT_EQ(list.adapters.size(), s.count);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->present, 1);
        EXPECT_EQ(element->ipAddress, s.ip);
        EXPECT_EQ(element->currentProfile, s.profile);
        EXPECT_EQ(element->signalQuality, s.signal);
        EXPECT_EQ(element->connectedNameWithheld, s.withheld);
        if (!unit) unit = AddUnit(element, 1, {"disk"});
        if (s.count == 1) {
            EXPECT_EQ(element->servers.size(), 1u) << "a merge keeps the units";
        }
    }
}

TEST_F(AdapterListTest, AppendedAdapterIsAFreshCopyOfTheScan) {
    CLanAdapter scan = Scanned({.name = L"Wi-Fi", .ip = Ipv4(10, 0, 0, 1), .wireless = 1, .profile = L"p",
                                .signal = 55, .easyConnect = L"office", .withheld = 1});
    scan.easyConnectActive = 1;
    scan.previousProfile = L"before";
    scan.savedBackgroundScan = 7;
    scan.tuned = 1;
    scan.Update(MakeUnit(1, 1));
    bool changed = false;
    const CLanAdapter* e = list.UpdateAdapter(&scan, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(e->name, L"Wi-Fi");
    EXPECT_EQ(e->description, L"Wi-Fi adapter");
    EXPECT_EQ(e->easyConnectProfile, L"office");
    EXPECT_EQ(e->previousProfile, L"before");
    EXPECT_EQ(e->easyConnectActive, 1);
    EXPECT_TRUE(IsEqualGUID(e->interfaceGuid, TestGuid(1)));
    EXPECT_EQ(e->isWireless, 1);
    EXPECT_EQ(e->signalQuality, 55);
    EXPECT_EQ(e->connectedNameWithheld, 1);
    EXPECT_THAT(e->servers, IsEmpty());
    EXPECT_EQ(e->savedBackgroundScan, 0u);
    EXPECT_EQ(e->tuned, 0);
}

TEST_F(AdapterListTest, SweepRemovesUnmarkedAdaptersWithTheirUnitsAndClearsMarks) {
    std::vector<std::wstring> lines;
    base::SetDebugSink([&](std::wstring_view l) { lines.emplace_back(l); });
    struct SinkGuard {
        ~SinkGuard() { base::SetDebugSink(nullptr); }
    } sinkGuard;
    Add({.name = L"A", .guid = 1});
    Add({.name = L"B", .guid = 2});
    Add({.name = L"C", .guid = 3});
    AddUnit(&list.adapters[1], 1, {"disk"});
    bool changed = false;
    EXPECT_EQ(list.UpdateAdapter(nullptr, changed), nullptr);
    EXPECT_FALSE(changed);
    EXPECT_EQ(list.adapters.size(), 3u);

    // Only A and C are seen again; B goes with its unit.
    lines.clear();
    Add({.name = L"C", .guid = 3});
    Add({.name = L"A", .guid = 1});
    EXPECT_EQ(list.UpdateAdapter(nullptr, changed), nullptr);
    EXPECT_TRUE(changed);
    ASSERT_EQ(list.adapters.size(), 2u);
    EXPECT_EQ(list.adapters[0].name, L"A");
    EXPECT_EQ(list.adapters[1].name, L"C");
    EXPECT_EQ(list.adapters[0].present, 0);
    EXPECT_EQ(list.adapters[1].present, 0);
    EXPECT_EQ(list.GetServer(0), nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], base::Format(L"LanAdapter#0 %08Xh\n",
                                     static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&list.adapters[0]))));
    EXPECT_EQ(lines[1], base::Format(L"LanAdapter#1 %08Xh\n",
                                     static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&list.adapters[1]))));

    // A changed easy-connection profile makes a new adapter; the old one is swept.
    Add({.name = L"A", .guid = 1, .easyConnect = L"office"});
    Add({.name = L"C", .guid = 3});
    list.UpdateAdapter(nullptr, changed);
    EXPECT_TRUE(changed);
    ASSERT_EQ(list.adapters.size(), 2u);
    EXPECT_EQ(list.adapters[0].name, L"C");
    EXPECT_EQ(list.adapters[1].easyConnectProfile, L"office");
}

TEST_F(AdapterListTest, UnitsGoToTheAdapterWhoseAddressReachesThem) {
    Add({.name = L"Wi-Fi", .guid = 1, .ip = Ipv4(192, 168, 1, 2)});
    Add({.name = L"Ethernet", .guid = 2, .ip = Ipv4(10, 0, 0, 2)});
    net.hostAddresses = {Ipv4(192, 168, 1, 2), Ipv4(10, 0, 0, 2)};

    struct Case {
        uint32_t route;
        int adapter;
    } cases[] = {{Ipv4(10, 0, 0, 2), 1}, {Ipv4(192, 168, 1, 2), 0}, {Ipv4(172, 16, 0, 1), -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.adapter);
        net.routeAnswer = k.route;
        const ServerRecord rec = MakeUnit(9, 9);
        CDeviceServer* unit = list.UpdateServer(&rec);
        if (k.adapter < 0) {
            EXPECT_EQ(unit, nullptr);
        } else {
            ASSERT_NE(unit, nullptr);
            EXPECT_EQ(unit, &list.adapters[k.adapter].servers.back());
            EXPECT_EQ(unit->present, 1);
        }
        EXPECT_EQ(net.routeRemote, Ipv4(192, 168, 1, 9));
    }
    EXPECT_EQ(list.adapters[0].servers.size(), 1u);
    EXPECT_EQ(list.adapters[1].servers.size(), 1u);

    // The unit sweep runs on every adapter: the first keeps marked units, the second
    // drops the now unmarked ones.
    list.UpdateServer(nullptr);
    EXPECT_NE(list.GetServer(1), nullptr);
    EXPECT_EQ(list.adapters[0].servers[0].present, 0);
    list.UpdateServer(nullptr);
    EXPECT_EQ(list.GetServer(0), nullptr);
}

TEST_F(AdapterListTest, EasyConnectPendingWhenAProfileIsSetAndNotCurrent) {
    struct Case {
        const char* what;
        std::vector<ScanFields> adapters;
        bool pending;
    } cases[] = {
        {"no adapters", {}, false},
        {"no profiles", {{.name = L"W", .wireless = 1, .profile = L"home"}}, false},
        {"profile current", {{.name = L"W", .wireless = 1, .profile = L"home", .easyConnect = L"home"}}, false},
        {"profile differs in case", {{.name = L"W", .wireless = 1, .profile = L"home", .easyConnect = L"Home"}}, true},
        {"second adapter pending",
         {{.name = L"W", .guid = 1, .wireless = 1, .profile = L"a", .easyConnect = L"a"},
          {.name = L"E", .guid = 2, .easyConnect = L"b"}},
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CAdapterList l;
        for (const ScanFields& f : k.adapters) {
            const CLanAdapter scan = Scanned(f);
            bool changed;
            l.UpdateAdapter(&scan, changed);
        }
        EXPECT_EQ(l.IsEasyConnectPending(), k.pending);
    }
}

TEST_F(AdapterListTest, EasyConnectPairsComeFromTheSettingsAndGoBackForPresentAdaptersOnly) {
    AppSettings& settings = AppSettings::GetInstance();
    settings.AddEasyConnect(L"Wi-Fi", L"office");
    settings.AddEasyConnect(L"Gone", L"lab");
    settings.AddEasyConnect(L"Wi-Fi", L"second pair, never used");
    settings.AddEasyConnect(L"wi-fi", L"other case");

    CLanAdapter wifi = Scanned({.name = L"Wi-Fi", .guid = 1, .wireless = 1});
    wifi.LoadEasyConnect();
    EXPECT_EQ(wifi.easyConnectProfile, L"office");
    CLanAdapter wired = Scanned({.name = L"Ethernet", .guid = 2, .easyConnect = L"stale"});
    wired.LoadEasyConnect();
    EXPECT_EQ(wired.easyConnectProfile, L"");

    bool changed;
    CLanAdapter other = Scanned({.name = L"Wi-Fi 2", .guid = 3, .wireless = 1});
    list.UpdateAdapter(&other, changed);
    list.UpdateAdapter(&wired, changed);
    list.UpdateAdapter(&wifi, changed);
    list.adapters[0].easyConnectProfile = L"guest";
    list.StoreEasyConnect();
    EXPECT_THAT(settings.easyConnectList,
                ElementsAre(S_EASYCONNECT{L"Wi-Fi 2", L"guest"}, S_EASYCONNECT{L"Wi-Fi", L"office"}));

    CAdapterList empty;
    empty.StoreEasyConnect();
    EXPECT_THAT(settings.easyConnectList, IsEmpty());
}
