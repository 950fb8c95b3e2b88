// The worker thread: it reports its end to the page exactly once, and the progress bar
// is sized for what the file step shows.
#include "AppTestSupport.h"
#include "TestFolder.h"
#include "base/Format.h"
#include "uninstaller/app/wizard/ProgressRange.h"
#include "uninstaller/app/wizard/WizardMessages.h"
#include "uninstaller/app/worker/RemovalWorker.h"
#include "uninstaller/app/worker/StepPauses.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Waits for the first message of the range posted to this thread's windows.
UINT NextWorkerMessage(DWORD milliseconds) {
    const ULONGLONG end = ::GetTickCount64() + milliseconds;
    MSG message;
    while (::GetTickCount64() < end) {
        if (::PeekMessageW(&message, nullptr, WM_WORKER_DONE, WM_WORKER_FAILED, PM_REMOVE)) return message.message;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
    }
    return 0;
}

class WorkerThread : public testing::Test {
protected:
    WorkerThread() : folder_(L"unapp_thread") {
        listIni_ = folder_.Path(L"Unflist.ini");
        uiIni_ = folder_.Path(L"Uninst.ini");
        WriteIniFile(uiIni_, L"[ERROR]\r\nTITLE=Gadget\r\n");
        page_ = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetStepPausesEnabled(false);
    }
    ~WorkerThread() override {
        SetStepPausesEnabled(true);
        ::DestroyWindow(page_);
    }
    TestFolder folder_;
    std::wstring listIni_;
    std::wstring uiIni_;
    HWND page_ = nullptr;
};

TEST_F(WorkerThread, PostsDoneOnceAfterARemoval) {
    WriteIniFile(listIni_, L"");
    TestState state(listIni_, uiIni_, RUNFLAG_SILENT);
    WorkerContext context;
    HANDLE thread = StartUninstallThread(page_, state.get(), &context);
    ASSERT_NE(nullptr, thread);
    EXPECT_EQ(THREAD_PRIORITY_LOWEST, ::GetThreadPriority(thread));
    EXPECT_EQ(static_cast<UINT>(WM_WORKER_DONE), NextWorkerMessage(30000));
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(thread, 30000));
    ::CloseHandle(thread);
    EXPECT_EQ(0u, NextWorkerMessage(100));
    EXPECT_EQ(RemovalOutcome::Removed, context.outcome.load());
}

TEST_F(WorkerThread, WithoutAStateEndsWithoutAMessage) {
    WorkerContext context;
    HANDLE thread = StartUninstallThread(page_, nullptr, &context);
    ASSERT_NE(nullptr, thread);
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(thread, 30000));
    ::CloseHandle(thread);
    EXPECT_EQ(0u, NextWorkerMessage(100));
}

// A page holding only the progress bar 1000, as SetProgressRange finds it.
class ProgressRange : public WorkerThread {
protected:
    ProgressRange() {
        const INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
        ::InitCommonControlsEx(&controls);
        holder_ = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        bar_ = ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD, 0, 0, 10, 10, holder_,
                                 reinterpret_cast<HMENU>(1000), nullptr, nullptr);
    }
    ~ProgressRange() override { ::DestroyWindow(holder_); }
    PBRANGE Range() const {
        PBRANGE range = {};
        ::SendMessageW(bar_, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
        return range;
    }
    HWND holder_ = nullptr;
    HWND bar_ = nullptr;
};

TEST_F(ProgressRange, CountsShortcutsAndFilesToTheFirstGap) {
    WriteIniFile(listIni_, L"[FILE]\r\nFILE_000=C:\\a\r\nFILE_001=C:\\b\r\nFILE_003=C:\\d\r\n"
                           L"[SHORTCUT]\r\nSHORTCUT_000=C:\\s.lnk\r\n");
    TestState state(listIni_, uiIni_, RUNFLAG_SILENT);
    ASSERT_NE(nullptr, bar_);
    ::SendMessageW(bar_, PBM_SETPOS, 5, 0);
    SetProgressRange(holder_, state.get());
    EXPECT_EQ(0, Range().iLow);
    EXPECT_EQ(3, Range().iHigh);
    EXPECT_EQ(0, ::SendMessageW(bar_, PBM_GETPOS, 0, 0));
    ::SendMessageW(bar_, PBM_STEPIT, 0, 0);
    EXPECT_EQ(1, ::SendMessageW(bar_, PBM_GETPOS, 0, 0));
}

// The range is not cut to 16 bits: a product of 70,000 items would otherwise fill the
// bar after its first 4,464.
TEST_F(ProgressRange, HoldsMoreItemsThanSixteenBitsCount) {
    std::wstring list = L"[FILE]\r\n";
    for (int i = 0; i < 70000; ++i) list += base::Format(L"FILE_%03d=C:\\f%d\r\n", i, i);
    WriteIniFile(listIni_, list);
    TestState state(listIni_, uiIni_, RUNFLAG_SILENT);
    ASSERT_NE(nullptr, bar_);
    SetProgressRange(holder_, state.get());
    EXPECT_EQ(70000, Range().iHigh);
}

}  // namespace
