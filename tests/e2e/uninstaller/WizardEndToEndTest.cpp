// The uninstaller as a person runs it: Uninst.exe started from the product's folder, its
// confirmation answered, the wizard watched and its buttons pressed from this process, in
// the end-to-end tests' prefix. run-e2e.sh runs WizardRun, a restart of the prefix, then
// WizardAfterRestart; and each SessionEnd case, a restart, then its SessionEndAfterRestart.
#include "AppTestSupport.h"
#include "E2eProduct.h"
#include "RemoteWindows.h"
#include "base/Handle.h"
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

// ---- Windows ends the session with the finish page open ----

// The temporary folder the uninstaller is given, where a hand-over would put its copies.
std::wstring TempOf(const std::wstring& root) { return root + L"\\Temp"; }

// A visible finish page of the frame: the plain one, or the one that offers the restart.
HWND VisibleFinishPage(HWND frame, bool restartPage) {
    for (HWND page = ::GetWindow(frame, GW_CHILD); page != nullptr; page = ::GetWindow(page, GW_HWNDNEXT)) {
        if (::IsWindowVisible(page) && ::GetDlgItem(page, IDC_FINISH_TITLE) != nullptr &&
            (::GetDlgItem(page, IDC_RESTART_NOW) != nullptr) == restartPage)
            return page;
    }
    return nullptr;
}

// Starts the product's uninstaller with its own temporary folder, says yes and waits for
// the finish page; the process handle.
HANDLE RunToTheFinishPage(const std::wstring& product, const std::wstring& root, bool restartPage) {
    ::CreateDirectoryW(TempOf(root).c_str(), nullptr);
    HANDLE process = StartUninstaller(product + L"\\Uninst.exe", L"-dlog",
                                      {{L"TMP", TempOf(root)}, {L"TEMP", TempOf(root)}});
    if (process == nullptr) return nullptr;
    const DWORD id = ::GetProcessId(process);
    EXPECT_EQ(L"Remove UnappE2E Product from this computer?", AnswerMessageBox(id, IDYES));
    HWND frame = nullptr;
    EXPECT_TRUE(WaitUntil([&] {
        frame = FindDialogWith(id, IDC_NEXT);
        return frame != nullptr && VisibleFinishPage(frame, restartPage) != nullptr;
    }));
    return process;
}

BOOL CALLBACK AddTopLevelWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<std::pair<DWORD, std::vector<HWND>>*>(parameter);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == search->first) search->second.push_back(window);
    return TRUE;
}

void EndEveryUninstaller() {
    for (DWORD id : UninstallerProcessIds()) {
        base::UniqueHandle running(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
        if (!running) continue;
        ::TerminateProcess(running.Get(), 1);
        ::WaitForSingleObject(running.Get(), kProcessWaitMs);
    }
}

// As Windows ends a session: every top-level window of the process (hidden ones too) is
// asked whether it may end and must agree, then told that it ends, each answer awaited
// for a bounded time; then the process, and any second stage started meanwhile, ends
// whatever it was doing.
void EndTheSession(HANDLE process) {
    std::pair<DWORD, std::vector<HWND>> search = {::GetProcessId(process), {}};
    ::EnumWindows(AddTopLevelWindow, reinterpret_cast<LPARAM>(&search));
    ASSERT_FALSE(search.second.empty());
    for (HWND window : search.second) {
        DWORD_PTR answer = 0;
        EXPECT_NE(0, ::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer));
        EXPECT_NE(0u, answer);
    }
    for (HWND window : search.second) {
        DWORD_PTR answer = 0;
        ::SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, 0, SMTO_ABORTIFHUNG, 5000, &answer);
    }
    ::TerminateProcess(process, 1);
    ::WaitForSingleObject(process, kProcessWaitMs);
    ::CloseHandle(process);
    EndEveryUninstaller();
}

// What the end of the session left: no hand-over began, and the log says what was left
// to the restart.
void ExpectLeftToTheRestart(const std::wstring& log) {
    const std::vector<std::wstring> lines = ReadLogLines(log);
    EXPECT_EQ(1, CountLines(lines, L"*** Session End Information ***"));
    EXPECT_EQ(0, CountLines(lines, L"*** Temp Information ***"));
    EXPECT_EQ(0, CountLines(lines, L"  Uninstall Start!!"));
}

// Nothing of the uninstaller's own is left in the temporary folder it was given.
void ExpectNoCopiesIn(const std::wstring& temp) {
    std::vector<std::string> left;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((temp + L"\\Uninst-*").c_str(), &found);
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = ::FindNextFileW(search, &found))
        left.push_back(base::WideToUtf8(found.cFileName));
    if (search != INVALID_HANDLE_VALUE) ::FindClose(search);
    EXPECT_EQ(std::vector<std::string>(), left) << base::WideToUtf8(temp);
}

// Each case is the last of its phase: the phase after the restart looks at what it left.
TEST(SessionEnd, OnTheRestartPage) {
    InstallProduct(kWizardUiIni);
    HANDLE process = RunToTheFinishPage(kProduct, kRoot, true);
    ASSERT_NE(nullptr, process);
    EndTheSession(process);
    ExpectLeftToTheRestart(kLog);
}

TEST(SessionEnd, OnTheFinishPage) {
    const std::wstring product = kFailRoot + L"\\Product";
    InstallSmallProduct(L"FILE_001=" + product + L"\\_Setup64.dll\nFILE_002=" + product + L"\\data\\data.dat\n" +
                            L"[PATH]\nPATH_000=" + product + L"\nPATH_001=" + product + L"\\data\n",
                        kWizardUiIni);
    const std::wstring uninstallString = product + L"\\Uninst.exe";
    ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kFailUninstallKey.c_str(), L"UninstallString", REG_SZ,
                      uninstallString.c_str(), static_cast<DWORD>((uninstallString.size() + 1) * sizeof(wchar_t)));
    ::CreateDirectoryW((product + L"\\data").c_str(), nullptr);
    WriteTextFile(product + L"\\data\\data.dat", "product");
    ::CreateDirectoryW((kFailRoot + L"\\Product2").c_str(), nullptr);
    WriteTextFile(kFailRoot + L"\\Product2\\readme.txt", "decoy");
    HANDLE process = RunToTheFinishPage(product, kFailRoot, false);
    ASSERT_NE(nullptr, process);
    EndTheSession(process);
    ExpectLeftToTheRestart(kFailRoot + L"\\uninstall.log");
}

// ---- After the prefix's restart ----

TEST(SessionEndAfterRestart, OnTheRestartPage) {
    EXPECT_FALSE(FolderExistsAt(kProduct));
    EXPECT_FALSE(FileExistsAt(kRoot + L"\\Service\\service.exe"));
    EXPECT_TRUE(RenamedServiceProgram().empty());
    for (const std::wstring& gone : {kCommonData, StartMenuFolder(), DesktopLink()})
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(gone.c_str())) << base::WideToUtf8(gone);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    ExpectNoCopiesIn(TempOf(kRoot));
    ExpectDecoysIntact();
    RemoveEverything();
}

TEST(SessionEndAfterRestart, OnTheFinishPage) {
    EXPECT_FALSE(FolderExistsAt(kFailRoot + L"\\Product"));
    EXPECT_TRUE(FileExistsAt(kFailRoot + L"\\Product2\\readme.txt"));
    EXPECT_TRUE(FileExistsAt(kFailRoot + L"\\uninstall.log"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kFailUninstallKey));
    ExpectNoCopiesIn(TempOf(kFailRoot));
    RemoveEverything();
}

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
