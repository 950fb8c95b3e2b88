#include "uninstaller/app/startup/StartupChecks.h"

#include "AppTestSupport.h"
#include "TestFolder.h"
#include "base/Format.h"
#include "base/Handle.h"
#include "uninstaller/app/firewall/SetupLibrary.h"
#include "uninstaller/support/system/OsKind.h"
#include "uninstaller/support/system/Paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring BesideTests(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFolder(path, MAX_PATH);
    AppendPath(path, MAX_PATH, name);
    return path;
}

const wchar_t kUiIni[] =
    L"[ERROR]\nTITLE=Caption\nMESSAGE_04=An application runs\nMESSAGE_05=%s is missing\n"
    L"MESSAGE_06=No rights\nMESSAGE_12=Another uninstaller runs\n";

class StartupChecksTest : public ::testing::Test {
protected:
    StartupChecksTest() : folder_(L"unapp_checks"), state_(folder_.Path(L"Unflist.ini"), folder_.Path(L"Uninst.ini"), 0) {
        WriteIniFile(folder_.Path(L"Uninst.ini"), kUiIni);
        state_->osFlags |= OSFLAG_64BIT;
    }
    ~StartupChecksTest() override { SetSetupLibraryFolder(nullptr); }

    // The set-up library of this test: `source` copied in as _Setup64.dll, or none.
    void UseSetupLibrary(const wchar_t* source) {
        const std::wstring library = folder_.Path(L"lib");
        ::CreateDirectoryW(library.c_str(), nullptr);
        if (source) {
            ASSERT_TRUE(::CopyFileW(BesideTests(source).c_str(), (library + L"\\_Setup64.dll").c_str(), FALSE));
        }
        SetSetupLibraryFolder(library.c_str());
    }

    TestFolder folder_;
    TestState state_;
    LogCapture log_;
};

TEST_F(StartupChecksTest, TheSetUpLibraryDecidesTheRights) {
    BoxRecorder boxes;
    UseSetupLibrary(L"_Setup64.dll");
    EXPECT_EQ(1, CheckUserPrivilege(state_.get()));  // Wine runs every program as an administrator
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(StartupChecksTest, ARefusingLibraryShowsMessage06) {
    BoxRecorder boxes;
    UseSetupLibrary(L"unapp_refusing_setup.dll");
    EXPECT_EQ(0, CheckUserPrivilege(state_.get()));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(L"No rights", boxes.Boxes()[0].text);
    EXPECT_EQ(0x50030u, boxes.Boxes()[0].style);
    EXPECT_TRUE(log_.Contains(L"[MessageBox] : MESSAGE_06"));
}

TEST_F(StartupChecksTest, AMissingLibraryShowsMessage05WithItsNameAndIsLogged) {
    BoxRecorder boxes;
    UseSetupLibrary(nullptr);
    EXPECT_EQ(0, CheckUserPrivilege(state_.get()));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(L"_Setup64.dll is missing", boxes.Boxes()[0].text);
    EXPECT_EQ(0x50030u, boxes.Boxes()[0].style);
    EXPECT_GE(log_.Find(L"  " + folder_.Path(L"lib\\_Setup64.dll") + L" not loaded: 0x0000007e"), 0);
    EXPECT_TRUE(log_.Contains(L"[MessageBox] : MESSAGE_05"));
}

TEST_F(StartupChecksTest, ALibraryWithoutTheExportRefusesSilentlyButLogs) {
    BoxRecorder boxes;
    UseSetupLibrary(L"unapp_program_module.dll");
    EXPECT_EQ(0, CheckUserPrivilege(state_.get()));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(log_.Contains(L"  _Setup64.dll has no CheckUserPrivilege."));
}

TEST_F(StartupChecksTest, SilentRunsLogInsteadOfShowing) {
    BoxRecorder boxes;
    state_->runFlags = RUNFLAG_SILENT;
    UseSetupLibrary(nullptr);
    EXPECT_EQ(0, CheckUserPrivilege(state_.get()));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(log_.Contains(L"[MessageBox] : MESSAGE_05"));
}

TEST_F(StartupChecksTest, ARunningApplicationIsFoundByItsMutexInEitherList) {
    const std::wstring running = base::Format(L"UnappRunning_%u", ::GetCurrentProcessId());
    base::UniqueHandle mutex(::CreateMutexW(nullptr, FALSE, (L"Global\\" + running).c_str()));
    ASSERT_TRUE(mutex);
    for (const wchar_t* list : {L"CLASSNAME", L"TITLE"}) {
        WriteIniFile(folder_.Path(L"Unflist.ini"), base::Format(L"[APPLICATION]\n%s_00=UnappIdle;Idle\n%s_01=%s;Window\n",
                                                                list, list, running));
        BoxRecorder boxes;
        EXPECT_EQ(0, CheckRunningApplications(state_.get())) << list;
        ASSERT_EQ(1u, boxes.Boxes().size());
        EXPECT_EQ(L"An application runs", boxes.Boxes()[0].text);
        EXPECT_TRUE(log_.Contains(L"[MessageBox] : MESSAGE_04 " + running));
    }
    mutex.Close();
    BoxRecorder boxes;
    EXPECT_EQ(1, CheckRunningApplications(state_.get()));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(StartupChecksTest, ASecondInstanceWithoutWindowIsToldOfTheFirst) {
    const std::wstring className = base::Format(L"UnappInstance_%u", ::GetCurrentProcessId());
    WriteIniFile(folder_.Path(L"Uninst.ini"), std::wstring(kUiIni) + L"[INFO]\nCLASSNAME=" + className + L"\n");
    BoxRecorder boxes;
    EXPECT_EQ(1, CheckSingleInstance(state_.get()));
    EXPECT_EQ(className, state_->className);
    EXPECT_TRUE(boxes.Boxes().empty());
    // The first call's mutex is held for the life of the process, as the program's is.
    EXPECT_EQ(0, CheckSingleInstance(state_.get()));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(L"Another uninstaller runs", boxes.Boxes()[0].text);
    EXPECT_TRUE(log_.Contains(L"[MessageBox] : MESSAGE_12"));
}

TEST_F(StartupChecksTest, AMarkerThatCannotBeMadeCountsAsAnotherInstance) {
    // Another kind of object under the name: no mutex can be created, and nothing says
    // that no other uninstaller runs.
    const std::wstring className = base::Format(L"UnappTaken_%u", ::GetCurrentProcessId());
    base::UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, (L"Global\\" + className).c_str()));
    ASSERT_TRUE(event);
    WriteIniFile(folder_.Path(L"Uninst.ini"), std::wstring(kUiIni) + L"[INFO]\nCLASSNAME=" + className + L"\n");
    BoxRecorder boxes;
    EXPECT_EQ(0, CheckSingleInstance(state_.get()));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(L"Another uninstaller runs", boxes.Boxes()[0].text);
}

TEST_F(StartupChecksTest, NoClassNameNoRun) {
    EXPECT_EQ(0, CheckSingleInstance(state_.get()));
}

}  // namespace
