// The uninstaller as a person runs it: Uninst.exe started from the product's folder, its
// confirmation answered, the wizard watched and its buttons pressed from this process, in
// the end-to-end tests' prefix. run-e2e.sh runs WizardRun, a restart of the prefix, then
// WizardAfterRestart.
#include "AppTestSupport.h"
#include "E2eProduct.h"
#include "RemoteWindows.h"
#include "base/Text.h"
#include "uninstaller/app/Resource.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

const wchar_t kClassName[] = L"UnappE2E Uninstaller";

const wchar_t kWizardUiIni[] =
    L"[INFO]\nUNINSTLOG=Unflist.ini\nCLASSNAME=UnappE2E Uninstaller\n"
    L"[TITLE]\nTITLE=UnappE2E Product\nUNINSTALL=Removing\nFINISH=Finished\n"
    L"[MESSAGE]\nTITLE=UnappE2E Product\nCHECK_00=Remove UnappE2E Product from this computer?\n"
    L"[ERROR]\nTITLE=UnappE2E Product\nMESSAGE_04=UnappE2E Product is running. Close it and try again.\n"
    L"[BUTTON]\nBACK=< Back\nNEXT=Next >\nCANCEL=Cancel\nFINISH=Finish\nREFINISH=Finish\n"
    L"[LABEL]\nUNINSTALL_00=UnappE2E Product is being removed.\nUNINSTALL_01=Please wait.\n"
    L"UNINSTALL_02=Removing files\nUNINSTALL_03=Deleting %s\nFINISH_00=Removal complete\n"
    L"FINISH_01=UnappE2E Product was removed.\nFINISH_02=UnappE2E Product was removed.\n"
    L"FINISH_03=Windows must restart to finish.\nFINISH_04=Restart now\nFINISH_05=Restart later\n";

// Keeps the removal worker in its pre-start step until released.
class HoldingProgram {
public:
    HoldingProgram()
        : started_(::CreateEventW(nullptr, TRUE, FALSE, L"UnappE2EHoldStarted")),
          release_(::CreateEventW(nullptr, TRUE, FALSE, L"UnappE2EHoldRelease")) {
        ::ResetEvent(started_);
        ::ResetEvent(release_);
    }
    ~HoldingProgram() {
        Release();
        ::CloseHandle(started_);
        ::CloseHandle(release_);
    }
    static std::wstring Path() { return kRoot + L"\\Hold\\hold.exe"; }
    bool WaitStarted() const { return ::WaitForSingleObject(started_, kProcessWaitMs) == WAIT_OBJECT_0; }
    void Release() const { ::SetEvent(release_); }

private:
    HANDLE started_;
    HANDLE release_;
};

void InstallHoldingProgram() {
    ::CreateDirectoryW((kRoot + L"\\Hold").c_str(), nullptr);
    ASSERT_TRUE(::CopyFileW(BesideTests(L"unapp_e2e_hold.exe").c_str(), HoldingProgram::Path().c_str(), FALSE));
}

