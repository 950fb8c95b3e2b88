#include "uninstaller/app/secondstage/SecondStage.h"

#include "AppTestSupport.h"
#include "PendingDeletes.h"
#include "RecordedCreations.h"
#include "TestFileType.h"
#include "TestFolder.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/app/validation/PathRules.h"
#include "uninstaller/support/log/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct CommandCase {
    int rebootFlag;
    uint16_t runFlags;
    uint16_t logFlags;
    const wchar_t* commandLine;
};

class SecondStageCommandLineTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(SecondStageCommandLineTest, CarriesTheFirstStagesSwitches) {
    const CommandCase& c = GetParam();
    ResetLog();
    LogFlags = c.logFlags;
    UninstallState state = {};
    state.rebootFlag = c.rebootFlag;
    state.runFlags = c.runFlags;
    wchar_t commandLine[MAX_PATH] = {};
    BuildSecondStageCommandLine(&state, commandLine, MAX_PATH);
    ResetLog();
    EXPECT_STREQ(c.commandLine, commandLine);
}

constexpr uint16_t S = RUNFLAG_SILENT;
constexpr uint16_t T = RUNFLAG_NO_RESTART;

INSTANTIATE_TEST_SUITE_P(Switches, SecondStageCommandLineTest,
                         ::testing::Values(CommandCase{0, 0, 0, L"-u"}, CommandCase{1, S, 0, L"-u -r -s"},
                                           CommandCase{1, S | T, 0, L"-u -r -s -t"},
                                           CommandCase{0, T, LOGFLAG_FILE, L"-u -t -dlog"},
                                           CommandCase{0, 0, LOGFLAG_FILE | LOGFLAG_DEBUGGER, L"-u -dlogout"}));

// The hand-over that cannot start keeps everything beside the program, so the removal
// can be run again, and leaves nothing behind in the temporary folder.
class FailedHandOverTest : public ::testing::Test {
protected:
    FailedHandOverTest() : folder_(L"unapp_handover"), state_(folder_.Path(L"Unflist.ini"), folder_.Path(L"Uninst.ini")) {
        WriteIniFile(state_->listIniPath, L"[UNINSTALL]\nREGISTKEY=Product\n");
        WriteIniFile(state_->uiIniPath, L"[INFO]\nCLASSNAME=Product\n");
        ::GetEnvironmentVariableW(L"TMP", tmp_, MAX_PATH);
    }
    ~FailedHandOverTest() override { ::SetEnvironmentVariableW(L"TMP", tmp_[0] ? tmp_ : nullptr); }

    TestFolder folder_;
    TestState state_;
    LogCapture log_;
    wchar_t tmp_[MAX_PATH] = {};
};

TEST_F(FailedHandOverTest, ATemporaryFolderThatCannotHoldTheCopyKeepsTheIniFiles) {
    WriteTextFile(folder_.Path(L"NotAFolder"), "x");
    ::SetEnvironmentVariableW(L"TMP", folder_.Path(L"NotAFolder").c_str());
    EXPECT_FALSE(RelaunchFromTemp(nullptr, state_.get()));
    EXPECT_TRUE(FileExistsAt(state_->listIniPath));
    EXPECT_TRUE(FileExistsAt(state_->uiIniPath));
    EXPECT_GE(log_.Find(L"  No folder of our own in " + folder_.Path(L"NotAFolder"), true), 0);
}

TEST_F(FailedHandOverTest, ACopyThatCannotBeMadeIsUndoneAndKeepsTheIniFiles) {
    ::CreateDirectoryW(folder_.Path(L"temp").c_str(), nullptr);
    ::SetEnvironmentVariableW(L"TMP", folder_.Path(L"temp").c_str());
    // A UiIni that cannot be read stands for any copy that fails.
    ::DeleteFileW(state_->uiIniPath);
    EXPECT_FALSE(RelaunchFromTemp(nullptr, state_.get()));
    EXPECT_TRUE(FileExistsAt(state_->listIniPath));
    EXPECT_TRUE(log_.Find(L"  Copy failed: ", true) >= 0);
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(folder_.Path(L"temp\\*").c_str(), &found);
    int entries = 0;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0) ++entries;
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    EXPECT_EQ(0, entries);
}

