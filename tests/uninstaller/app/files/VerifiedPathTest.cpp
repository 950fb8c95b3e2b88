// The one way of deleting a path: only where the system really reaches what the path
// names, whatever spelling names it; through a link, nothing at all.
#include "uninstaller/app/files/VerifiedPath.h"

#include "AppTestSupport.h"
#include "PendingDeletes.h"
#include "TestFolder.h"
#include "base/Text.h"
#include "uninstaller/app/files/FinalPath.h"
#include "uninstaller/app/files/FolderRemoval.h"
#include "uninstaller/app/files/ListedFile.h"
#include "uninstaller/app/registry/RegistryRemoval.h"
#include "uninstaller/app/secondstage/SecondStage.h"
#include "uninstaller/app/validation/PathRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The short (8.3) spelling of an existing path.
std::wstring ShortSpelling(const std::wstring& path) {
    wchar_t spelled[MAX_PATH] = {};
    const DWORD length = ::GetShortPathNameW(path.c_str(), spelled, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(spelled) : std::wstring();
}

TEST(VerifiedPath, AnySpellingOfTheSamePathIsVerifiedAndTheKindMustMatch) {
    TestFolder root(L"unapp_verified");
    const std::wstring folder = root.Path(L"A Long Folder Name");
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring file = folder + L"\\A Long File Name.dat";
    WriteTextFile(file, "x");
    const std::wstring shortFolder = ShortSpelling(folder);
    const std::wstring shortFile = ShortSpelling(file);
    ASSERT_NE(folder, shortFolder);
    ASSERT_NE(file, shortFile);
    std::wstring upper = file;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
    std::wstring slashes = file;
    for (wchar_t& c : slashes) c = c == L'\\' ? L'/' : c;

    const struct {
        const wchar_t* what;
        std::wstring path;
    } files[] = {
        {L"as created", file},
        {L"upper case", upper},
        {L"short folder", shortFolder + L"\\A Long File Name.dat"},
        {L"short file", shortFile},
        {L"trailing dot", file + L"."},
        {L"forward slashes", slashes},
    };
    for (const auto& c : files) {
        SCOPED_TRACE(base::WideToUtf8(c.what));
        WriteTextFile(file, "x");
        EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), DeleteVerifiedFile(c.path.c_str()));
        EXPECT_FALSE(FileExistsAt(file));
    }

    WriteTextFile(file, "x");
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), DeleteVerifiedFile(folder.c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_DIRECTORY), DeleteVerifiedFolder(file.c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_DIR_NOT_EMPTY), DeleteVerifiedFolder(folder.c_str()));
    EXPECT_TRUE(FileExistsAt(file));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), DeleteVerifiedFile((folder + L"\\missing.dat").c_str()));
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), DeleteVerifiedFile(file.c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), DeleteVerifiedFolder((shortFolder + L"\\").c_str()));
    EXPECT_FALSE(FolderExistsAt(folder));
}

TEST(VerifiedPath, TheRestartDeletesTheVerifiedLongNameOfAShortSpelling) {
    TestFolder root(L"unapp_verified_restart");
    const std::wstring file = root.Path(L"A Long File Name.exe");
    WriteTextFile(file, "x");
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));

    const DWORD scheduled = ScheduleVerifiedPath(ShortSpelling(file).c_str());
    const bool pending = IsPendingDelete(file);
    ForgetPendingDelete(file);

    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), scheduled);
    EXPECT_TRUE(pending);
    // Windows would not delete it read-only.
    EXPECT_EQ(0u, ::GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_READONLY);
}

// The system reaches every path somewhere else, as it does through a junction, a mount
// point or a symbolic link on the way.
std::wstring ElsewhereFinalPath(HANDLE file) {
    return L"C:\\Elsewhere\\" + std::wstring(FileNamePart(FinalPathOf(file).c_str()));
}

class ThroughALink : public testing::Test {
protected:
    ThroughALink() : root_(L"unapp_through_link"), records_(HKEY_CURRENT_USER, L"UnappThroughLink") {
        const VerifiedPathApi elsewhere = {nullptr, ElsewhereFinalPath, nullptr, nullptr};
        SetVerifiedPathApi(&elsewhere);
    }
    ~ThroughALink() override { SetVerifiedPathApi(nullptr); }

    TestFolder root_;
    TestRegistryKey records_;
    LogCapture log_;
};

TEST_F(ThroughALink, EveryStepThatDeletesKeepsTheTargetAndSchedulesNothing) {
    const struct {
        const char* what;
        bool folder;
        std::function<void(const std::wstring& path)> step;
    } steps[] = {
        {"listed file", false,
         [](const std::wstring& path) {
             DWORD error = 0;
             EXPECT_EQ(ListedFileResult::Failed, DeleteListedFile(path.c_str(), nullptr, &error));
             EXPECT_EQ(PATH_NOT_VERIFIED, error);
         }},
        {"listed folder and its parents", true, [](const std::wstring& path) { RemoveFolderChain(path.c_str()); }},
        {"recorded shortcut", false,
         [this](const std::wstring& path) {
             records_.Create(L"Shortcut", path.c_str());
             DeleteShortcutFromRegistryKey(HKEY_CURRENT_USER, records_.Path(L"Shortcut").c_str());
         }},
        {"first stage's program", false,
         [](const std::wstring& path) {
             EXPECT_EQ(ProgramDeletion::NotVerified, DeleteProgramWhenFree(path.c_str(), 0));
         }},
        {"own file", false, [](const std::wstring& path) { DeleteVerifiedFile(path.c_str()); }},
        {"own file at the restart", false, [](const std::wstring& path) { ScheduleVerifiedPath(path.c_str()); }},
        {"own folder at the restart", true, [](const std::wstring& path) { ScheduleVerifiedPath(path.c_str()); }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        const std::wstring path = root_.Path(s.folder ? L"Logs" : L"run.lnk");
        if (s.folder)
            ::CreateDirectoryW(path.c_str(), nullptr);
        else
            WriteTextFile(path, "another product's");
        s.step(path);
        const bool pending = IsPendingDelete(path);
        ForgetPendingDelete(path);
        EXPECT_TRUE(s.folder ? FolderExistsAt(path) : FileExistsAt(path));
        EXPECT_FALSE(pending);
    }
    EXPECT_TRUE(FolderExistsAt(root_.Path()));
    // The steps that log say where the system went.
    EXPECT_TRUE(log_.Contains(L"    --> Reached through a link: C:\\Elsewhere\\Logs"));
    EXPECT_TRUE(log_.Contains(L"    --> Reached through a link: C:\\Elsewhere\\run.lnk"));
}

}  // namespace
