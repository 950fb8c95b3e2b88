// The device property window on a model put into the adapter list, with a worker object
// whose Wi-Fi values the test writes; and the texts it builds from the records.
#include "app/DeviceProperty.h"

#include "app/DeviceRow.h"
#include "app/HelpFile.h"
#include "app/PropertyTexts.h"
#include "app/res/resource.h"
#include "base/Seam.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <functional>
#include <string>
#include <vector>

namespace {

TEST(PropertyTextsTest, ChannelSpeedMacAndAddress) {
    EXPECT_EQ(ChannelText(13, 1), L"13+(1)ch 2.4GHz");
    EXPECT_EQ(ChannelText(35, 0), L"35+(0)ch 2.4GHz");
    EXPECT_EQ(ChannelText(36, 0), L"36+(0)ch 5GHz");
    EXPECT_EQ(ChannelText(255, 255), L"255+(255)ch 5GHz");

    struct Speed {
        const char* text;
        const wchar_t* shown;
    };
    for (const Speed& s : {Speed{"H1M0", L"High Speed(480Mbps)"}, Speed{"F2M1", L"Full Speed(12Mbps)"},
                           Speed{"L3M0", L"Low Speed(1.5Mbps)"}, Speed{"h1M0", L"Low Speed(1.5Mbps)"},
                           Speed{"", L"Low Speed(1.5Mbps)"}}) {
        EXPECT_EQ(TransferSpeedText(s.text), s.shown) << s.text;
    }

    const uint8_t mac[6] = {0x02, 0x00, 0x5E, 0xA0, 0x0B, 0xFF};
    EXPECT_EQ(MacAddressText(mac), L"02:00:5E:A0:0B:FF");
    const uint8_t ip[4] = {192, 168, 10, 255};
    EXPECT_EQ(DottedAddress(ip), L"192.168.10.255");
    EXPECT_EQ(ModeTextId(1), static_cast<UINT>(IDS_ACCESS_POINT_MODE));
    EXPECT_EQ(ModeTextId(0), static_cast<UINT>(IDS_STATION_MODE));
}

class TestableProperty : public CDeviceProperty {
public:
    using CDeviceProperty::CDeviceProperty;
    using CDeviceProperty::SignalLevel;
};

class DevicePropertyTest : public testing::Test {
protected:
    CCommandThread worker;
    int ticks = 0;

    void TearDown() override { ClearModel(); }