TEST_F(FailedHandOverTest, AListIniThatCannotRecordTheProgramHandsNothingOver) {
    // A ListIni that came with a value of its own and cannot be written now (another
    // program reads it and lets nobody write): the second stage would delete the file it names.
    WriteTextFile(folder_.Path(L"Decoy.exe"), "not the uninstaller");
    WriteIniFile(state_->listIniPath, L"[UNINSTALL]\nREGISTKEY=Product\nEXECFILE=" + folder_.Path(L"Decoy.exe") + L"\n");
    base::UniqueHandle reader(::CreateFileW(state_->listIniPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            0, nullptr));
    ASSERT_TRUE(reader);
    // Without a UiIni the hand-over could not copy it either, so that nothing would start
    // even should the check be missing.
    ::DeleteFileW(state_->uiIniPath);
    ::CreateDirectoryW(folder_.Path(L"temp").c_str(), nullptr);
    ::SetEnvironmentVariableW(L"TMP", folder_.Path(L"temp").c_str());

    const bool handedOver = RelaunchFromTemp(nullptr, state_.get());
    reader.Close();

    EXPECT_FALSE(handedOver);
    EXPECT_GE(log_.Find(L"  EXECFILE not recorded: " + std::wstring(state_->listIniPath)), 0);
    EXPECT_EQ(-1, log_.Find(L"  Copy failed: ", true));
    EXPECT_TRUE(FileExistsAt(state_->listIniPath));
    EXPECT_TRUE(FileExistsAt(folder_.Path(L"Decoy.exe")));
}

TEST_F(FailedHandOverTest, TheCopyStartsItselfWhateverTheUsersClassesSay) {
    // The user's unelevated programs may write the user's classes; the shell would run
    // the "exefile" command there, with our rights, in place of the copy.
    const TestFileType userExe(HKEY_CURRENT_USER, L".exe", L"exefile", L"\"" + folder_.Path(L"decoy.exe") + L"\" \"%1\"");
    ::CreateDirectoryW(folder_.Path(L"temp").c_str(), nullptr);
    ::SetEnvironmentVariableW(L"TMP", folder_.Path(L"temp").c_str());
    bool handedOver = true;
    std::vector<RecordedCreations::Creation> starts;
    {
        // Refused, so that this test program is not run again as a second stage.
        const RecordedCreations creations(ERROR_ACCESS_DENIED);
        handedOver = RelaunchFromTemp(nullptr, state_.get());
        starts = creations.Creations();
    }

    EXPECT_FALSE(handedOver);
    ASSERT_EQ(1u, starts.size());
    const std::wstring copy = starts[0].application;
    const std::wstring folder = copy.substr(0, copy.rfind(L'\\'));
    EXPECT_EQ(0u, folder.rfind(folder_.Path(L"temp\\Uninst-"), 0)) << base::WideToUtf8(copy);
    EXPECT_EQ(0, _wcsicmp(FileNamePart(copy.c_str()), FileNamePart(ProgramFilePath().c_str())));
    EXPECT_EQ(base::WideToUtf8(L"\"" + copy + L"\" -u -s -dlog"), base::WideToUtf8(starts[0].commandLine));
    EXPECT_EQ(base::WideToUtf8(folder), base::WideToUtf8(starts[0].folder));
    EXPECT_EQ(SW_SHOWNA, starts[0].show);
    // A copy that does not start keeps the INI files beside the program.
    EXPECT_TRUE(FileExistsAt(state_->listIniPath));
    EXPECT_GE(log_.Find(L"  Not started: " + copy + L" -u -s -dlog, 0x00000005"), 0);
}

