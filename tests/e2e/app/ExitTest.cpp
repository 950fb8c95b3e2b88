// Leaving Tandrel through its tray icon's menu: the process ends by itself, the tray
// icon goes, and the settings are saved on the way out.
#include "tests/e2e/app/TandrelFixture.h"
#include "tests/e2e/support/WineTray.h"

#include <gtest/gtest.h>

namespace e2e_app {
namespace {

using ExitTest = TandrelFixture;

TEST_F(ExitTest, TrayQuitEndsTheProgramAndSavesTheSettings) {
    const DWORD before = Now();
    e2e::ChildProcess* tandrel = nullptr;
    ASSERT_NE(StartAndWaitForRows(tandrel), nullptr);
    const DWORD after = Now();
    // Written at start: the start time a second instance compares with.
    const std::optional<DWORD> started = settings_.ReadDword(L"Config", L"wakeupTime");
    ASSERT_TRUE(started);
    EXPECT_GE(*started, before);
    EXPECT_LE(*started, after);

    ASSERT_TRUE(e2e::tandrel::QuitThroughTray(tandrel->id()));
    EXPECT_EQ(tandrel->WaitForExit(e2e::kDefaultWaitMs), std::optional<DWORD>(0));
    EXPECT_TRUE(e2e::WaitUntil([] { return !e2e::FindTrayIcon(e2e::tandrel::kName); })) << "the tray icon stayed";

    // Only the exit's save writes the values the test did not seed; the seeded ones keep their values.
    struct Value {
        const wchar_t* name;
        DWORD expected;
    } values[] = {{L"isCookieNotAvailable", 0}, {L"isBroadcastEnable", 0}, {L"isBGScanOffDisable", 0},
                  {L"isMStreamingOnDisable", 0}, {L"nonAutoConnectDeviceNumber", 0}, {L"isMinimizeOnBoot", 0},
                  {L"isResident", 1}, {L"isAutoConnectSetting", 0}, {L"wakeupTime", *started}};
    for (const Value& v : values) {
        EXPECT_EQ(settings_.ReadDword(L"Config", v.name), std::optional<DWORD>(v.expected)) << base::WideToUtf8(v.name);
    }
}

}  // namespace
}  // namespace e2e_app
