#include "app/PropPageBroadcast.h"
#include "app/res/resource.h"
#include "core/settings/AppSettings.h"
#include "tests/app/settings/SheetTestSupport.h"
#include "tests/framework/RecordingMessageBoxApi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <commctrl.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::ElementsAre;

uint32_t Address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const uint8_t bytes[4] = {a, b, c, d};
    uint32_t address;
    std::memcpy(&address, bytes, sizeof address);
    return address;
}

class TestablePage : public CPropPageBroadcast {
public:
    using CPropPageBroadcast::AddressField;
    using CPropPageBroadcast::AddressList;

    std::vector<std::wstring> Items() const {
        std::vector<std::wstring> items;
        for (int i = 0; i < AddressList.Count(); ++i) items.push_back(AddressList.TextAt(i));
        return items;
    }
    // Types an address into the field, which tells the page.
    void Type(uint8_t a, uint8_t b, uint8_t c, uint8_t d) const {
        AddressField.Send(IPM_SETADDRESS, 0, MAKEIPADDRESS(a, b, c, d));
        FieldChanged();
    }
    void FieldChanged() const {
        NMIPADDRESS change{};
        change.hdr = {AddressField.Handle(), IDC_BC_ADDRESS, IPN_FIELDCHANGED};
        Send(WM_NOTIFY, IDC_BC_ADDRESS, reinterpret_cast<LPARAM>(&change));
    }
    void Select(int index) const {
        AddressList.Send(LB_SETCURSEL, static_cast<WPARAM>(index));
        Command(hwnd_, IDC_BC_LIST, LBN_SELCHANGE);
    }
    bool Enabled(int id) const { return ::IsWindowEnabled(Item(id)) != FALSE; }
};

class PropPageBroadcastTest : public testing::Test {
protected:
    void SetUp() override {
        AppSettings& settings = AppSettings::GetInstance();
        settings.isBroadcastEnable = 1;
        settings.BroadcastAddress = {Address(192, 168, 0, 255), Address(9, 1, 1, 255), Address(10, 0, 0, 255)};
        sheet.AddPage(page);
    }

    INT_PTR Run(SheetScript script) { return RunSheet(sheet, std::move(script)); }

    TestablePage page;
    framework::PropertySheet sheet{L"Device search test"};
    RecordingMessageBoxApi boxes;
    ScopedMessageBoxApi boxGuard{boxes};
};

// The list shows the addresses in its text order, whatever order they were stored or
// added in, and OK stores them in that order.
TEST_F(PropPageBroadcastTest, AddressesRoundTripInTheListsTextOrder) {
    EXPECT_GT(Run([&] {
                  EXPECT_THAT(page.Items(), ElementsAre(L"10.0.0.255", L"192.168.0.255", L"9.1.1.255"));
                  page.Type(172, 16, 0, 255);
                  Click(page.Handle(), IDC_BC_ADD);
                  page.Select(2);
                  Click(page.Handle(), IDC_BC_REMOVE);
                  EXPECT_THAT(page.Items(), ElementsAre(L"10.0.0.255", L"172.16.0.255", L"9.1.1.255"));
                  return PSBTN_OK;
              }),
              0);
    const AppSettings& settings = AppSettings::GetInstance();
    EXPECT_EQ(settings.isBroadcastEnable, 1);
    EXPECT_THAT(settings.BroadcastAddress,
                ElementsAre(Address(10, 0, 0, 255), Address(172, 16, 0, 255), Address(9, 1, 1, 255)));
    EXPECT_TRUE(boxes.shown.empty());
}

