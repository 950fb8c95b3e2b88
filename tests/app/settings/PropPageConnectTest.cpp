#include "app/PropPageConnect.h"
#include "app/res/resource.h"
#include "core/adapters/AdapterList.h"
#include "core/settings/AppSettings.h"
#include "core/worker/CommandThread.h"
#include "framework/SyncObjects.h"
#include "tests/app/settings/SheetTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <commctrl.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::ElementsAre;

struct NetworkModel {
    const wchar_t* ssid;
    uint32_t quality;
};

CLanAdapter Adapter(const wchar_t* name, uint8_t number, bool wireless, const wchar_t* current, int signal,
                    const wchar_t* easyConnect, std::vector<NetworkModel> networks) {
    CLanAdapter adapter;
    adapter.name = name;
    adapter.description = std::wstring(name) + L" card";
    adapter.interfaceGuid = {0x4D414445, 0x5550, 0x4350, {0x80, 0, 0, 0, 0, 0, 0, number}};
    adapter.isWireless = wireless ? 1 : 0;
    adapter.currentProfile = current;
    adapter.signalQuality = signal;
    adapter.easyConnectProfile = easyConnect;
    for (const NetworkModel& n : networks) {
        CAvailableNetwork network;
        network.ssidText = n.ssid;
        network.profileName = n.ssid;
        network.signalQuality = n.quality;
        adapter.networks.push_back(network);
    }
    return adapter;
}

CLanAdapter Ethernet() { return Adapter(L"Ethernet", 9, false, L"", 0, L"", {}); }
CLanAdapter WiFi(const wchar_t* easyConnect = L"") {
    return Adapter(L"Wi-Fi", 1, true, L"home", 70, easyConnect, {{L"home", 70}, {L"Office-5G", 55}, {L"cafe", 30}});
}
CLanAdapter WiFi2() { return Adapter(L"Wi-Fi 2", 2, true, L"", 0, L"lab", {{L"lab", 90}, {L"guest", 20}}); }

void SetAdapters(std::vector<CLanAdapter> adapters) {
    CAdapterList& list = CAdapterList::GetInstance();
    std::lock_guard guard(list.Lock());
    list.adapters = std::move(adapters);
}

std::wstring EasyConnectOf(const wchar_t* name) {
    CAdapterList& list = CAdapterList::GetInstance();
    std::lock_guard guard(list.Lock());
    for (const CLanAdapter& adapter : list.adapters) {
        if (adapter.name == name) return adapter.easyConnectProfile;
    }
    return L"(gone)";
}

// Holds the worker's DataLock on a thread of its own, as the worker's poll does across
// slow library calls, and meanwhile sends `window` a message, as Windows or another
// program may; gives the lock back once the message is answered or 5 s have passed.
class SenderHoldingDataLock {
public:
    SenderHoldingDataLock(CCommandThread& worker, HWND window)
        : thread_([this, &worker, window] {
              worker.DataLock.Lock();
              held_.Set();
              DWORD_PTR result = 0;
              answered_ = ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
              worker.DataLock.Unlock();
          }) {
        held_.Wait();
    }
    ~SenderHoldingDataLock() {
        if (thread_.joinable()) thread_.join();
    }
    // False when the window's thread left the message unanswered while it waited.
    bool Answered() {
        if (thread_.joinable()) thread_.join();
        return answered_;
    }

private:
    framework::Event held_{true, false};
    bool answered_ = false;
    std::thread thread_;
};

class TestablePage : public CPropPageConnect {
public:
    using CPropPageConnect::CurrentSignal;
    using CPropPageConnect::Entries;
    using CPropPageConnect::NetworkBox;
    using CPropPageConnect::SignalImages;
    using CPropPageConnect::TargetSignal;

