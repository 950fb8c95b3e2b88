// The wizard from the confirmation to the hand-over, run in-process over a small product:
// which page follows which, what the buttons do, and how a run ends.
#include "AppTestSupport.h"
#include "BitmapFiles.h"
#include "FakeKovrelDevice.h"
#include "TestFolder.h"
#include "WizardRunner.h"
#include "base/Format.h"
#include "base/Text.h"
#include "uninstaller/app/Resource.h"
#include "uninstaller/app/files/FinalPath.h"
#include "uninstaller/app/files/VerifiedPath.h"
#include "uninstaller/app/startup/ExitCodes.h"
#include "uninstaller/app/validation/PathRules.h"
#include "uninstaller/app/wizard/SessionEndBlock.h"
#include "uninstaller/app/wizard/WizardMessages.h"
#include "uninstaller/app/worker/RemovalWorker.h"
#include "uninstaller/app/worker/StepPauses.h"
#include "uninstaller/support/system/Paths.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kClassName[] = L"UnappWizardTest";

std::wstring UiIniText(const wchar_t* restartLabel) {
    return base::Format(L"[INFO]\r\nCLASSNAME=%s\r\n"
                        L"[TITLE]\r\nTITLE=Remove Gadget\r\n"
                        L"[MESSAGE]\r\nTITLE=Gadget\r\nCHECK_00=Remove Gadget?\r\n"
                        L"[ERROR]\r\nTITLE=Gadget\r\nMESSAGE_11=A device is in use.\r\n"
                        L"[BUTTON]\r\nFINISH=Done\r\nREFINISH=Restart now!\r\n"
                        L"[LABEL]\r\nUNINSTALL_03=Removing %%s\r\nFINISH_04=%s\r\nFINISH_05=Later\r\n",
                        kClassName, restartLabel);
}

class WizardFlow : public testing::Test {
protected:
    WizardFlow() : folder_(L"unapp_wizard") {
        for (const wchar_t* name : {L"gone1.txt", L"gone2.txt", L"keep.txt"}) folder_.WriteFile(name, "x");
        listIni_ = folder_.Path(L"Unflist.ini");
        uiIni_ = folder_.Path(L"Uninst.ini");
        WriteList(L"");
        WriteIniFile(uiIni_, UiIniText(L"Restart now"));
        SetStepPausesEnabled(false);
    }
    ~WizardFlow() override { SetStepPausesEnabled(true); }

    void WriteList(const std::wstring& more) {
        WriteIniFile(listIni_, base::Format(L"[FILE]\r\nFILE_000=%s\r\nFILE_001=%s\r\n", folder_.Path(L"gone1.txt"),
                                            folder_.Path(L"gone2.txt")) +
                                   more);
    }

    std::unique_ptr<TestState> State(uint16_t runFlags, int rebootFlag = 0) {
        auto state = std::make_unique<TestState>(listIni_, uiIni_, runFlags);
        wcscpy((*state)->className, kClassName);
        (*state)->rebootFlag = rebootFlag;
        return state;
    }

    bool ListedFilesGone() const {
        return !FileExistsAt(folder_.Path(L"gone1.txt")) && !FileExistsAt(folder_.Path(L"gone2.txt"));
    }
    bool NothingRemoved() const {
        return FileExistsAt(folder_.Path(L"gone1.txt")) && FileExistsAt(folder_.Path(L"gone2.txt"));
    }

    TestFolder folder_;
    std::wstring listIni_;
    std::wstring uiIni_;
    LogCapture log_;
};

int AnswerYes(HWND, const std::wstring&) { return IDYES; }

// A run the user said yes to, its removal worker held at its start; built in the order
// the run needs (the hold and the boxes before the wizard) and ended in the reverse.
struct HeldRun {
    explicit HeldRun(std::unique_ptr<TestState> runState) : state(std::move(runState)), run(state->get()) {}
    bool WorkerStarted() { return WaitUntil([&] { return held.Started(); }); }
    HeldWorker held;
    WizardBoxes boxes{AnswerYes};
    std::unique_ptr<TestState> state;
    WizardRunner run;
};

