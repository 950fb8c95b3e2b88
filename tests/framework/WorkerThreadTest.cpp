#include "framework/SyncObjects.h"
#include "framework/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

class CountingThread : public framework::WorkerThread {
public:
    explicit CountingThread(bool enter) : enter_(enter) {}
    std::atomic<int> runs{0};
    std::atomic<int> exitSeen{-1};

protected:
    bool InitInstance() override { return enter_; }
    int Run() override {
        ++runs;
        return 7;
    }
    int ExitInstance(int result) override {
        exitSeen = result;
        return result + 1;
    }

private:
    bool enter_;
};

DWORD WaitAndCode(const framework::WorkerThread& t) {
    EXPECT_EQ(::WaitForSingleObject(t.Handle(), 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    ::GetExitCodeThread(t.Handle(), &code);
    return code;
}

}  // namespace

TEST(WorkerThread, StaysSuspendedUntilResumedThenRunsAndKeepsItsHandle) {
    CountingThread t(true);
    ASSERT_TRUE(t.CreateSuspended());
    EXPECT_FALSE(t.CreateSuspended());
    EXPECT_EQ(::WaitForSingleObject(t.Handle(), 50), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(t.runs.load(), 0);
    ASSERT_TRUE(t.Resume());
    EXPECT_EQ(WaitAndCode(t), 8u);
    EXPECT_EQ(t.runs.load(), 1);
    EXPECT_EQ(t.exitSeen.load(), 7);
}

TEST(WorkerThread, DeclinedInitSkipsRun) {
    CountingThread t(false);
    ASSERT_TRUE(t.CreateSuspended());
    ASSERT_TRUE(t.Resume());
    EXPECT_EQ(WaitAndCode(t), 1u);
    EXPECT_EQ(t.runs.load(), 0);
}

TEST(SyncObjects, SemaphoreOfOneIsAHandOver) {
    framework::Semaphore s(1, 1);
    ASSERT_TRUE(s.IsValid());
    EXPECT_FALSE(s.Unlock());  // already at its maximum: stays at one
    EXPECT_TRUE(s.Lock(0));
    EXPECT_FALSE(s.Lock(0));
    EXPECT_TRUE(s.Unlock());
    EXPECT_TRUE(s.Lock(0));
}

TEST(SyncObjects, AutoResetEventWakesOneWait) {
    framework::Event e(false, false);
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    e.Reset();
    EXPECT_FALSE(e.Wait(0));
}