    // The device row `row` shows now.
    static DeviceIdentity DeviceOfRow(int row) {
        ChosenDevice device;
        EXPECT_TRUE(CopyChosenDevice(CAdapterList::GetInstance(), row, device)) << row;
        return device.identity;
    }
    // Runs the window for the device of `row`; `look` is called inside its loop once it
    // exists, then every 10 ms until it returns true, and the window is closed (as with Esc).
    void RunWindow(int row, const std::function<bool(HWND)>& look) {
        CDeviceProperty dialog(&worker, DeviceOfRow(row));
        RunWindow(dialog, look);
    }
    void RunWindow(CDeviceProperty& dialog, const std::function<bool(HWND)>& look) {
        const ULONGLONG end = ::GetTickCount64() + 20000;
        bool done = false;
        ThreadTicker ticker([&] {
            HWND window = dialog.Handle();
            if (!window || done) return;
            done = look(window) || ::GetTickCount64() > end;
            if (done) ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        });
        dialog.Run(nullptr);
    }
    static std::wstring Field(HWND window, int id) { return framework::Window::TextOf(::GetDlgItem(window, id)); }
    static bool Shown(HWND window, int id) { return ::IsWindowVisible(::GetDlgItem(window, id)) != FALSE; }
};

TEST_F(DevicePropertyTest, ShowsUnitDeviceAndAdapterAndFollowsTheUnitsWifi) {
    PutModel({{MakeUnit(0x41, 40, "KVL-WU200", "desk"), {ModelDevice("USB Flash Memory", 8, STATUS_YOU_ARE_USING)}}},
             {{L"Air", 60, L"home"}});
    worker.UnitRssi = 255;
    struct Seen {
        std::wstring model, host, mac, ip, name, cls, speed, status, adapter, accessPoint, mode, channel;
        int propertyRow = -2;
    } seen;
    enum { Opened, Refreshed } stage = Opened;
    RunWindow(0, [&](HWND window) {
        if (stage == Opened) {
            seen.model = Field(window, IDC_PROP_MODEL);
            seen.host = Field(window, IDC_PROP_HOST);
            seen.mac = Field(window, IDC_PROP_MAC);
            seen.ip = Field(window, IDC_PROP_IP);
            seen.name = Field(window, IDC_PROP_DEVICE_NAME);
            seen.cls = Field(window, IDC_PROP_CLASS);
            seen.speed = Field(window, IDC_PROP_SPEED);
            seen.status = Field(window, IDC_PROP_STATUS);
            seen.adapter = Field(window, IDC_PROP_ADAPTER);
            seen.accessPoint = Field(window, IDC_PROP_ACCESS_POINT);
            seen.propertyRow = worker.PropertyRow.load();
            // No Wi-Fi data yet: mode and channel stay empty.
            EXPECT_EQ(Field(window, IDC_PROP_MODE), L"");
            EXPECT_EQ(Field(window, IDC_PROP_CHANNEL), L"");
            worker.UnitApMode = 0;
            worker.UnitMainChannel = 36;
            worker.UnitSubChannel = 0;
            worker.UnitRssi = 28;
            stage = Refreshed;
            return false;
        }
        if (Field(window, IDC_PROP_CHANNEL).empty()) return false;
        seen.mode = Field(window, IDC_PROP_MODE);
        seen.channel = Field(window, IDC_PROP_CHANNEL);
        return true;
    });
    EXPECT_EQ(seen.model, L"KVL-WU200");
    EXPECT_EQ(seen.host, L"desk");
    EXPECT_EQ(seen.mac, L"00:80:92:10:20:41");
    EXPECT_EQ(seen.ip, L"192.168.1.40");
    EXPECT_EQ(seen.name, L"USB Flash Memory");
    EXPECT_EQ(seen.cls, L"Mass storage device");
    EXPECT_EQ(seen.speed, L"High Speed(480Mbps)");
    EXPECT_EQ(seen.status, L"You are using");
    EXPECT_EQ(seen.adapter, L"Ethernet card");
    EXPECT_EQ(seen.accessPoint, L"");
    EXPECT_EQ(seen.propertyRow, 0);
    EXPECT_EQ(seen.mode, L"Statin mode");
    EXPECT_EQ(seen.channel, L"36+(0)ch 5GHz");
    EXPECT_EQ(worker.PropertyRow.load(), -1) << "closing the window stops the worker's queries";
}

TEST_F(DevicePropertyTest, SignalPictureFollowsTheUnitsRssi) {
    PutModel({{MakeUnit(1, 31), {ModelDevice("Keyboard", 3)}}});
    struct Case {
        uint8_t rssi;
        int level;
    };
    // 255 is no data: the picture keeps the level it shows.
    const Case cases[] = {{28, 2}, {9, 0}, {150, 5}, {255, 5}, {82, 5}, {81, 4}};
    TestableProperty dialog(&worker, DeviceOfRow(0));
    size_t next = 0;
    std::vector<int> levels;
    RunWindow(dialog, [&](HWND) {
        if (next > 0) {
            // Each value is held for a few refreshes of 100 ms.
            if (++ticks < 30) return false;
            levels.push_back(dialog.SignalLevel.index);
        }
        ticks = 0;
        if (next == std::size(cases)) return true;
        worker.UnitApMode = 1;
        worker.UnitMainChannel = 6;
        worker.UnitRssi = cases[next++].rssi;
        return false;
    });
    ASSERT_EQ(levels.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(levels[i], cases[i].level) << int(cases[i].rssi);
}

TEST_F(DevicePropertyTest, UnitWithoutDevicesHidesTheUsbFields) {
    PutModel({{MakeUnit(1, 31, "KVL-WU100", "spare"), {}}});
    bool hidden = false;
    std::wstring label;
    RunWindow(0, [&](HWND window) {
        hidden = true;
        for (int id : {IDC_PROP_DEVICE_NAME, IDC_PROP_CLASS, IDC_PROP_SPEED, IDC_PROP_STATUS, IDC_PROP_CLASS_LABEL,
                       IDC_PROP_SPEED_LABEL, IDC_PROP_STATUS_LABEL}) {
            hidden = hidden && !Shown(window, id);
        }
        label = Field(window, IDC_PROP_DEVICE_LABEL);
        return true;
    });
    EXPECT_TRUE(hidden);
    EXPECT_EQ(label, L"USB device is not connected.");
}

// The shell may hand the address to handlers that need a single-threaded apartment.
TEST_F(DevicePropertyTest, SettingPageOpensTheUnitsAddressInASingleThreadedApartment) {
    class RecordingShell : public HelpApi {
    public:
        std::vector<std::wstring> paths;
        std::vector<int> shows;
        std::vector<APTTYPE> apartments;
        void Open(HWND, const std::wstring& path, int show) override {
            paths.push_back(path);
            shows.push_back(show);
            APTTYPE type{};
            APTTYPEQUALIFIER qualifier{};
            apartments.push_back(SUCCEEDED(::CoGetApartmentType(&type, &qualifier)) ? type : APTTYPE_CURRENT);
        }
    } shell;
    base::ScopedSeam<HelpApi, &SetHelpApi> guard{shell};
    PutModel({{MakeUnit(0x41, 40, "KVL-WU200", "desk"), {ModelDevice("USB Flash Memory", 8, STATUS_YOU_ARE_USING)}}});
    RunWindow(0, [&](HWND window) {
        HWND button = ::GetDlgItem(window, IDC_PROP_SETTING_PAGE);
        ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_PROP_SETTING_PAGE, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return true;
    });
    ASSERT_EQ(shell.paths, std::vector<std::wstring>{L"http://192.168.1.40"});
    EXPECT_EQ(shell.shows[0], SW_SHOWNORMAL);
    EXPECT_TRUE(shell.apartments[0] == APTTYPE_STA || shell.apartments[0] == APTTYPE_MAINSTA) << shell.apartments[0];
}

TEST_F(DevicePropertyTest, DeviceNoLongerListedLeavesTheWindowEmpty) {
    PutModel({{MakeUnit(1, 31), {ModelDevice("Keyboard", 3)}}, {MakeUnit(2, 32), {ModelDevice("Camera", 0x0E)}}});
    const DeviceIdentity keyboard = DeviceOfRow(0);
    // Its row now shows the camera.
    PutModel({{MakeUnit(2, 32), {ModelDevice("Camera", 0x0E)}}});
    CDeviceProperty dialog(&worker, keyboard);
    std::wstring model = L"?";
    int propertyRow = 0;
    bool settingPage = true;
    RunWindow(dialog, [&](HWND window) {
        model = Field(window, IDC_PROP_MODEL);
        propertyRow = worker.PropertyRow.load();
        settingPage = ::IsWindowEnabled(::GetDlgItem(window, IDC_PROP_SETTING_PAGE)) != FALSE;
        return true;
    });
    EXPECT_EQ(model, L"");
    EXPECT_EQ(propertyRow, -1);
    EXPECT_FALSE(settingPage) << "no unit, no page to open";
}

// Rows move with every search; the window shows the device it was opened for, and its
// setting page is the unit's only while that unit is listed.
TEST_F(DevicePropertyTest, FollowsItsDeviceByIdentityAndItsPageOnlyWhileTheUnitIsListed) {
    class RecordingShell : public HelpApi {
    public:
        std::vector<std::wstring> paths;
        void Open(HWND, const std::wstring& path, int) override { paths.push_back(path); }
    } shell;
    base::ScopedSeam<HelpApi, &SetHelpApi> guard{shell};
    const UnitModel desk{MakeUnit(1, 31, "KVL-WU100", "desk"), {ModelDevice("Keyboard", 3)}};
    const UnitModel lab{MakeUnit(2, 32, "KVL-WU200", "lab"), {ModelDevice("Camera", 0x0E)}};
    PutModel({desk, lab});
    const DeviceIdentity camera = DeviceOfRow(1);
    // A unit found first pushes the camera down to row 2; row 1 shows the keyboard.
    PutModel({{MakeUnit(3, 33, "KVL-WU300", "hall"), {ModelDevice("Scanner", 6)}}, desk, lab});
    CDeviceProperty dialog(&worker, camera);
    std::wstring name, host;
    int propertyRow = -2;
    bool enabledWhileListed = false, enabledAfter = true;
    enum { Opened, UnitGone } stage = Opened;
    RunWindow(dialog, [&](HWND window) {
        HWND button = ::GetDlgItem(window, IDC_PROP_SETTING_PAGE);
        if (stage == Opened) {
            name = Field(window, IDC_PROP_DEVICE_NAME);
            host = Field(window, IDC_PROP_HOST);
            propertyRow = worker.PropertyRow.load();
            enabledWhileListed = ::IsWindowEnabled(button) != FALSE;
            PutModel({desk});
            stage = UnitGone;
            return false;
        }
        // The next refresh sees it.
        if (++ticks < 30) return false;
        enabledAfter = ::IsWindowEnabled(button) != FALSE;
        ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_PROP_SETTING_PAGE, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return true;
    });
    EXPECT_EQ(name, L"Camera");
    EXPECT_EQ(host, L"lab");
    EXPECT_EQ(propertyRow, 2);
    EXPECT_TRUE(enabledWhileListed);
    EXPECT_FALSE(enabledAfter) << "the unit has gone";
    EXPECT_TRUE(shell.paths.empty()) << "opened a unit that is no longer listed";
}

TEST_F(DevicePropertyTest, StatusTextsOfEveryKind) {
    struct Case {
        int status;
        std::wstring text;
    };
    for (const Case& c : {Case{1, L"Able to connect"}, Case{3, L"Used by other user"},
                          Case{4, L"Network communication error"}, Case{7, L"Unknown error(7)"}}) {
        PutModel({{MakeUnit(1, 31), {ModelDevice("Disk", 0x04, c.status)}}});
        std::wstring status, cls;
        RunWindow(0, [&](HWND window) {
            status = Field(window, IDC_PROP_STATUS);
            cls = Field(window, IDC_PROP_CLASS);
            return true;
        });
        EXPECT_EQ(status, c.text);
        EXPECT_EQ(cls, L"??Unknown device");
    }
}

}  // namespace