std::wstring Text(HWND window) {
    wchar_t text[512] = {};
    ::GetWindowTextW(window, text, 512);
    return text;
}

bool IsEnabled(HWND frame, int id) { return ::IsWindowEnabled(::GetDlgItem(frame, id)) != FALSE; }

TEST_F(WizardFlow, ConfirmedRunShowsTheProgressThenTheFinishPageAndHandsOver) {
    WizardBoxes boxes(AnswerYes);
    auto state = State(0);
    WizardRunner run(state->get());
    ASSERT_TRUE(WaitUntil([&] { return run.VisiblePage() == IDD_FINISH_PAGE; }));
    HWND frame = run.Frame();
    EXPECT_EQ(L"Remove Gadget", Text(frame));
    EXPECT_EQ(L"Done", Text(::GetDlgItem(frame, IDC_NEXT)));
    EXPECT_TRUE(IsEnabled(frame, IDC_NEXT));
    EXPECT_FALSE(IsEnabled(frame, IDCANCEL));
    EXPECT_FALSE(IsEnabled(frame, IDC_BACK));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(frame, IDC_BANNER_LINE)));
    EXPECT_TRUE(::GetMenuState(::GetSystemMenu(frame, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
    // The progress page showed each file and stepped once for each.
    HWND progress = run.Page(IDD_PROGRESS_PAGE);
    EXPECT_EQ(2, ::SendDlgItemMessageW(progress, IDC_PROGRESS_BAR, PBM_GETPOS, 0, 0));
    EXPECT_EQ(2, ::SendDlgItemMessageW(progress, IDC_PROGRESS_BAR, PBM_GETRANGE, FALSE, 0));
    EXPECT_EQ(L"Removing " + folder_.Path(L"gone2.txt"), Text(::GetDlgItem(progress, IDC_PROGRESS_ITEM)));
    EXPECT_TRUE(ListedFilesGone());
    EXPECT_EQ(0, run.SecondStageStarts());

    run.Press(IDC_NEXT);
    ASSERT_TRUE(run.WaitForEnd());
    EXPECT_EQ(EXIT_REMOVED, run.ExitCode());
    EXPECT_EQ(1, run.SecondStageStarts());
    EXPECT_TRUE(FileExistsAt(folder_.Path(L"keep.txt")));
    ASSERT_EQ(1u, boxes.Texts().size());
    EXPECT_EQ(L"Remove Gadget?", boxes.Texts()[0]);
}

// The label's text with the path filled in fits the label whole: a path fitted alone
// would have its label's own words push the end out of sight.
TEST_F(WizardFlow, ProgressLabelFitsItsWholeTextForALongPath) {
    const std::wstring name = std::wstring(150, L'n') + L".txt";
    folder_.WriteFile(name, "x");
    WriteList(L"FILE_002=" + folder_.Path(name) + L"\r\n");
    WizardBoxes boxes(AnswerYes);
    auto state = State(0);
    WizardRunner run(state->get());
    ASSERT_TRUE(WaitUntil([&] { return run.VisiblePage() == IDD_FINISH_PAGE; }));
    HWND label = ::GetDlgItem(run.Page(IDD_PROGRESS_PAGE), IDC_PROGRESS_ITEM);
    const std::wstring shown = Text(label);
    EXPECT_EQ(0u, shown.rfind(L"Removing ", 0)) << base::WideToUtf8(shown);
    EXPECT_NE(std::wstring::npos, shown.find(L"...")) << base::WideToUtf8(shown);
    RECT client = {};
    ::GetClientRect(label, &client);
    HDC dc = ::GetDC(label);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)));
    SIZE extent = {};
    ::GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
    ::SelectObject(dc, old);
    ::ReleaseDC(label, dc);
    EXPECT_LE(extent.cx, client.right);
    EXPECT_FALSE(FileExistsAt(folder_.Path(name)));
    run.Press(IDC_NEXT);
    ASSERT_TRUE(run.WaitForEnd());
}

