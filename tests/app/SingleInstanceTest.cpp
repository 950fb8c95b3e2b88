#include "app/AppMessages.h"
#include "app/HelpFile.h"
#include "app/SingleInstance.h"
#include "app/TandrelApp.h"
#include "base/Handle.h"
#include "base/Seam.h"
#include "core/settings/RegistryProfile.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/RecordingInstanceApi.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>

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

// The shell may hand the help file to handlers that need a single-threaded apartment,
// whatever the calling thread had joined.
TEST(HelpFileTest, HelpOpensInASingleThreadedApartment) {
    class RecordingHelpApi : public HelpApi {
    public:
        std::vector<std::wstring> paths;
        std::vector<APTTYPE> apartments;
        void Open(HWND, const std::wstring& path, int) override {
            paths.push_back(path);
            APTTYPE type{};
            APTTYPEQUALIFIER qualifier{};
            apartments.push_back(SUCCEEDED(::CoGetApartmentType(&type, &qualifier)) ? type : APTTYPE_CURRENT);
        }
    } help;
    base::ScopedSeam<HelpApi, &SetHelpApi> guard{help};

    OpenHelp(nullptr);
    std::thread([] {
        base::ComApartment multithreaded;
        ASSERT_TRUE(SUCCEEDED(multithreaded.Result()));
        OpenHelp(nullptr);
    }).join();
    ASSERT_EQ(help.apartments.size(), 2u);
    for (APTTYPE type : help.apartments) EXPECT_TRUE(type == APTTYPE_STA || type == APTTYPE_MAINSTA) << type;
    EXPECT_TRUE(help.paths[0].ends_with(L".chm")) << help.paths[0];
}

// A second start while a first instance runs: the mutex exists, the first one's window
// carries the property, and its start time lies in the registry.
class SecondInstanceTest : public testing::Test {
protected:
    base::UniqueHandle firstMutex;
    RecordingParent firstWindow{WM_ACTIVATE_INSTANCE, WM_STARTUP_INSTANCE};
    RegistryProfile profile = RegistryProfile::ForProgram(L"Corvell");
    RecordingInstanceApi api;
    ScopedInstanceApi apiGuard{api};
    // Messages the first window had taken when the second start let it come to the front.
    std::vector<size_t> receivedWhenAllowed;

    void SetUp() override {
        api.onAllowForeground = [this] { receivedWhenAllowed.push_back(firstWindow.received.size()); };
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

// Only the process the user just started may come to the front; the first instance,
// which is to show itself, gets that right from it before the message.
TEST_F(SecondInstanceTest, SecondStartLetsTheFirstComeToTheFrontBeforeItsMessage) {
    FirstStartedAt(StartTimeNow() - 60);
    ASSERT_EQ(StartSecond().size(), 1u);
    EXPECT_EQ(api.foregroundAllowedTo, std::vector<DWORD>{::GetCurrentProcessId()});
    EXPECT_EQ(receivedWhenAllowed, std::vector<size_t>{0});
}

// A first instance whose window does not answer (busy, or hung) must not hold the
// second start: the user would see nothing happen and a process that never ends.
TEST(HandOverTest, BusyFirstInstanceDoesNotHoldTheSecondStart) {
    RecordingInstanceApi api;
    ScopedInstanceApi apiGuard{api};
    base::UniqueHandle windowReady(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    base::UniqueHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HWND busy = nullptr;
    std::thread first([&] {
        RecordingParent window{WM_ACTIVATE_INSTANCE, WM_STARTUP_INSTANCE};
        busy = window.Handle();
        ::SetEvent(windowReady.Get());
        // Busy for longer than the hand-over may wait, yet bounded, so that an unbounded
        // send fails the test rather than hanging it.
        ::WaitForSingleObject(release.Get(), 3000);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    });
    ::WaitForSingleObject(windowReady.Get(), 5000);
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_FALSE(HandOverTo(busy, WM_ACTIVATE_INSTANCE, 300));
    EXPECT_LT(::GetTickCount64() - start, 2000u);
    EXPECT_EQ(api.foregroundAllowedTo, std::vector<DWORD>{::GetCurrentProcessId()});
    ::SetEvent(release.Get());
    first.join();
}

TEST_F(SecondInstanceTest, FirstStillStartingWithoutItsWindowIsLeftAlone) {
    ::RemovePropW(firstWindow.Handle(), L"Tandrel");
    FirstStartedAt(StartTimeNow());
    EXPECT_TRUE(StartSecond().empty());
}

}  // namespace