    bool Filled() const { return !Entries.empty() || Shown(hwnd_, IDC_EC_MESSAGE); }
    std::vector<std::wstring> Adapters() const {
        framework::ComboBox box(Item(IDC_EC_ADAPTER_COMBO));
        std::vector<std::wstring> names;
        for (int i = 0; i < box.Count(); ++i) names.push_back(box.TextAt(i));
        return names;
    }
    // Each network's text and picture.
    std::vector<std::pair<std::wstring, int>> Networks() const {
        std::vector<std::pair<std::wstring, int>> items;
        for (int i = 0; i < NetworkBox.Count(); ++i) {
            COMBOBOXEXITEMW item{};
            item.mask = CBEIF_IMAGE;
            item.iItem = i;
            NetworkBox.Send(CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            items.emplace_back(NetworkBox.ItemText(i), item.iImage);
        }
        return items;
    }
    bool Ticked() const { return ::SendMessageW(Item(IDC_EC_USE), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void ChooseAdapter(int index) const {
        ::SendMessageW(Item(IDC_EC_ADAPTER_COMBO), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        Command(hwnd_, IDC_EC_ADAPTER_COMBO, CBN_SELCHANGE);
    }
    void ChooseNetwork(int index) const {
        NetworkBox.Select(index);
        Command(hwnd_, IDC_EC_NETWORK_COMBO, CBN_SELCHANGE);
    }
};

class PropPageConnectTest : public testing::Test {
protected:
    void SetUp() override {
        AppSettings& settings = AppSettings::GetInstance();
        settings.easyConnectInForce = 0;
        settings.easyConnectList.clear();
    }
    void TearDown() override {
        SetAdapters({});
        AppSettings::GetInstance().easyConnectList.clear();
    }

    // A new page with the test's worker, alone in a sheet.
    INT_PTR RunPage(const std::function<int(TestablePage&)>& script) {
        TestablePage page;
        page.SetWorker(&worker);
        framework::PropertySheet sheet(L"Easy connection test");
        sheet.AddPage(page);
        return RunSheet(sheet, [&] { return script(page); });
    }
    // Acts as the worker's cycle: the adapters as the scan found them, then the request
    // cleared; waits until the page has taken them.
    void ScanFinds(const TestablePage& page, std::vector<CLanAdapter> adapters) {
        EXPECT_EQ(worker.ScanRequest.load(), 1) << "the page asks for a scan";
        SetAdapters(std::move(adapters));
        worker.ScanRequest.store(0);
        EXPECT_TRUE(PumpUntil([&] { return page.Filled(); }, 10000));
    }
    std::vector<S_EASYCONNECT> Pairs() const { return AppSettings::GetInstance().easyConnectList; }

    CCommandThread worker;
};

TEST_F(PropPageConnectTest, WaitsForAFreshScanThenShowsTheFirstWirelessAdapter) {
    SetAdapters({Ethernet(), WiFi(), WiFi2()});
    EXPECT_EQ(RunPage([&](TestablePage& page) {
                  // Nothing is shown from the list as it was before the scan.
                  EXPECT_FALSE(page.Filled());
                  EXPECT_FALSE(Shown(page.Handle(), IDC_EC_USE));
                  ScanFinds(page, {Ethernet(), WiFi(), WiFi2()});

                  EXPECT_TRUE(Shown(page.Handle(), IDC_EC_ADAPTER_COMBO));
                  EXPECT_THAT(page.Adapters(), ElementsAre(L"Wi-Fi", L"Wi-Fi 2"));
                  EXPECT_EQ(page.ItemText(IDC_EC_DESCRIPTION), L"Wi-Fi card");
                  EXPECT_EQ(page.ItemText(IDC_EC_CURRENT), L"home");
                  EXPECT_EQ(page.CurrentSignal.index, 4);
                  using Item = std::pair<std::wstring, int>;
                  EXPECT_THAT(page.Networks(), ElementsAre(Item{L"home", 4}, Item{L"Office-5G", 3}, Item{L"cafe", 2}));
                  for (int id : {IDC_EC_USE, IDC_EC_ADAPTER_LABEL, IDC_EC_CURRENT_LABEL, IDC_EC_CURRENT_SIGNAL}) {
                      EXPECT_TRUE(Shown(page.Handle(), id)) << id;
                  }
                  // No easy connection for this adapter: the box is clear and the
                  // network controls hidden.
                  EXPECT_FALSE(page.Ticked());
                  EXPECT_FALSE(Shown(page.Handle(), IDC_EC_NETWORK_COMBO));
                  EXPECT_FALSE(Shown(page.Handle(), IDC_EC_MESSAGE));

                  page.ChooseAdapter(1);
                  EXPECT_EQ(page.ItemText(IDC_EC_CURRENT), L"Not connected");
                  EXPECT_EQ(page.CurrentSignal.index, 0);
                  EXPECT_TRUE(page.Ticked());
                  EXPECT_EQ(page.NetworkBox.Selection(), 0);
                  EXPECT_EQ(page.ItemText(IDC_EC_TARGET), L"lab");
                  EXPECT_EQ(page.TargetSignal.index, 5);
                  for (int id : {IDC_EC_TARGET_LABEL, IDC_EC_NETWORK_COMBO, IDC_EC_TARGET_SIGNAL, IDC_EC_TARGET}) {
                      EXPECT_TRUE(Shown(page.Handle(), id)) << id;
                  }
                  int width = 0, height = 0;
                  ::ImageList_GetIconSize(page.SignalImages.Get(), &width, &height);
                  EXPECT_EQ(width, 28);
                  EXPECT_EQ(height, 24);
                  EXPECT_EQ(::ImageList_GetImageCount(page.SignalImages.Get()), 6);
                  return PSBTN_CANCEL;
              }),
              0);
    EXPECT_TRUE(Pairs().empty()) << "Cancel writes nothing";
    EXPECT_EQ(EasyConnectOf(L"Wi-Fi 2"), L"lab");
}

// The group box shows the name whole: an ampersand in it is no access key.
TEST_F(PropPageConnectTest, OneAdapterNamesTheGroupBox) {
    RunPage([&](TestablePage& page) {
        ScanFinds(page, {Adapter(L"R&D Wi-Fi", 1, true, L"home", 70, L"", {{L"home", 70}}), Ethernet()});
        EXPECT_FALSE(Shown(page.Handle(), IDC_EC_ADAPTER_COMBO));
        EXPECT_EQ(page.ItemText(IDC_EC_GROUP), L"R&&D Wi-Fi");
        EXPECT_EQ(page.Entries.size(), 1u);
        return PSBTN_CANCEL;
    });
}

TEST_F(PropPageConnectTest, EachAdapterKeepsItsChoiceUntilOk) {
    RunPage([&](TestablePage& page) {
        ScanFinds(page, {WiFi(), WiFi2()});
        Click(page.Handle(), IDC_EC_USE);
        page.ChooseNetwork(1);
        EXPECT_EQ(page.ItemText(IDC_EC_TARGET), L"Office-5G");
        EXPECT_EQ(page.TargetSignal.index, 3);
        page.ChooseAdapter(1);
        Click(page.Handle(), IDC_EC_USE);
        EXPECT_FALSE(Shown(page.Handle(), IDC_EC_NETWORK_COMBO));

        page.ChooseAdapter(0);
        EXPECT_TRUE(page.Ticked());
        EXPECT_EQ(page.NetworkBox.Selection(), 1);
        EXPECT_EQ(page.ItemText(IDC_EC_TARGET), L"Office-5G");
        page.ChooseAdapter(1);
        EXPECT_FALSE(page.Ticked());
        EXPECT_EQ(EasyConnectOf(L"Wi-Fi"), L"") << "nothing reaches the list before OK";
        return PSBTN_OK;
    });
    EXPECT_EQ(EasyConnectOf(L"Wi-Fi"), L"Office-5G");
    EXPECT_EQ(EasyConnectOf(L"Wi-Fi 2"), L"");
    EXPECT_THAT(Pairs(), ElementsAre(S_EASYCONNECT{L"Wi-Fi", L"Office-5G"}));
}

// The stored network is out of reach now: it is shown by name at level 0, and OK keeps
// it unless the user picks another.
TEST_F(PropPageConnectTest, StoredNetworkNotInSightIsKept) {
    RunPage([&](TestablePage& page) {
        ScanFinds(page, {WiFi(L"hotel")});
        EXPECT_TRUE(page.Ticked());
        EXPECT_EQ(page.ItemText(IDC_EC_TARGET), L"hotel");
        EXPECT_EQ(page.TargetSignal.index, 0);
        EXPECT_EQ(page.NetworkBox.Selection(), -1);
        EXPECT_TRUE(Shown(page.Handle(), IDC_EC_NETWORK_COMBO));
        return PSBTN_OK;
    });
    EXPECT_EQ(EasyConnectOf(L"Wi-Fi"), L"hotel");
    EXPECT_THAT(Pairs(), ElementsAre(S_EASYCONNECT{L"Wi-Fi", L"hotel"}));
}

// Windows lists no network without the user's location consent: the page says so for
// that adapter in place of the choice, and OK keeps what the adapter had.
TEST_F(PropPageConnectTest, AdapterWhoseNetworksWindowsWillNotListSaysLocationAccessIsNeeded) {
    CLanAdapter denied = Adapter(L"Wi-Fi", 1, true, L"", 0, L"cafe", {});
    denied.networksDenied = 1;
    RunPage([&](TestablePage& page) {
        ScanFinds(page, {denied, WiFi2()});
        const std::wstring notice =
            L"Wi-Fi networks can be listed only with location access. Allow it in the Windows location settings.";
        EXPECT_TRUE(Shown(page.Handle(), IDC_EC_MESSAGE));
        EXPECT_EQ(page.ItemText(IDC_EC_MESSAGE), notice);
        EXPECT_FALSE(Shown(page.Handle(), IDC_EC_USE));
        EXPECT_FALSE(Shown(page.Handle(), IDC_EC_NETWORK_COMBO));
        EXPECT_TRUE(Shown(page.Handle(), IDC_EC_DESCRIPTION));

        page.ChooseAdapter(1);
        EXPECT_FALSE(Shown(page.Handle(), IDC_EC_MESSAGE));
        EXPECT_TRUE(Shown(page.Handle(), IDC_EC_USE));
        EXPECT_TRUE(Shown(page.Handle(), IDC_EC_NETWORK_COMBO));

        page.ChooseAdapter(0);
        EXPECT_TRUE(Shown(page.Handle(), IDC_EC_MESSAGE));
        EXPECT_FALSE(Shown(page.Handle(), IDC_EC_USE));
        return PSBTN_OK;
    });
    EXPECT_EQ(EasyConnectOf(L"Wi-Fi"), L"cafe");
    EXPECT_EQ(EasyConnectOf(L"Wi-Fi 2"), L"lab");
}

// Windows names a connected adapter's network only with the user's location consent:
// the page says the adapter is connected all the same, and "Not connected" stays for
// an adapter that is not.
TEST_F(PropPageConnectTest, ConnectedAdapterWhoseNetworkNameIsWithheldIsNotShownAsNotConnected) {
    CLanAdapter withheld = Adapter(L"Wi-Fi", 1, true, L"", 0, L"", {});
    withheld.connectedNameWithheld = 1;
    RunPage([&](TestablePage& page) {
        ScanFinds(page, {withheld, Adapter(L"Wi-Fi 2", 2, true, L"", 0, L"", {})});
        EXPECT_EQ(page.ItemText(IDC_EC_CURRENT), L"Connected (the name needs location access)");
        page.ChooseAdapter(1);
        EXPECT_EQ(page.ItemText(IDC_EC_CURRENT), L"Not connected");
        return PSBTN_CANCEL;
    });
}

// The page says why it cannot be used and takes nothing on OK; the pair already stored
// stays as it is.
TEST_F(PropPageConnectTest, InForceOrWithoutWirelessAdapterThePageOnlySaysSo) {
    struct Case {
        const char* what;
        bool inForce;
        std::vector<CLanAdapter> adapters;
        const wchar_t* text;
        int scanRequest;
    } cases[] = {
        {"easy connection in force", true, {WiFi(L"cafe")}, L"Cannot change while using easy-connection setting", 0},
        {"no wireless adapter", false, {Ethernet()}, L"There is no wireless network", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppSettings& settings = AppSettings::GetInstance();
        settings.easyConnectInForce = c.inForce ? 1 : 0;
        settings.easyConnectList = {{L"Wi-Fi", L"cafe"}};
        SetAdapters(c.adapters);
        worker.ScanRequest.store(0);
        RunPage([&](TestablePage& page) {
            EXPECT_EQ(worker.ScanRequest.load(), c.scanRequest);
            worker.ScanRequest.store(0);
            EXPECT_TRUE(PumpUntil([&] { return Shown(page.Handle(), IDC_EC_MESSAGE); }, 10000));
            EXPECT_EQ(page.ItemText(IDC_EC_MESSAGE), c.text);
            EXPECT_FALSE(Shown(page.Handle(), IDC_EC_USE));
            EXPECT_FALSE(Shown(page.Handle(), IDC_EC_NETWORK_COMBO));
            return PSBTN_OK;
        });
        EXPECT_THAT(Pairs(), ElementsAre(S_EASYCONNECT{L"Wi-Fi", L"cafe"}));
    }
}

// Each wait of the page for DataLock keeps answering messages sent to its thread, so
// the sheet never freezes behind the worker's poll. Every step below waits for the lock
// before this thread looks at its messages again, so only that wait can answer.
TEST_F(PropPageConnectTest, AnswersSentMessagesWhileWaitingForDataLock) {
    SetAdapters({WiFi(), WiFi2()});
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    auto opening = std::make_unique<SenderHoldingDataLock>(worker, window);
    RunPage([&](TestablePage& page) {
        EXPECT_TRUE(opening->Answered()) << "opening the page";
        {
            SenderHoldingDataLock filling(worker, window);
            worker.ScanRequest.store(0);
            // The page's next look at the scan.
            page.Send(WM_TIMER, CPropPageConnect::kScanTimer);
            EXPECT_TRUE(filling.Answered()) << "filling the page";
            EXPECT_TRUE(page.Filled());
        }
        {
            SenderHoldingDataLock choosing(worker, window);
            page.ChooseAdapter(1);
            EXPECT_TRUE(choosing.Answered()) << "choosing an adapter";
        }
        SenderHoldingDataLock ok(worker, window);
        ::SendMessageW(::GetParent(page.Handle()), PSM_PRESSBUTTON, PSBTN_OK, 0);
        EXPECT_TRUE(ok.Answered()) << "OK";
        return PSBTN_OK;
    });
    EXPECT_THAT(Pairs(), ElementsAre(S_EASYCONNECT{L"Wi-Fi 2", L"lab"}));
    ::DestroyWindow(window);
}

// The worker rescans while the page is open: a network goes, the current one moves
// first, the second adapter goes. The page lists what it showed; the user's pick is
// stored by its name when the adapter still sees it, a network or adapter that has
// gone is passed over, and nothing of the list that has gone is touched.
TEST_F(PropPageConnectTest, NetworksAndAdaptersThatGoAfterFillingArePassedOver) {
    struct Case {
        const char* what;
        int pick;
        const wchar_t* stored;
        std::vector<S_EASYCONNECT> pairs;
    } cases[] = {
        {"still in sight, at another place", 2, L"cafe", {{L"Wi-Fi", L"cafe"}}},
        {"gone", 1, L"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppSettings::GetInstance().easyConnectList.clear();
        SetAdapters({WiFi(), WiFi2()});
        RunPage([&](TestablePage& page) {
            EXPECT_EQ(worker.ScanRequest.load(), 1);
            worker.ScanRequest.store(0);
            EXPECT_TRUE(PumpUntil([&] { return page.Filled(); }, 10000));
            SetAdapters({Adapter(L"Wi-Fi", 1, true, L"cafe", 40, L"", {{L"cafe", 40}, {L"home", 60}})});

            Click(page.Handle(), IDC_EC_USE);
            page.ChooseNetwork(c.pick);
            page.ChooseAdapter(1);
            EXPECT_EQ(page.ItemText(IDC_EC_DESCRIPTION), L"Wi-Fi 2 card") << "shown as last seen";
            Click(page.Handle(), IDC_EC_USE);
            page.ChooseNetwork(5);
            return PSBTN_OK;
        });
        EXPECT_EQ(EasyConnectOf(L"Wi-Fi"), c.stored);
        EXPECT_EQ(Pairs(), c.pairs);
    }
}

// Coming back to an adapter shows it as the list has it now, with the user's pick
// found again by name.
TEST_F(PropPageConnectTest, ChoiceFollowsItsNetworkWhenTheListMoves) {
    RunPage([&](TestablePage& page) {
        ScanFinds(page, {WiFi(), WiFi2()});
        Click(page.Handle(), IDC_EC_USE);
        page.ChooseNetwork(2);
        page.ChooseAdapter(1);
        SetAdapters({Adapter(L"Wi-Fi", 1, true, L"cafe", 40, L"", {{L"cafe", 40}, {L"home", 60}}), WiFi2()});
        page.ChooseAdapter(0);
        using Item = std::pair<std::wstring, int>;
        EXPECT_THAT(page.Networks(), ElementsAre(Item{L"cafe", 2}, Item{L"home", 3}));
        EXPECT_EQ(page.NetworkBox.Selection(), 0);
        EXPECT_EQ(page.ItemText(IDC_EC_CURRENT), L"cafe");
        return PSBTN_OK;
    });
    EXPECT_EQ(EasyConnectOf(L"Wi-Fi"), L"cafe");
    EXPECT_THAT(Pairs(), ElementsAre(S_EASYCONNECT{L"Wi-Fi", L"cafe"}, S_EASYCONNECT{L"Wi-Fi 2", L"lab"}));
}

}  // namespace