struct FolderSecurity {
    bool given = false;
    bool protectedDacl = false;
    std::vector<std::pair<BYTE, bool>> aces;  // type, and whether its SID is the system's or the administrators'
};
FolderSecurity g_folderSecurity;

// Records the security the folder is made with, then makes it as Windows would.
BOOL WINAPI RecordingCreateFolder(const wchar_t* path, SECURITY_ATTRIBUTES* attributes) {
    g_folderSecurity = {};
    if (attributes != nullptr && attributes->lpSecurityDescriptor != nullptr) {
        g_folderSecurity.given = true;
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        ::GetSecurityDescriptorControl(attributes->lpSecurityDescriptor, &control, &revision);
        g_folderSecurity.protectedDacl = (control & SE_DACL_PROTECTED) != 0;
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        PACL dacl = nullptr;
        ::GetSecurityDescriptorDacl(attributes->lpSecurityDescriptor, &present, &dacl, &defaulted);
        for (DWORD i = 0; present && dacl != nullptr && i < dacl->AceCount; ++i) {
            void* ace = nullptr;
            if (!::GetAce(dacl, i, &ace)) continue;
            PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
            g_folderSecurity.aces.emplace_back(
                static_cast<ACE_HEADER*>(ace)->AceType,
                ::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid));
        }
    }
    return ::CreateDirectoryW(path, attributes);
}

TEST(SecondStageFolder, OnlyAdministratorsAndTheSystemMayChangeIt) {
    // The user's own programs run without our rights and may write to the temporary folder.
    TestFolder parent(L"unapp_second_folder");
    wchar_t folder[MAX_PATH] = {};
    SetCreateFolderCall(RecordingCreateFolder);
    const bool created = CreateSecondStageFolder(parent.Path().c_str(), folder, MAX_PATH);
    SetCreateFolderCall(nullptr);
    ASSERT_TRUE(created);
    EXPECT_EQ(0u, std::wstring(folder).rfind(parent.Path() + L"\\Uninst-", 0));
    EXPECT_TRUE(g_folderSecurity.given);
    EXPECT_TRUE(g_folderSecurity.protectedDacl);
    EXPECT_FALSE(g_folderSecurity.aces.empty());
    for (const auto& [type, known] : g_folderSecurity.aces) {
        EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, type);
        EXPECT_TRUE(known);
    }
    ::RemoveDirectoryW(folder);
}

