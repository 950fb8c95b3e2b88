#include "app/AppMessages.h"
#include "app/HelpFile.h"
#include "app/SingleInstance.h"
#include "app/TandrelApp.h"
#include "core/settings/RegistryProfile.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(SingleInstanceTest, MutexIsGlobalFromWindows2000On) {
    EXPECT_EQ(InstanceMutexName(true, 4), L"Tandrel");
    EXPECT_EQ(InstanceMutexName(true, 5), L"Global\\Tandrel");
    EXPECT_EQ(InstanceMutexName(true, 10), L"Global\\Tandrel");
    EXPECT_EQ(InstanceMutexName(false, 10), L"Tandrel");
    EXPECT_EQ(InstanceMutexName(), L"Global\\Tandrel");
}

TEST(SingleInstanceTest, FirstInstanceStartedAtMostFiveSecondsAgoIsStillStarting) {
    struct Case {
        int32_t now;
        int32_t firstStart;
        UINT message;
    };
    const Case cases[] = {
        {1000, 1000, WM_STARTUP_INSTANCE},  {1000, 995, WM_STARTUP_INSTANCE},
        {1000, 994, WM_ACTIVATE_INSTANCE},  {1000, 1001, WM_ACTIVATE_INSTANCE},
        {1000, 0, WM_ACTIVATE_INSTANCE},    {INT_MAX, INT_MIN, WM_ACTIVATE_INSTANCE},
        {INT_MIN + 2, INT_MAX, WM_ACTIVATE_INSTANCE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InstanceMessageFor(c.now, c.firstStart), c.message) << c.now << " after " << c.firstStart;
    }
}

TEST(HelpFileTest, HelpLiesBesideTheProgramInTheUsersLanguage) {
    EXPECT_EQ(HelpFilePath(L"C:\\Program Files\\Tandrel\\Tandrel.exe", 1041), L"C:\\Program Files\\Tandrel\\Help_jpn.chm");
    EXPECT_EQ(HelpFilePath(L"C:\\Program Files\\Tandrel\\Tandrel.exe", 1033), L"C:\\Program Files\\Tandrel\\Help_eng.chm");
    EXPECT_EQ(HelpFilePath(L"D:\\x\\Tandrel.exe", 2052), L"D:\\x\\Help_eng.chm");
    EXPECT_EQ(HelpFilePath(L"", 1041), L"Help_jpn.chm");
}

// A second start while a first instance runs: the mutex exists, the first one's window
// carries the property, and its start time lies in the registry.
class SecondInstanceTest : public testing::Test {
protected:
    base::UniqueHandle firstMutex;
    RecordingParent firstWindow{WM_ACTIVATE_INSTANCE, WM_STARTUP_INSTANCE};
    RegistryProfile profile = RegistryProfile::ForProgram(L"Corvell");

    void SetUp() override {
        firstMutex.Reset(::CreateMutexW(nullptr, TRUE, InstanceMutexName().c_str()));
        ASSERT_TRUE(firstMutex);
        ::SetPropW(firstWindow.Handle(), L"Tandrel", reinterpret_cast<HANDLE>(1));
    }
    void TearDown() override { ::RemovePropW(firstWindow.Handle(), L"Tandrel"); }

    void FirstStartedAt(int32_t time) {
        profile.OpenSection(L"Config").WriteInt(L"wakeupTime", static_cast<uint32_t>(time));
    }
    std::vector<UINT> StartSecond() {
        CTandrelApp second;
        EXPECT_FALSE(second.InitInstance());
        std::vector<UINT> messages;
        for (const RecordingParent::Message& m : firstWindow.received) messages.push_back(m.message);
        return messages;
    }
};

TEST_F(SecondInstanceTest, StartSoonAfterTheFirstAsksItToShowAsAtStartUp) {
    FirstStartedAt(StartTimeNow() - 2);
    EXPECT_EQ(StartSecond(), std::vector<UINT>{WM_STARTUP_INSTANCE});
}

TEST_F(SecondInstanceTest, LaterStartActivatesTheFirst) {
    FirstStartedAt(StartTimeNow() - 60);
    EXPECT_EQ(StartSecond(), std::vector<UINT>{WM_ACTIVATE_INSTANCE});
}

TEST_F(SecondInstanceTest, FirstStillStartingWithoutItsWindowIsLeftAlone) {
    ::RemovePropW(firstWindow.Handle(), L"Tandrel");
    FirstStartedAt(StartTimeNow());
    EXPECT_TRUE(StartSecond().empty());
}

}  // namespace