// A duplicate is refused with the program's text; a blank field and 0.0.0.0, which no
// search could use, are refused with a text of their own. The field is cleared each
// time, and "Add" stays enabled.
TEST_F(PropPageBroadcastTest, AddRefusesADuplicateABlankFieldAndZero) {
    AppSettings::GetInstance().BroadcastAddress = {Address(192, 168, 1, 10)};
    struct Case {
        const char* what;
        bool blank;
        uint8_t a, b, c, d;
        std::vector<std::wstring> items;
        const wchar_t* box;
    } cases[] = {
        {"a prefix of a listed address", false, 192, 168, 1, 1, {L"192.168.1.1", L"192.168.1.10"}, nullptr},
        {"listed already", false, 192, 168, 1, 10, {L"192.168.1.1", L"192.168.1.10"}, L"This IP address already exist."},
        {"blank", true, 0, 0, 0, 0, {L"192.168.1.1", L"192.168.1.10"}, L"Enter an IP address other than 0.0.0.0."},
        {"zero", false, 0, 0, 0, 0, {L"192.168.1.1", L"192.168.1.10"}, L"Enter an IP address other than 0.0.0.0."},
    };
    Run([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            boxes.shown.clear();
            if (!c.blank) page.Type(c.a, c.b, c.c, c.d);
            Click(page.Handle(), IDC_BC_ADD);
            EXPECT_EQ(page.Items(), c.items);
            EXPECT_NE(page.AddressField.Send(IPM_ISBLANK), 0);
            EXPECT_TRUE(page.Enabled(IDC_BC_ADD));
            if (!c.box) {
                EXPECT_TRUE(boxes.shown.empty());
                continue;
            }
            EXPECT_EQ(boxes.shown.size(), 1u);
            if (boxes.shown.empty()) continue;
            EXPECT_EQ(boxes.shown[0].text, c.box);
            EXPECT_EQ(boxes.shown[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
            EXPECT_EQ(boxes.shown[0].owner, page.Handle());
            EXPECT_FALSE(boxes.shown[0].caption.empty());
        }
        return PSBTN_CANCEL;
    });
}

TEST_F(PropPageBroadcastTest, EnableBoxGovernsFieldListAndAddAndCancelKeepsTheSettings) {
    AppSettings& settings = AppSettings::GetInstance();
    settings.isBroadcastEnable = 0;
    const std::vector<uint32_t> before = settings.BroadcastAddress;
    EXPECT_EQ(Run([&] {
                  EXPECT_FALSE(page.Enabled(IDC_BC_ADDRESS));
                  EXPECT_FALSE(page.Enabled(IDC_BC_LIST));
                  EXPECT_FALSE(page.Enabled(IDC_BC_ADD));
                  EXPECT_FALSE(page.Enabled(IDC_BC_REMOVE));

                  Click(page.Handle(), IDC_BC_ENABLE);
                  EXPECT_TRUE(page.Enabled(IDC_BC_ADDRESS));
                  EXPECT_TRUE(page.Enabled(IDC_BC_LIST));
                  EXPECT_FALSE(page.Enabled(IDC_BC_ADD)) << "the field is blank";
                  page.Type(10, 1, 1, 255);
                  EXPECT_TRUE(page.Enabled(IDC_BC_ADD));

                  page.Select(0);
                  EXPECT_TRUE(page.Enabled(IDC_BC_REMOVE));
                  // Unticked, the field and the list go dim; "Add" follows the field
                  // and "Remove" the selection.
                  Click(page.Handle(), IDC_BC_ENABLE);
                  EXPECT_FALSE(page.Enabled(IDC_BC_ADDRESS));
                  EXPECT_FALSE(page.Enabled(IDC_BC_LIST));
                  EXPECT_TRUE(page.Enabled(IDC_BC_ADD));
                  EXPECT_TRUE(page.Enabled(IDC_BC_REMOVE));

                  Click(page.Handle(), IDC_BC_ENABLE);
                  Click(page.Handle(), IDC_BC_REMOVE);
                  EXPECT_EQ(page.Items().size(), 2u);
                  EXPECT_FALSE(page.Enabled(IDC_BC_REMOVE));
                  Click(page.Handle(), IDC_BC_ADD);
                  return PSBTN_CANCEL;
              }),
              0);
    EXPECT_EQ(settings.isBroadcastEnable, 0);
    EXPECT_EQ(settings.BroadcastAddress, before);
}

// The worker copies the addresses under the settings' lock in every search: OK never
// replaces them while another thread holds it.
TEST_F(PropPageBroadcastTest, OkReplacesTheAddressesOnlyUnderTheSettingsLock) {
    AppSettings& settings = AppSettings::GetInstance();
    const std::vector<uint32_t> before = settings.BroadcastAddress;
    bool changedUnderLock = true;
    Run([&] {
        page.Select(0);
        Click(page.Handle(), IDC_BC_REMOVE);
        HWND sheet = ::GetParent(page.Handle());
        std::atomic<bool> done{false};
        std::thread search([&] {
            {
                std::lock_guard hold(settings.Lock());
                // The user presses OK meanwhile; no answer can come while OK waits for
                // the lock.
                DWORD_PTR result = 0;
                ::SendMessageTimeoutW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0, SMTO_NORMAL, 500, &result);
                changedUnderLock = settings.BroadcastAddress != before;
            }
            done.store(true);
        });
        EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 10000));
        search.join();
        return PSBTN_OK;
    });
    EXPECT_FALSE(changedUnderLock);
    EXPECT_EQ(settings.BroadcastAddress, (std::vector<uint32_t>{Address(192, 168, 0, 255), Address(9, 1, 1, 255)}));
}

// Switching the addresses off keeps them for later.
TEST_F(PropPageBroadcastTest, UntickedOkKeepsTheAddresses) {
    const std::vector<uint32_t> before = {Address(10, 0, 0, 255), Address(192, 168, 0, 255), Address(9, 1, 1, 255)};
    Run([&] {
        Click(page.Handle(), IDC_BC_ENABLE);
        return PSBTN_OK;
    });
    const AppSettings& settings = AppSettings::GetInstance();
    EXPECT_EQ(settings.isBroadcastEnable, 0);
    EXPECT_EQ(settings.BroadcastAddress, before);
}

}  // namespace