TEST_F(WizardFlow, DecliningOpensNoWizardAndRemovesNothing) {
    WizardBoxes boxes([](HWND, const std::wstring&) { return IDNO; });
    auto state = State(0);
    WizardRunner run(state->get());
    ASSERT_TRUE(run.WaitForEnd());
    EXPECT_EQ(EXIT_DECLINED, run.ExitCode());
    EXPECT_EQ(nullptr, (*state)->frameWindow);
    EXPECT_EQ(0, run.SecondStageStarts());
    EXPECT_TRUE(NothingRemoved());
    EXPECT_TRUE(log_.Contains(L"[MessageBox] : CHECK_00"));
}

TEST_F(WizardFlow, ClosingBeforeTheRemovalBeginsDeclinesIt) {
    // The close arrives while the confirmation is answered, before the first page shows.
    WizardBoxes boxes([](HWND owner, const std::wstring&) {
        ::PostMessageW(owner, WM_CLOSE, 0, 0);
        return IDYES;
    });
    auto state = State(0);
    WizardRunner run(state->get());
    ASSERT_TRUE(run.WaitForEnd());
    EXPECT_EQ(EXIT_DECLINED, run.ExitCode());
    EXPECT_EQ(0, run.SecondStageStarts());
    EXPECT_TRUE(NothingRemoved());
}

struct RestartChoice {
    const char* name;
    int radio;  // pressed before Finish; 0 keeps the default
    bool closeInsteadOfFinish;
    int rebootFlag;
    int exitCode;
    const wchar_t* logLine;
};

class WizardRestart : public WizardFlow, public testing::WithParamInterface<RestartChoice> {};

TEST_P(WizardRestart, FinishAppliesTheChoice) {
    const RestartChoice& choice = GetParam();
    WizardBoxes boxes(AnswerYes);
    auto state = State(0, 1);
    WizardRunner run(state->get());
    ASSERT_TRUE(WaitUntil([&] { return run.VisiblePage() == IDD_FINISH_RESTART_PAGE; }));
    HWND page = run.Page(IDD_FINISH_RESTART_PAGE);
    EXPECT_EQ(BST_CHECKED, ::IsDlgButtonChecked(page, IDC_RESTART_NOW));
    EXPECT_EQ(L"Restart now!", Text(::GetDlgItem(run.Frame(), IDC_NEXT)));
    if (choice.radio != 0) ::SendDlgItemMessageW(page, choice.radio, BM_CLICK, 0, 0);
    if (choice.closeInsteadOfFinish) {
        ::SendMessageW(run.MainWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
    } else {
        run.Press(IDC_NEXT);
    }
    ASSERT_TRUE(run.WaitForEnd());
    EXPECT_EQ(1, run.SecondStageStarts());
    EXPECT_EQ(choice.rebootFlag, run.RebootFlagAtHandOver());
    EXPECT_EQ(choice.exitCode, run.ExitCode());
    const int finish = log_.Find(L"*** Finish ***");
    ASSERT_GE(finish, 0);
    EXPECT_EQ(finish + 1, log_.Find(choice.logLine));
}

INSTANTIATE_TEST_SUITE_P(Choices, WizardRestart,
                         testing::Values(RestartChoice{"Now", 0, false, 1, EXIT_REMOVED, L"  Reboot [ON]"},
                                         RestartChoice{"Later", IDC_RESTART_LATER, false, 0, EXIT_RESTART_DUE,
                                                       L"  Reboot [OFF]"},
                                         RestartChoice{"LaterAndClosed", IDC_RESTART_LATER, true, 0,
                                                       EXIT_RESTART_DUE, L"  Reboot [OFF]"}),
                         [](const testing::TestParamInfo<RestartChoice>& info) { return info.param.name; });

TEST_F(WizardFlow, WithoutARestartLabelTheChoiceIsHiddenAndTheRestartStands) {
    WriteIniFile(uiIni_, UiIniText(L""));
    WizardBoxes boxes(AnswerYes);
    auto state = State(0, 1);
    WizardRunner run(state->get());
    ASSERT_TRUE(WaitUntil([&] { return run.VisiblePage() == IDD_FINISH_RESTART_PAGE; }));
    HWND page = run.Page(IDD_FINISH_RESTART_PAGE);
    for (int id : {IDC_RESTART_NOW, IDC_RESTART_LATER}) {
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(page, id)));
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(page, id)));
    }
    run.Press(IDC_NEXT);
    ASSERT_TRUE(run.WaitForEnd());
    EXPECT_EQ(1, run.RebootFlagAtHandOver());
    EXPECT_FALSE(log_.Contains(L"  Reboot [ON]"));
}