// The first stage's program file, held by its ending process for a while or for good.
class ProgramDeletionTest : public ::testing::Test {
protected:
    ProgramDeletionTest() : folder_(L"unapp_program_deletion"), program_(folder_.Path(L"Uninst.exe")) {
        WriteTextFile(program_, "the first stage's program");
    }
    // Open without any sharing, as a running image is to a delete.
    base::UniqueHandle Hold() const {
        return base::UniqueHandle(::CreateFileW(program_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    }
    TestFolder folder_;
    std::wstring program_;
};

TEST_F(ProgramDeletionTest, AFileInUseGoesOnceItIsLetGo) {
    base::UniqueHandle held = Hold();
    ASSERT_TRUE(held);
    std::thread release([&held] {
        ::Sleep(300);
        held.Close();
    });
    const ProgramDeletion deletion = DeleteProgramWhenFree(program_.c_str(), 30000);
    release.join();
    EXPECT_EQ(ProgramDeletion::Deleted, deletion);
    EXPECT_FALSE(FileExistsAt(program_));
}

TEST_F(ProgramDeletionTest, AFileHeldBeyondTheBoundIsLeftToTheNextStart) {
    const base::UniqueHandle held = Hold();
    ASSERT_TRUE(held);
    const ProgramDeletion deletion = DeleteProgramWhenFree(program_.c_str(), 200);
    const bool pending = IsPendingDelete(program_);
    ForgetPendingDelete(program_);
    EXPECT_EQ(ProgramDeletion::AtRestart, deletion);
    EXPECT_TRUE(pending);
}

TEST_F(ProgramDeletionTest, AReadOnlyFileGoesLikeAnyOther) {
    ASSERT_TRUE(::SetFileAttributesW(program_.c_str(), FILE_ATTRIBUTE_READONLY));
    const ProgramDeletion deletion = DeleteProgramWhenFree(program_.c_str(), 200);
    ForgetPendingDelete(program_);
    ::SetFileAttributesW(program_.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ProgramDeletion::Deleted, deletion);
    EXPECT_FALSE(FileExistsAt(program_));
}

// The second stage's own folder, with the temporary folder spelt in short (8.3) names as
// %TEMP% often is, or spelt long while the program's path comes short.
TEST(SecondStageFolder, ShortAndLongSpellingsNameTheSameFolder) {
    TestFolder folder(L"unapp_short_names");
    const std::wstring temp = folder.Path(L"Temporary Files Of A User");
    const std::wstring own = temp + L"\\Uninst-0000abcd-00001234";
    ASSERT_TRUE(::CreateDirectoryW(temp.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(own.c_str(), nullptr));
    wchar_t shortTemp[MAX_PATH] = {};
    wchar_t shortOwn[MAX_PATH] = {};
    ASSERT_GT(::GetShortPathNameW(temp.c_str(), shortTemp, MAX_PATH), 0u);
    ASSERT_GT(::GetShortPathNameW(own.c_str(), shortOwn, MAX_PATH), 0u);
    ASSERT_NE(temp, shortTemp);
    ASSERT_NE(own, shortOwn);
    wchar_t saved[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"TMP", saved, MAX_PATH);

    const struct {
        const wchar_t* tmp;
        const wchar_t* folder;
        bool accepted;
    } cases[] = {
        {shortTemp, own.c_str(), true},
        {temp.c_str(), shortOwn, true},
        {shortTemp, shortOwn, true},
        {temp.c_str(), temp.c_str(), false},
        {folder.Path().c_str(), own.c_str(), false},
    };
    for (const auto& c : cases) {
        ::SetEnvironmentVariableW(L"TMP", c.tmp);
        EXPECT_EQ(c.accepted, IsSecondStageFolder(c.folder))
            << base::WideToUtf8(c.tmp) << " " << base::WideToUtf8(c.folder);
    }
    ::SetEnvironmentVariableW(L"TMP", saved[0] ? saved : nullptr);
}

TEST(SecondStage, AProgramThatIsNoCopyOfTheFirstStageDeletesNothing) {
    // The test program runs from the build folder, not from a folder the first stage made.
    TestFolder folder(L"unapp_not_a_copy");
    TestState state(folder.Path(L"Unflist.ini"), folder.Path(L"Uninst.ini"));
    ::CreateDirectoryW(folder.Path(L"Product").c_str(), nullptr);
    WriteTextFile(folder.Path(L"Uninst.exe"), "the first stage's program");
    WriteIniFile(state->listIniPath, L"[UNINSTALL]\nEXECFILE=" + folder.Path(L"Uninst.exe") + L"\n[PATH]\nPATH_000=" +
                                         folder.Path(L"Product") + L"\n");
    WriteIniFile(state->uiIniPath, L"[INFO]\nCLASSNAME=UnappNotACopy\n");
    LogCapture log;
    EXPECT_EQ(-1, RunSecondStage(state.get()));
    EXPECT_TRUE(FileExistsAt(folder.Path(L"Uninst.exe")));
    EXPECT_TRUE(FolderExistsAt(folder.Path(L"Product")));
    EXPECT_TRUE(FileExistsAt(state->listIniPath));
    EXPECT_TRUE(FileExistsAt(state->uiIniPath));
    EXPECT_GE(log.Find(L"  Not a copy of the first stage: ", true), 0);
}

}  // namespace
