// A second start of Tandrel hands over to the first and ends. Started within 5 seconds
// of the first it shows the first as at start-up (a window hidden in the tray stays
// hidden); later, or with a start time in the future, it shows the first window.
// The first's start time is seeded in the registry rather than waited for.
#include "tests/e2e/app/TandrelFixture.h"
#include "tests/e2e/support/WindowQueries.h"

#include <gtest/gtest.h>

namespace e2e_app {
namespace {

using SingleInstanceTest = TandrelFixture;

TEST_F(SingleInstanceTest, SecondStartEndsAndShowsTheFirstOnlyAfterFiveSeconds) {
    struct Case {
        int secondsSinceFirstStart;
        bool shown;
    } cases[] = {{0, false}, {3, false}, {6, true}, {-100, true}};
    // Resident and minimised at start: the first instance waits hidden in the tray.
    Seed(L"isMinimizeOnBoot", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondsSinceFirstStart);
        e2e::ChildProcess& first = StartTandrel();
        HWND main = e2e::tandrel::WaitForMainWindow(first.id());
        ASSERT_NE(main, nullptr);
        ASSERT_FALSE(::IsWindowVisible(main));

        const DWORD stored = Now() - static_cast<DWORD>(c.secondsSinceFirstStart);
        Seed(L"wakeupTime", stored);
        e2e::ChildProcess& second = StartTandrel();
        // The second sends its message synchronously, so once it has ended the first
        // has handled it.
        EXPECT_EQ(second.WaitForExit(e2e::kDefaultWaitMs), std::optional<DWORD>(0));
        EXPECT_TRUE(first.running());
        EXPECT_EQ(::IsWindowVisible(main) != FALSE, c.shown);
        // The start-up hand-over minimises the window and keeps it hidden: the sign
        // that it came, rather than nothing.
        EXPECT_EQ(::IsIconic(main) != FALSE, !c.shown);
        EXPECT_EQ(settings_.ReadDword(L"Config", L"wakeupTime"), stored) << "a second start writes no start time";
        first.Terminate();
    }
}

}  // namespace
}  // namespace e2e_app