TEST_F(WizardFlow, SilentRunShowsNoWindowAndWalksThroughThePagesByItself) {
    WizardBoxes boxes(AnswerYes);
    auto state = State(RUNFLAG_SILENT, 1);
    WizardRunner run(state->get());
    bool seen = false;
    WaitUntil([&] {
        HWND main = run.MainWindow();
        HWND frame = run.Frame();
        seen = seen || (main != nullptr && ::IsWindowVisible(main)) || (frame != nullptr && ::IsWindowVisible(frame));
        return run.WaitForEnd(0);
    });
    ASSERT_TRUE(run.WaitForEnd());
    EXPECT_FALSE(seen);
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(EXIT_REMOVED, run.ExitCode());
    EXPECT_EQ(1, run.SecondStageStarts());
    EXPECT_EQ(1, run.RebootFlagAtHandOver());
    EXPECT_TRUE(ListedFilesGone());
    const int finish = log_.Find(L"*** Finish ***");
    ASSERT_GE(finish, 0);
    EXPECT_EQ(finish + 1, log_.Find(L"  Reboot [ON]"));
}

TEST_F(WizardFlow, RefusalByTheWorkerClosesTheWizardWithoutAFinishPage) {
    const std::wstring components = folder_.Path(L"Components.ini");
    WriteIniFile(components, L"[DRIVER_KVL]\r\nNAME=Kovrel\r\nINFFILE=kovrel.inf\r\n");
    WriteList(base::Format(L"[COMPONENT]\r\nINIFILE=%s\r\n", components));
    FakeKovrelDevice device;
    device.present = true;
    device.inUse = 1;
    WizardBoxes boxes(AnswerYes);
    auto state = State(0);
    WizardRunner run(state->get());
    ASSERT_TRUE(run.WaitForEnd());
    EXPECT_EQ(EXIT_REFUSED, run.ExitCode());
    EXPECT_EQ(1, (*state)->cancelled);
    EXPECT_EQ(0, run.SecondStageStarts());
    EXPECT_TRUE(NothingRemoved());
    ASSERT_EQ(2u, boxes.Texts().size());
    EXPECT_EQ(L"A device is in use.", boxes.Texts()[1]);
    EXPECT_FALSE(log_.Contains(L"*** Finish ***"));
}

TEST_F(WizardFlow, WorkerThatCannotStartEndsTheRunInsteadOfWaiting) {
    SetWorkerThreadStarter([](LPTHREAD_START_ROUTINE, void*, SIZE_T) -> HANDLE {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    });
    WizardBoxes boxes(AnswerYes);
    auto state = State(0);
    {
        WizardRunner run(state->get());
        ASSERT_TRUE(run.WaitForEnd());
        EXPECT_EQ(EXIT_REFUSED, run.ExitCode());
        EXPECT_EQ(0, run.SecondStageStarts());
    }
    SetWorkerThreadStarter(nullptr);
    EXPECT_TRUE(NothingRemoved());
    EXPECT_TRUE(log_.Contains(L"  Worker Error: 0x00000008"));
}

TEST_F(WizardFlow, ClosingTheMainWindowDuringTheRemovalIsIgnored) {
    HeldRun held(State(0));
    ASSERT_TRUE(held.WorkerStarted());
    WizardRunner& run = held.run;
    HWND main = run.MainWindow();
    ::SendMessageW(main, WM_CLOSE, 0, 0);
    ::SendMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    ::SendMessageW(main, WM_COMMAND, IDCANCEL, 0);
    ::SendMessageW(main, WM_CLOSE_ALL, 0, 0);
    // WM_COMMAND posts its close; a message sent after it is handled after that close.
    ::SendMessageW(main, WM_NULL, 0, 0);
    EXPECT_TRUE(::IsWindow(main));
    EXPECT_NE(nullptr, run.Frame());
    held.held.Release();
    ASSERT_TRUE(WaitUntil([&] { return run.VisiblePage() == IDD_FINISH_PAGE; }));
    run.Press(IDC_NEXT);
    ASSERT_TRUE(run.WaitForEnd());
    EXPECT_EQ(EXIT_REMOVED, run.ExitCode());
    EXPECT_EQ(1, run.SecondStageStarts());
    EXPECT_TRUE(ListedFilesGone());
}