// Posts every way of closing the main window and the frame, then waits until the
// program has handled them.
void TryToClose(HWND main, HWND frame) {
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    ::PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    ::PostMessageW(main, WM_COMMAND, IDCANCEL, 0);
    ::PostMessageW(frame, WM_CLOSE, 0, 0);
    ::PostMessageW(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
    DWORD_PTR ignored = 0;
    for (int i = 0; i < 3; ++i) {
        ::SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
        ::SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    }
}

TEST(WizardRun, DecliningRemovesNothingAndEndsWithThree) {
    InstallProduct(kWizardUiIni);
    HANDLE process = StartUninstaller(kProduct + L"\\Uninst.exe", L"-dlog", {});
    ASSERT_NE(nullptr, process);
    EXPECT_EQ(L"Remove UnappE2E Product from this computer?", AnswerMessageBox(::GetProcessId(process), IDNO));
    EXPECT_EQ(3u, WaitForExitCode(process));
    ExpectProductIntact();
    EXPECT_FALSE(AnyUninstallerRuns());
    const std::vector<std::wstring> log = ReadLogLines(kLog);
    EXPECT_EQ(1, CountLines(log, L"[MessageBox] : CHECK_00"));
    EXPECT_EQ(1, CountLines(log, L"*** return [3] ***"));
    EXPECT_EQ(0, CountLines(log, L"*** PortMonitor Check ***"));
}

TEST(WizardRun, ARunningApplicationIsToldAndNothingIsRemoved) {
    InstallProduct(kWizardUiIni);
    HANDLE running = ::CreateMutexW(nullptr, FALSE, L"Global\\UnappE2EProductWindow");
    HANDLE process = StartUninstaller(kProduct + L"\\Uninst.exe", L"-dlog", {});
    ASSERT_NE(nullptr, process);
    EXPECT_EQ(L"UnappE2E Product is running. Close it and try again.", AnswerMessageBox(::GetProcessId(process), IDOK));
    EXPECT_EQ(4u, WaitForExitCode(process));
    ::CloseHandle(running);
    ExpectProductIntact();
    const std::vector<std::wstring> log = ReadLogLines(kLog);
    EXPECT_EQ(1, CountLines(log, L"[MessageBox] : MESSAGE_04 UnappE2EProductWindow"));
    EXPECT_EQ(1, CountLines(log, L"*** return [4] ***"));
}

TEST(WizardRun, AHostileListIsToldBeforeAnythingIsRemoved) {
    const std::wstring product = InstallSmallProduct(L"FILE_001=C:\\Windows\\*.ini\n", kWizardUiIni);
    HANDLE process = StartUninstaller(product + L"\\Uninst.exe", L"", {});
    ASSERT_NE(nullptr, process);
    const std::wstring text = AnswerMessageBox(::GetProcessId(process), IDOK);
    EXPECT_NE(std::wstring::npos, text.find(L"[FILE] FILE_001=C:\\Windows\\*.ini")) << base::WideToUtf8(text);
    EXPECT_EQ(4u, WaitForExitCode(process));
    EXPECT_TRUE(FileExistsAt(product + L"\\file.txt"));
    EXPECT_TRUE(FileExistsAt(product + L"\\Unflist.ini"));
}

// Last of its phase: every installation starts by removing what the one before left,
// and the phase after the restart looks at what this one left.
TEST(WizardRun, RemovesTheProductWithConfirmationProgressAndFinish) {
    InstallProduct(kWizardUiIni, L"[INSTALL]\nPRESTART_00=" + HoldingProgram::Path() + L"\n");
    InstallHoldingProgram();
    HoldingProgram hold;
    HANDLE process = StartUninstaller(kProduct + L"\\Uninst.exe", L"-dlog", {{L"SETUP64_CALL_LOG", kCallLog}});
    ASSERT_NE(nullptr, process);
    const DWORD id = ::GetProcessId(process);

    EXPECT_EQ(L"Remove UnappE2E Product from this computer?", AnswerMessageBox(id, IDYES));
    ASSERT_TRUE(hold.WaitStarted());
    HWND main = ::FindWindowW(kClassName, nullptr);
    HWND frame = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (frame = FindDialogWith(id, IDC_NEXT)) != nullptr; }));
    ASSERT_NE(nullptr, main);
    EXPECT_EQ(L"UnappE2E Product", TextOf(frame));
    HWND progress = FindPage(frame, IDC_PROGRESS_BAR);
    ASSERT_NE(nullptr, progress);
    EXPECT_EQ(L"UnappE2E Product is being removed.", ControlText(progress, IDC_PROGRESS_TEXT_00));
    EXPECT_EQ(L"Please wait.", ControlText(progress, IDC_PROGRESS_TEXT_01));
    for (int button : {IDC_BACK, IDC_NEXT, IDCANCEL}) EXPECT_FALSE(IsControlEnabled(frame, button)) << button;

    // The removal is under way: no way of closing ends it.
    TryToClose(main, frame);
    EXPECT_TRUE(::IsWindow(main));
    EXPECT_TRUE(::IsWindow(frame));
    EXPECT_EQ(WAIT_TIMEOUT, ::WaitForSingleObject(process, 0));
    hold.Release();

    // The service's program is in use, so a restart is due and the page offers it.
    HWND finish = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        finish = FindPage(frame, IDC_RESTART_NOW);
        return finish != nullptr && ::IsWindowVisible(finish);
    }));
    EXPECT_EQ(L"Removal complete", ControlText(finish, IDC_FINISH_TITLE));
    EXPECT_EQ(L"Windows must restart to finish.", ControlText(finish, IDC_FINISH_RESTART_TEXT));
    EXPECT_EQ(L"Restart later", ControlText(finish, IDC_RESTART_LATER));
    EXPECT_TRUE(IsButtonChecked(finish, IDC_RESTART_NOW));
    EXPECT_EQ(L"Finish", ControlText(frame, IDC_NEXT));
    EXPECT_FALSE(IsControlEnabled(frame, IDCANCEL));
    Click(finish, IDC_RESTART_LATER);
    ASSERT_TRUE(WaitUntil([&] { return IsButtonChecked(finish, IDC_RESTART_LATER); }));
    Click(frame, IDC_NEXT);

    // Restarting later leaves the restart to the user, and the exit code says one is due.
    EXPECT_EQ(2u, WaitForExitCode(process));
    ASSERT_TRUE(WaitForSecondStage());
    ExpectProductRemoved();
    ExpectDecoysIntact();

    const std::vector<std::wstring> log = ReadLogLines(kLog);
    ExpectEachLoggedOnce(
        log, {L"*** PortMonitor Check ***", L"*** PreStart Check ***", L"  Application Waiting...",
              L"*** Component Information ***", L"*** Firewall Information ***", L"*** Delete Files Information ***",
              L"  Uninstall : 1", L"  Finish    : 1", L"  Refresh   : 0", L"*** Finish ***", L"  Reboot [OFF]",
              L"*** Temp Information ***", L"  Uninstall Start!!", L"  Finish !!", L"*** return [2] ***",
              L"*** return [1] ***", L"  Application(Execute) : " + HoldingProgram::Path()});
    EXPECT_EQ(0, CountLines(log, L"  Reboot [ON]"));
    EXPECT_EQ(0, CountLines(log, L"    Reboot"));
    EXPECT_EQ(0, CountLines(log, L"[MessageBox] : CHECK_00"));
}

// ---- After the prefix's restart ----

TEST(WizardAfterRestart, NothingOfTheProductOrTheUninstallerIsLeft) {
    const std::wstring secondStage = SecondStageProgram();
    ASSERT_FALSE(secondStage.empty());
    EXPECT_FALSE(FileExistsAt(kRoot + L"\\Service\\service.exe"));
    EXPECT_TRUE(RenamedServiceProgram().empty());
    EXPECT_FALSE(FileExistsAt(secondStage));
    EXPECT_FALSE(FolderExistsAt(secondStage.substr(0, secondStage.rfind(L'\\'))));
    ExpectDecoysIntact();
    RemoveEverything();
}

}  // namespace
