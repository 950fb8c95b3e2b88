#include "framework/TrayIcon.h"
#include "tests/framework/RecordingTrayApi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TrayIconTest : public testing::Test {
protected:
    RecordingTrayApi api;
    ScopedTrayApi guard{api};
    framework::TrayIcon icon;
    HWND owner = reinterpret_cast<HWND>(0x1234);
    HICON picture = ::LoadIconW(nullptr, IDI_APPLICATION);

    void SetUp() override { icon.Init(owner, 0, WM_APP + 2, picture, L"Tip"); }
};

TEST_F(TrayIconTest, AddPlacesTheRecordAndDeleteTakesItAway) {
    ASSERT_TRUE(icon.Add());
    ASSERT_EQ(api.calls.size(), 1u);
    const NOTIFYICONDATAW& added = api.calls[0].data;
    EXPECT_EQ(api.calls[0].message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(added.cbSize, 976u);
    EXPECT_EQ(added.hWnd, owner);
    EXPECT_EQ(added.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(added.uCallbackMessage, static_cast<UINT>(WM_APP + 2));
    EXPECT_EQ(added.hIcon, picture);
    EXPECT_STREQ(added.szTip, L"Tip");

    EXPECT_TRUE(icon.Delete());
    EXPECT_EQ(api.Messages(), (std::vector<DWORD>{NIM_ADD, NIM_DELETE}));
    EXPECT_FALSE(icon.Delete()) << "a second delete has nothing to remove";
    EXPECT_EQ(api.calls.size(), 2u);
}

TEST_F(TrayIconTest, NewTaskbarGetsTheIconAgainWhileItIsWanted) {
    // At a logon the program may start before the taskbar: the first add fails.
    api.refuse = true;
    EXPECT_FALSE(icon.Add());
    api.refuse = false;
    icon.OnTaskbarCreated();
    icon.OnTaskbarCreated();
    EXPECT_EQ(api.Messages(), (std::vector<DWORD>{NIM_ADD, NIM_ADD, NIM_ADD}));

    icon.Delete();
    icon.OnTaskbarCreated();
    EXPECT_EQ(api.Messages(), (std::vector<DWORD>{NIM_ADD, NIM_ADD, NIM_ADD, NIM_DELETE}));
    EXPECT_NE(framework::TrayIcon::TaskbarCreatedMessage(), 0u);
}

TEST_F(TrayIconTest, BalloonTextsAreCutToTheirFieldsAndNeverFormatted) {
    icon.Add();
    const std::wstring longTitle(100, L'T');
    const std::wstring text = L"\"%s%n%d\" is disconnected." + std::wstring(300, L'x');
    ASSERT_TRUE(icon.ShowBalloon(longTitle, text, NIIF_ERROR));
    const RecordingTrayApi::Call& call = api.calls.back();
    EXPECT_EQ(call.message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(call.data.cbSize, 976u);
    EXPECT_EQ(call.data.uFlags, static_cast<UINT>(NIF_INFO));
    EXPECT_EQ(call.data.hWnd, owner);
    EXPECT_EQ(call.data.dwInfoFlags, static_cast<DWORD>(NIIF_ERROR));
    EXPECT_EQ(std::wstring(call.data.szInfoTitle), longTitle.substr(0, 63));
    EXPECT_EQ(std::wstring(call.data.szInfo), text.substr(0, 255));
}

// At a logon the taskbar may exist yet be too busy to answer: no TaskbarCreated comes,
// so the icon is tried again on its timer until it is there.
class TrayIconRetryTest : public TrayIconTest {
protected:
    void SetUp() override {
        TrayIconTest::SetUp();
        api.checkPlacement = true;
    }
    bool Retry() { return icon.OnTimer(framework::TrayIcon::kRetryTimer); }
};

TEST_F(TrayIconRetryTest, RefusedIconIsTriedAgainUntilPlacedAndItsBalloonWaitsForIt) {
    api.addsRefused = 2;
    EXPECT_FALSE(icon.Add());
    EXPECT_FALSE(icon.IsPlaced());
    EXPECT_FALSE(icon.ShowBalloon(L"Lost", L"Connect again", NIIF_INFO)) << "no icon to show it over yet";
    EXPECT_EQ(api.Messages(), std::vector<DWORD>{NIM_ADD});

    EXPECT_FALSE(icon.OnTimer(framework::TrayIcon::kRetryTimer + 1)) << "another timer is the owner's";
    ASSERT_TRUE(Retry());
    EXPECT_FALSE(icon.IsPlaced());
    ASSERT_TRUE(Retry());
    EXPECT_TRUE(icon.IsPlaced());
    EXPECT_EQ(api.Messages(), (std::vector<DWORD>{NIM_ADD, NIM_MODIFY, NIM_ADD, NIM_MODIFY, NIM_ADD, NIM_MODIFY}));
    const RecordingTrayApi::Call& balloon = api.calls.back();
    EXPECT_EQ(balloon.data.uFlags, static_cast<UINT>(NIF_INFO));
    EXPECT_STREQ(balloon.data.szInfoTitle, L"Lost");
    EXPECT_STREQ(balloon.data.szInfo, L"Connect again");

    Retry();
    EXPECT_EQ(api.calls.size(), 6u) << "a placed icon is not tried again";
}

TEST_F(TrayIconRetryTest, AddThatTimedOutIsFoundPlacedInsteadOfAddedTwice) {
    api.addsTimingOut = 1;
    EXPECT_FALSE(icon.Add());
    Retry();
    EXPECT_TRUE(icon.IsPlaced());
    EXPECT_EQ(api.Messages(), (std::vector<DWORD>{NIM_ADD, NIM_MODIFY}));
    EXPECT_TRUE(icon.ShowBalloon(L"Lost", L"Connect again", NIIF_ERROR));
}

TEST_F(TrayIconRetryTest, IconNoLongerWantedIsNotTriedAgainNorItsBalloonShown) {
    api.addsRefused = 5;
    icon.Add();
    icon.ShowBalloon(L"Lost", L"Connect again", NIIF_INFO);
    icon.Delete();
    api.addsRefused = 0;
    Retry();
    EXPECT_EQ(api.Messages(), (std::vector<DWORD>{NIM_ADD, NIM_DELETE}));
}

}  // namespace