TEST_F(WizardFlow, SessionEndDuringTheRemovalCancelsTheHandOver) {
    HeldRun held(State(0));
    ASSERT_TRUE(held.WorkerStarted());
    WizardRunner& run = held.run;
    ::SendMessageW(run.Frame(), WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(1, (*held.state)->cancelled);
    EXPECT_NE(0, ::GetWindowLongPtrW(run.Frame(), GWLP_USERDATA)) << "the pictures stay while the removal runs";
    held.held.Release();
    ASSERT_TRUE(WaitUntil([&] { return run.VisiblePage() == IDD_FINISH_PAGE; }));
    run.Press(IDC_NEXT);
    ASSERT_TRUE(run.WaitForEnd());
    EXPECT_EQ(0, run.SecondStageStarts());
    EXPECT_EQ(EXIT_FAILED, run.ExitCode());
}

// What the wizard told the system about session ends, from its own thread.
class RecordedSessionEndBlocks {
public:
    struct Call {
        bool create;
        HWND window;
        std::wstring reason;
    };
    RecordedSessionEndBlocks() {
        std::lock_guard<std::mutex> hold(lock_);
        calls_.clear();
        static const SessionEndBlockApi api = {Create, Destroy};
        SetSessionEndBlockApi(&api);
    }
    ~RecordedSessionEndBlocks() { SetSessionEndBlockApi(nullptr); }
    std::vector<Call> Calls() const {
        std::lock_guard<std::mutex> hold(lock_);
        return calls_;
    }

private:
    static BOOL Create(HWND window, const wchar_t* reason) {
        std::lock_guard<std::mutex> hold(lock_);
        calls_.push_back({true, window, reason});
        return TRUE;
    }
    static BOOL Destroy(HWND window) {
        std::lock_guard<std::mutex> hold(lock_);
        calls_.push_back({false, window, L""});
        return TRUE;
    }
    static inline std::mutex lock_;
    static inline std::vector<Call> calls_;
};

TEST_F(WizardFlow, SessionEndIsRefusedWithAReasonOnlyWhileTheRemovalRuns) {
    wchar_t fixed[MAX_STR_BLOCKREASON] = {};
    ASSERT_GT(::LoadStringW(::GetModuleHandleW(nullptr), IDS_SESSION_END_REFUSED, fixed, MAX_STR_BLOCKREASON), 0);
    const struct {
        std::wstring contents;
        std::wstring reason;
    } cases[] = {{L"Gadget is being removed.", L"Gadget is being removed."},
                 {L"", fixed},
                 {std::wstring(MAX_STR_BLOCKREASON, L'x'), fixed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(base::WideToUtf8(c.contents));
        WriteIniFile(uiIni_, UiIniText(L"Restart now") + L"[BIT_LABEL]\r\nUNINSTALL_CONTENTS=" + c.contents + L"\r\n");
        WriteList(L"");
        for (const wchar_t* name : {L"gone1.txt", L"gone2.txt"}) folder_.WriteFile(name, "x");
        RecordedSessionEndBlocks blocks;
        HeldRun held(State(0));
        ASSERT_TRUE(held.WorkerStarted());
        WizardRunner& run = held.run;
        HWND main = run.MainWindow();
        HWND frame = run.Frame();
        EXPECT_EQ(FALSE, ::SendMessageW(main, WM_QUERYENDSESSION, 0, 0));
        EXPECT_EQ(FALSE, ::SendMessageW(frame, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP));
        std::vector<RecordedSessionEndBlocks::Call> calls = blocks.Calls();
        ASSERT_EQ(2u, calls.size());
        for (const auto& call : calls) {
            EXPECT_TRUE(call.create);
            EXPECT_TRUE(call.window == main || call.window == frame);
            EXPECT_EQ(c.reason, call.reason);
        }
        EXPECT_NE(calls[0].window, calls[1].window);

        held.held.Release();
        ASSERT_TRUE(WaitUntil([&] { return run.VisiblePage() == IDD_FINISH_PAGE; }));
        calls = blocks.Calls();
        ASSERT_EQ(4u, calls.size());
        EXPECT_FALSE(calls[2].create);
        EXPECT_FALSE(calls[3].create);
        EXPECT_NE(calls[2].window, calls[3].window);
        // After the removal a session end is Finish, as before.
        EXPECT_NE(FALSE, ::SendMessageW(main, WM_QUERYENDSESSION, 0, 0));
        EXPECT_NE(FALSE, ::SendMessageW(frame, WM_QUERYENDSESSION, 0, 0));
        run.Press(IDC_NEXT);
        ASSERT_TRUE(run.WaitForEnd());
        EXPECT_EQ(EXIT_REMOVED, run.ExitCode());
    }
}

// What the end of a session leaves to the restart, recorded instead of handed to Windows
// when the system would be asked, so that the answer can be checked as it returns. The
// running program (this test) is refused deletion and renaming, as Windows refuses
// deleting a running image; a folder named "Logs" leads elsewhere, as through a link.
class RestartRecorder {
public:
    RestartRecorder() {
        std::lock_guard<std::mutex> hold(lock_);
        scheduled_.clear();
        program_ = FinalPathOfExisting(ProgramFilePath().c_str());
        static const VerifiedPathApi api = {nullptr, FinalPathPastTheLink, RefuseTheProgram, Record};
        SetVerifiedPathApi(&api);
    }
    ~RestartRecorder() { SetVerifiedPathApi(nullptr); }
    std::vector<std::wstring> Scheduled() const {
        std::lock_guard<std::mutex> hold(lock_);
        return scheduled_;
    }
    static const std::wstring& Program() { return program_; }

private:
    static std::wstring FinalPathPastTheLink(HANDLE file) {
        const std::wstring path = FinalPathOf(file);
        const size_t link = path.find(L"\\Logs");
        return link == std::wstring::npos ? path : L"C:\\Elsewhere" + path.substr(link + 5);
    }
    static DWORD RefuseTheProgram(HANDLE file, FILE_INFO_BY_HANDLE_CLASS type, void* info, DWORD size) {
        if ((type == FileDispositionInfo || type == FileRenameInfo) && IsSameComparablePath(FinalPathOf(file), program_))
            return ERROR_ACCESS_DENIED;
        return ::SetFileInformationByHandle(file, type, info, size) ? ERROR_SUCCESS : ::GetLastError();
    }
    static DWORD Record(const wchar_t* path) {
        std::lock_guard<std::mutex> hold(lock_);
        scheduled_.push_back(WithoutLongPathPrefix(path));
        return ERROR_SUCCESS;
    }
    static inline std::mutex lock_;
    static inline std::vector<std::wstring> scheduled_;
    static inline std::wstring program_;
};

// A product whose folders the second stage would remove: its INI files in its folder, an
// emptied folder, a folder below a link, a common folder that keeps a user's file, and
// folders no removal touches; beside it another product's folder.
class WizardSessionEnd : public WizardFlow {
protected:
    WizardSessionEnd() {
        for (const wchar_t* name : {L"Product", L"Product\\bin", L"Product\\Logs", L"Product\\Logs\\Archive", L"Common",
                                    L"Common\\Vendor", L"Common\\Vendor\\Product", L"Product2"})
            ::CreateDirectoryW(folder_.Path(name).c_str(), nullptr);
        folder_.WriteFile(L"Common\\Vendor\\Product\\user.cfg", "the user's");
        folder_.WriteFile(L"Product2\\readme.txt", "another product's");
        listIni_ = folder_.Path(L"Product\\Unflist.ini");
        uiIni_ = folder_.Path(L"Product\\Uninst.ini");
        WriteIniFile(uiIni_, UiIniText(L"Restart now"));
        // The temporary folder and a drive root stand for the folders that are never removed.
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        WriteList(base::Format(
            L"[PATH]\r\nPATH_000=%s\r\nPATH_001=%s\r\nPATH_002=%s\r\nCOMMON_000=%s\r\nCOMMON_001=%s\r\nCOMMON_002=C:\\\r\n",
            folder_.Path(L"Product"), folder_.Path(L"Product\\bin"), folder_.Path(L"Product\\Logs\\Archive"),
            folder_.Path(L"Common\\Vendor\\Product"), temp));
    }
    // The restart deletes each folder before the folders above it, and the program and
    // INI files before the folder that holds them.
    std::vector<std::wstring> ExpectedSchedule() const {
        std::vector<std::wstring> expected = {RestartRecorder::Program()};
        for (const wchar_t* folder : {L"Common\\Vendor\\Product", L"Common\\Vendor", L"Product", L"Common", L""}) {
            const std::wstring path = *folder ? folder_.Path(folder) : folder_.Path();
            expected.push_back(FinalPathOfExisting(path.c_str()));
        }
        return expected;
    }
    RestartRecorder recorder_;
};

std::vector<std::string> Utf8(const std::vector<std::wstring>& paths) {
    std::vector<std::string> converted;
    for (const std::wstring& path : paths) converted.push_back(base::WideToUtf8(path));
    return converted;
}

struct SessionEndCase {
    const char* name;
    bool mainWindowFirst;
    int rebootFlag;
    int page;
};

class WizardSessionEndAfterTheRemoval : public WizardSessionEnd, public testing::WithParamInterface<SessionEndCase> {};

TEST_P(WizardSessionEndAfterTheRemoval, LeavesTheSecondStagesWorkToTheRestartBeforeTheAnswerReturns) {
    const SessionEndCase& c = GetParam();
    WizardBoxes boxes(AnswerYes);
    auto state = State(0, c.rebootFlag);
    WizardRunner run(state->get());
    ASSERT_TRUE(WaitUntil([&] { return run.VisiblePage() == c.page; }));
    ASSERT_FALSE(FolderExistsAt(folder_.Path(L"Product\\bin"))) << "the removal took the emptied folder";
    HWND main = run.MainWindow();
    HWND frame = run.Frame();
    HWND first = c.mainWindowFirst ? main : frame;
    HWND second = c.mainWindowFirst ? frame : main;
    EXPECT_NE(FALSE, ::SendMessageW(first, WM_QUERYENDSESSION, 0, 0));
    EXPECT_NE(FALSE, ::SendMessageW(second, WM_QUERYENDSESSION, 0, 0));
    EXPECT_TRUE(recorder_.Scheduled().empty());

    // Windows may end the process as soon as the answer returns.
    ::SendMessageW(first, WM_ENDSESSION, TRUE, 0);
    const std::vector<std::wstring> expected = ExpectedSchedule();
    EXPECT_EQ(Utf8(expected), Utf8(recorder_.Scheduled()));
    EXPECT_FALSE(FileExistsAt(listIni_));
    EXPECT_FALSE(FileExistsAt(uiIni_));
    EXPECT_TRUE(FileExistsAt(folder_.Path(L"Product2\\readme.txt")));
    EXPECT_TRUE(FileExistsAt(folder_.Path(L"Common\\Vendor\\Product\\user.cfg")));
    EXPECT_GE(log_.Find(L"  " + folder_.Path(L"Product\\Logs\\Archive") + L" (kept)"), 0);

    // Once a run, and the hand-over does not follow.
    ::SendMessageW(second, WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(Utf8(expected), Utf8(recorder_.Scheduled()));
    ASSERT_TRUE(run.WaitForEnd());
    EXPECT_EQ(0, run.SecondStageStarts());
    EXPECT_EQ(EXIT_REMOVED, run.ExitCode());
    EXPECT_EQ(Utf8(expected), Utf8(recorder_.Scheduled()));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WizardSessionEndAfterTheRemoval,
    testing::Values(SessionEndCase{"FrameFirstOnTheFinishPage", false, 0, IDD_FINISH_PAGE},
                    SessionEndCase{"MainWindowFirstOnTheFinishPage", true, 0, IDD_FINISH_PAGE},
                    SessionEndCase{"MainWindowFirstOnTheRestartPage", true, 1, IDD_FINISH_RESTART_PAGE}),
    [](const testing::TestParamInfo<SessionEndCase>& info) { return info.param.name; });

TEST_F(WizardSessionEnd, CancelledSessionEndLeavesTheRestartChoiceToTheUser) {
    WizardBoxes boxes(AnswerYes);
    auto state = State(0, 1);
    WizardRunner run(state->get());
    ASSERT_TRUE(WaitUntil([&] { return run.VisiblePage() == IDD_FINISH_RESTART_PAGE; }));
    HWND frame = run.Frame();
    ::SendMessageW(run.MainWindow(), WM_ENDSESSION, FALSE, 0);
    ::SendMessageW(frame, WM_ENDSESSION, FALSE, 0);
    EXPECT_NE(0, ::GetWindowLongPtrW(frame, GWLP_USERDATA)) << "the pictures stay";
    EXPECT_TRUE(recorder_.Scheduled().empty());
    EXPECT_TRUE(FileExistsAt(listIni_));
    EXPECT_TRUE(FileExistsAt(uiIni_));
    ::SendDlgItemMessageW(run.Page(IDD_FINISH_RESTART_PAGE), IDC_RESTART_LATER, BM_CLICK, 0, 0);
    run.Press(IDC_NEXT);
    ASSERT_TRUE(run.WaitForEnd());
    EXPECT_EQ(1, run.SecondStageStarts());
    EXPECT_EQ(0, run.RebootFlagAtHandOver());
    EXPECT_EQ(EXIT_RESTART_DUE, run.ExitCode());
}

// The banner as painted: the TOP picture where the table puts it, and a broken LEFT
// picture not at all.
class WizardBanner : public WizardFlow {
protected:
    WizardBanner() {
        wchar_t folder[MAX_PATH] = {};
        GetModuleFolder(folder, MAX_PATH);
        top_ = std::wstring(folder) + L"\\unapp_banner_top.bmp";
        left_ = std::wstring(folder) + L"\\unapp_banner_left.bmp";
        BitmapShape top;
        top.width = 586;
        top.height = 58;
        top.bits = 24;
        top.color = RGB(220, 20, 60);
        WriteTextFile(top_, BitmapFile(top));
        BitmapShape left = top;
        left.width = 164;
        left.height = 294;
        std::string broken = BitmapFile(left);
        broken.resize(broken.size() / 2);
        WriteTextFile(left_, broken);
        WriteList(L"[BITMAP]\r\nTOP=unapp_banner_top.bmp\r\nLEFT=unapp_banner_left.bmp\r\n");
    }
    ~WizardBanner() override {
        ::DeleteFileW(top_.c_str());
        ::DeleteFileW(left_.c_str());
    }
    static COLORREF PixelAt(HWND frame, int x, int y) {
        ::UpdateWindow(frame);
        HDC dc = ::GetDC(frame);
        const COLORREF color = ::GetPixel(dc, x, y);
        ::ReleaseDC(frame, dc);
        return color;
    }
    std::wstring top_;
    std::wstring left_;
};

TEST_F(WizardBanner, SoundPictureIsDrawnAndABrokenOneIsNot) {
    HeldWorker held;
    WizardBoxes boxes(AnswerYes);
    auto state = State(0);
    WizardRunner run(state->get());
    ASSERT_TRUE(WaitUntil([&] { return held.Started() && run.VisiblePage() == IDD_PROGRESS_PAGE; }));
    EXPECT_EQ(RGB(220, 20, 60), PixelAt(run.Frame(), 300, 30));
    held.Release();
    ASSERT_TRUE(WaitUntil([&] { return run.VisiblePage() == IDD_FINISH_PAGE; }));
    EXPECT_NE(RGB(220, 20, 60), PixelAt(run.Frame(), 80, 150));
    run.Press(IDC_NEXT);
    ASSERT_TRUE(run.WaitForEnd());
}

}  // namespace
