// A second start of Tandrel while the first one does not answer (busy in a long call,
// or hung): the second gives up its hand-over within a bound and ends, rather than
// waiting for as long as the first is stuck.
#include "base/Handle.h"
#include "tests/e2e/app/TandrelFixture.h"
#include "tests/e2e/support/Wait.h"

#include <gtest/gtest.h>

namespace e2e_app {
namespace {

using HandOverTest = TandrelFixture;

// Holds a thread of another process still for as long as it lives.
class SuspendedThread {
public:
    explicit SuspendedThread(DWORD threadId) : thread_(::OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId)) {
        suspended_ = thread_ && ::SuspendThread(thread_.Get()) != static_cast<DWORD>(-1);
    }
    ~SuspendedThread() { Resume(); }
    SuspendedThread(const SuspendedThread&) = delete;
    SuspendedThread& operator=(const SuspendedThread&) = delete;

    bool IsSuspended() const { return suspended_; }
    void Resume() {
        if (suspended_) ::ResumeThread(thread_.Get());
        suspended_ = false;
    }

private:
    base::UniqueHandle thread_;
    bool suspended_ = false;
};

TEST_F(HandOverTest, SecondStartEndsWhileTheFirstDoesNotAnswer) {
    e2e::ChildProcess& first = StartTandrel();
    HWND main = e2e::tandrel::WaitForMainWindow(first.id());
    ASSERT_NE(main, nullptr);
    Seed(L"wakeupTime", Now() - 60);

    SuspendedThread stuck(::GetWindowThreadProcessId(main, nullptr));
    ASSERT_TRUE(stuck.IsSuspended());
    e2e::ChildProcess& second = StartTandrel();
    // The hand-over waits 5 seconds at most; the bound leaves room for a slow start.
    EXPECT_EQ(second.WaitForExit(20000), std::optional<DWORD>(0)) << "the second start waited for the stuck first";
    stuck.Resume();

    EXPECT_TRUE(first.running());
    EXPECT_TRUE(e2e::WaitUntil([&] {
        DWORD_PTR result = 0;
        return ::SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) != 0;
    })) << "the first instance did not answer again";
}

}  // namespace
}  // namespace e2e_app
