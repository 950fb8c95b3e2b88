#include "app/PropPageSetting.h"
#include "app/res/resource.h"
#include "base/Format.h"
#include "core/settings/AppSettings.h"
#include "tests/app/settings/SheetTestSupport.h"
#include "tests/core/startup/FakeStartupEnvironment.h"
#include "tests/framework/RecordingMessageBoxApi.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <functional>
#include <string>

namespace {

class TestablePage : public CPropPageSetting {
public:
    bool Ticked(int id) const { return ::SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    bool Enabled(int id) const { return ::IsWindowEnabled(Item(id)) != FALSE; }
};

struct Flags {
    int minimize, resident, noCookie, bgScan, mStreaming, autoConnect;
};

void Put(const Flags& f) {
    AppSettings& s = AppSettings::GetInstance();
    s.isMinimizeOnBoot = f.minimize;
    s.isResident = f.resident;
    s.isCookieNotAvailable = f.noCookie;
    s.isBGScanOffDisable = f.bgScan;
    s.isMStreamingOnDisable = f.mStreaming;
    s.isAutoConnectSetting = f.autoConnect;
}

void ExpectFlags(const Flags& f) {
    const AppSettings& s = AppSettings::GetInstance();
    EXPECT_EQ(s.isMinimizeOnBoot, f.minimize);
    EXPECT_EQ(s.isResident, f.resident);
    EXPECT_EQ(s.isCookieNotAvailable, f.noCookie);
    EXPECT_EQ(s.isBGScanOffDisable, f.bgScan);
    EXPECT_EQ(s.isMStreamingOnDisable, f.mStreaming);
    EXPECT_EQ(s.isAutoConnectSetting, f.autoConnect);
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class PropPageSettingTest : public testing::Test {
protected:
    void SetUp() override {
        ::CoInitialize(nullptr);
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        root_ = base::Format(L"%ssettings_sheet_tests.%u", temp, ::GetCurrentProcessId());
        ::CreateDirectoryW(root_.c_str(), nullptr);
        startup_.perUser = root_ + L"\\Startup";
        startup_.common = root_ + L"\\Common Startup";
        startup_.module = root_ + L"\\Tandrel.exe";
        ::CreateDirectoryW(startup_.perUser.c_str(), nullptr);
        ::CreateDirectoryW(startup_.common.c_str(), nullptr);
    }
    void TearDown() override {
        ::DeleteFileW(PerUserLink().c_str());
        ::DeleteFileW(CommonLink().c_str());
        ::RemoveDirectoryW(startup_.perUser.c_str());
        ::RemoveDirectoryW(startup_.common.c_str());
        ::RemoveDirectoryW(root_.c_str());
    }

    std::wstring PerUserLink() const { return startup_.perUser + L"\\Tandrel.lnk"; }
    std::wstring CommonLink() const { return startup_.common + L"\\Tandrel.lnk"; }

    // A new page on the test's Startup folders, alone in a sheet.
    INT_PTR RunPage(const std::function<int(TestablePage&)>& script) {
        TestablePage page;
        page.SetStartupEnvironment(&startup_);
        framework::PropertySheet sheet(L"Application test");
        sheet.AddPage(page);
        return RunSheet(sheet, [&] { return script(page); });
    }

    std::wstring root_;
    FakeStartupEnvironment startup_;
    RecordingMessageBoxApi boxes_;
    ScopedMessageBoxApi boxesGuard_{boxes_};
};

// Each box shows its own setting and OK writes each one back, the hidden debugging box
// included; the boxes are told apart by setting one flag at a time.
TEST_F(PropPageSettingTest, EachBoxCarriesItsOwnFlag) {
    struct Case {
        const char* what;
        Flags flags;
        int box;
    } cases[] = {
        {"minimize", {1, 0, 0, 0, 0, 0}, IDC_OPT_MINIMIZE},
        {"resident", {0, 1, 0, 0, 0, 0}, IDC_OPT_RESIDENT},
        {"cookie", {0, 0, 1, 0, 0, 0}, IDC_OPT_NO_COOKIE},
        {"background scan", {0, 0, 0, 1, 0, 0}, IDC_OPT_BGSCAN},
        {"media streaming", {0, 0, 0, 0, 1, 0}, IDC_OPT_MSTREAMING},
        {"automatic connection", {0, 0, 0, 0, 0, 1}, IDC_OPT_AUTOCONNECT},
    };
    constexpr int kBoxes[] = {IDC_OPT_MINIMIZE,   IDC_OPT_RESIDENT,   IDC_OPT_NO_COOKIE,
                              IDC_OPT_BGSCAN,     IDC_OPT_MSTREAMING, IDC_OPT_AUTOCONNECT};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(c.flags);
        RunPage([&](TestablePage& page) {
            for (int box : kBoxes) EXPECT_EQ(page.Ticked(box), box == c.box) << box;
            EXPECT_FALSE(page.Ticked(IDC_OPT_STARTUP));
            return PSBTN_OK;
        });
        ExpectFlags(c.flags);
        Put({0, 0, 0, 0, 0, 0});
    }
}

TEST_F(PropPageSettingTest, OkTakesTheBoxesAsTheUserLeftThem) {
    Put({0, 0, 1, 0, 0, 1});
    RunPage([&](TestablePage& page) {
        for (int box : {IDC_OPT_RESIDENT, IDC_OPT_BGSCAN, IDC_OPT_MSTREAMING, IDC_OPT_AUTOCONNECT}) {
            Click(page.Handle(), box);
        }
        return PSBTN_OK;
    });
    // The debugging box cannot be reached and keeps its flag.
    ExpectFlags({0, 1, 1, 1, 1, 0});
}

// "Minimize..." is only enabled while "Always running" is ticked, and keeps its tick
// while it is dim; OK stores the tick all the same.
TEST_F(PropPageSettingTest, MinimizeFollowsResidentAndKeepsItsTick) {
    Put({1, 1, 0, 0, 0, 1});
    RunPage([&](TestablePage& page) {
        EXPECT_TRUE(page.Enabled(IDC_OPT_MINIMIZE));
        Click(page.Handle(), IDC_OPT_RESIDENT);
        EXPECT_FALSE(page.Enabled(IDC_OPT_MINIMIZE));
        EXPECT_TRUE(page.Ticked(IDC_OPT_MINIMIZE));
        return PSBTN_OK;
    });
    ExpectFlags({1, 0, 0, 0, 0, 1});

    RunPage([&](TestablePage& page) {
        EXPECT_FALSE(page.Enabled(IDC_OPT_MINIMIZE));
        Click(page.Handle(), IDC_OPT_RESIDENT);
        EXPECT_TRUE(page.Enabled(IDC_OPT_MINIMIZE));
        return PSBTN_CANCEL;
    });
    ExpectFlags({1, 0, 0, 0, 0, 1});
}

// The start-with-Windows box is the shortcut on disk: shown as found in either folder,
// applied at every OK, untouched by Cancel.
TEST_F(PropPageSettingTest, StartupBoxIsTheShortcutOnDisk) {
    // A shortcut for all users only: shown ticked, and OK with the box left ticked adds
    // the user's own.
    FakeStartupEnvironment common = startup_;
    common.perUser = startup_.common;
    SetStartupShortcut(true, common);
    ASSERT_TRUE(Exists(CommonLink()));
    RunPage([&](TestablePage& page) {
        EXPECT_TRUE(page.Ticked(IDC_OPT_STARTUP));
        return PSBTN_OK;
    });
    EXPECT_TRUE(Exists(PerUserLink()));

    struct Step {
        const char* what;
        bool click;
        int button;
        bool perUser, inCommon;
    } steps[] = {
        {"unticked and Cancel: nothing changes", true, PSBTN_CANCEL, true, true},
        {"unticked and OK: removed from both folders", true, PSBTN_OK, false, false},
        {"OK with nothing anywhere: still nothing", false, PSBTN_OK, false, false},
        {"ticked and OK: the user's own", true, PSBTN_OK, true, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        RunPage([&](TestablePage& page) {
            if (s.click) Click(page.Handle(), IDC_OPT_STARTUP);
            return s.button;
        });
        EXPECT_EQ(Exists(PerUserLink()), s.perUser);
        EXPECT_EQ(Exists(CommonLink()), s.inCommon);
    }
    EXPECT_TRUE(boxes_.shown.empty());
}

// A standard user unticks the box while a shortcut for all users is there, which only
// an administrator may delete: Tandrel would keep starting with Windows with no word
// why. The user is told which shortcut stays, and the box shows it ticked.
TEST_F(PropPageSettingTest, AShortcutThatCannotBeRemovedIsToldAndTheBoxStaysTicked) {
    FakeStartupEnvironment common = startup_;
    common.perUser = startup_.common;
    SetStartupShortcut(true, common);
    SetStartupShortcut(true, startup_);
    startup_.refused.insert(CommonLink());
    Put({0, 0, 0, 0, 0, 0});
    HWND sheet = nullptr;
    bool tickedWhenTold = false;
    int autoConnectWhenTold = 0;
    TestablePage* shown = nullptr;
    boxes_.answer = [&](const RecordingMessageBoxApi::Box&) {
        tickedWhenTold = shown && shown->Ticked(IDC_OPT_STARTUP);
        autoConnectWhenTold = AppSettings::GetInstance().isAutoConnectSetting;
        return IDOK;
    };
    RunPage([&](TestablePage& page) {
        shown = &page;
        sheet = ::GetParent(page.Handle());
        Click(page.Handle(), IDC_OPT_STARTUP);
        Click(page.Handle(), IDC_OPT_AUTOCONNECT);
        return PSBTN_OK;
    });
    EXPECT_FALSE(Exists(PerUserLink())) << "the user's own goes";
    EXPECT_TRUE(Exists(CommonLink()));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    const RecordingMessageBoxApi::Box& box = boxes_.shown[0];
    EXPECT_EQ(box.text, L"The shortcut that starts Tandrel with Windows could not be removed:\r" + CommonLink() +
                            L"\rTandrel will still start with Windows. Removing the shortcut may need an administrator.");
    EXPECT_EQ(box.owner, sheet);
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_TRUE(tickedWhenTold);
    EXPECT_EQ(autoConnectWhenTold, 1) << "a save while the box is open (the session ending) keeps every choice";

    RunPage([&](TestablePage& page) {
        EXPECT_TRUE(page.Ticked(IDC_OPT_STARTUP));
        return PSBTN_CANCEL;
    });
}

}  // namespace
