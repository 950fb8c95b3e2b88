#include "uninstaller/app/files/FolderRemoval.h"

#include "AppTestSupport.h"
#include "TestFolder.h"
#include "base/Format.h"
#include "base/Text.h"
#include "uninstaller/app/files/FileRemoval.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>

namespace {

class FolderRemovalTest : public ::testing::Test {
protected:
    FolderRemovalTest() : root_(L"unapp_folders"), state_(root_.Path(L"Unflist.ini"), root_.Path(L"Uninst.ini")) {
        WriteTextFile(root_.Path(L"keep.txt"), "the test folder stays");
    }
    void MakeFolders(std::initializer_list<const wchar_t*> tails) {
        for (const wchar_t* tail : tails) ::CreateDirectoryW(root_.Path(tail).c_str(), nullptr);
    }
    TestFolder root_;
    TestState state_;
    LogCapture log_;
};

TEST_F(FolderRemovalTest, HighestIndexFirstThenCommonFoldersAndEmptiedParentsGoToo) {
    MakeFolders({L"Vendor", L"Vendor\\Product", L"Vendor\\Product\\bin", L"Vendor\\Product\\data", L"Vendor2",
                 L"Common", L"Common\\Product"});
    WriteIniFile(state_->listIniPath, L"[PATH]\nPATH_000=" + root_.Path(L"Vendor\\Product") + L"\nPATH_001=" +
                                          root_.Path(L"Vendor\\Product\\bin") + L"\nPATH_002=" +
                                          root_.Path(L"Vendor\\Product\\data") + L"\nCOMMON_000=" +
                                          root_.Path(L"Common\\Product") + L"\n");
    DeleteFolders(nullptr, state_.get());
    EXPECT_FALSE(FolderExistsAt(root_.Path(L"Vendor")));
    EXPECT_FALSE(FolderExistsAt(root_.Path(L"Common")));
    EXPECT_TRUE(FolderExistsAt(root_.Path(L"Vendor2")));
    EXPECT_TRUE(FolderExistsAt(root_.Path()));
    const int data = log_.Find(L"  " + root_.Path(L"Vendor\\Product\\data"));
    const int bin = log_.Find(L"  " + root_.Path(L"Vendor\\Product\\bin"));
    const int product = log_.Find(L"  " + root_.Path(L"Vendor\\Product"));
    const int common = log_.Find(L"  " + root_.Path(L"Common\\Product"));
    EXPECT_LT(data, bin);
    EXPECT_LT(bin, product);
    EXPECT_LT(product, common);
    EXPECT_TRUE(log_.Contains(L"  " + root_.Path(L"Vendor")));
}

TEST_F(FolderRemovalTest, AParentLeftToTheNextListedFolderGoesEvenWhenThatIsMissing) {
    // Vendor holds the next folder's place, but not the folder: its walk never reaches
    // Vendor, so the walk from Product\bin must go on there.
    MakeFolders({L"Vendor", L"Vendor\\Product", L"Vendor\\Product\\bin", L"Other"});
    WriteIniFile(state_->listIniPath, L"[PATH]\nPATH_000=" + root_.Path(L"Vendor\\Gone\\data") + L"\nPATH_001=" +
                                          root_.Path(L"Vendor\\Product\\bin") + L"\nPATH_002=" +
                                          root_.Path(L"Other") + L"\n");
    DeleteFolders(nullptr, state_.get());
    EXPECT_FALSE(FolderExistsAt(root_.Path(L"Vendor")));
    EXPECT_FALSE(FolderExistsAt(root_.Path(L"Other")));
    EXPECT_TRUE(FolderExistsAt(root_.Path()));
}

TEST_F(FolderRemovalTest, AFolderThatStillHoldsFilesStaysWithItsParents) {
    MakeFolders({L"Vendor", L"Vendor\\Product"});
    WriteTextFile(root_.Path(L"Vendor\\Product\\user.dat"), "data");
    RemoveFolderChain(root_.Path(L"Vendor\\Product").c_str());
    EXPECT_TRUE(FileExistsAt(root_.Path(L"Vendor\\Product\\user.dat")));
    EXPECT_EQ((std::vector<std::wstring>{L"  " + root_.Path(L"Vendor\\Product")}), log_.Lines());
}

TEST_F(FolderRemovalTest, ATrailingBackslashRemovesTheFolderAndEndsTheWalk) {
    MakeFolders({L"Vendor", L"Vendor\\Product"});
    RemoveFolderChain((root_.Path(L"Vendor\\Product") + L"\\").c_str());
    EXPECT_FALSE(FolderExistsAt(root_.Path(L"Vendor\\Product")));
    EXPECT_TRUE(FolderExistsAt(root_.Path(L"Vendor")));
}

// The shell folder as the prefix has it; never created here, so the prefix stays as it was.
std::wstring ShellFolder(int id) {
    wchar_t path[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path);
    return FolderExistsAt(path) ? std::wstring(path) : std::wstring();
}

TEST_F(FolderRemovalTest, TheWalkStopsAtShellFoldersEvenWhenTheyAreEmpty) {
    int checked = 0;
    for (int id : {CSIDL_STARTUP, CSIDL_COMMON_STARTUP, CSIDL_COMMON_APPDATA, CSIDL_PROGRAM_FILES_COMMON}) {
        const std::wstring shell = ShellFolder(id);
        if (shell.empty()) continue;
        ++checked;
        const std::wstring product = base::Format(L"%s\\UnappProduct_%u", shell, ::GetCurrentProcessId());
        ::CreateDirectoryW(product.c_str(), nullptr);
        ::CreateDirectoryW((product + L"\\bin").c_str(), nullptr);
        // Empty now or not, the shell folder is never a product's.
        RemoveFolderChain((product + L"\\bin").c_str());
        EXPECT_FALSE(FolderExistsAt(product)) << base::WideToUtf8(product);
        EXPECT_TRUE(FolderExistsAt(shell)) << base::WideToUtf8(shell);
    }
    EXPECT_GT(checked, 0);
}

TEST_F(FolderRemovalTest, ShellFoldersAndRootsThemselvesAreNeverRemoved) {
    const std::wstring startup = ShellFolder(CSIDL_STARTUP);
    ASSERT_FALSE(startup.empty());
    EXPECT_TRUE(IsProtectedFolder(startup.c_str()));
    EXPECT_TRUE(IsProtectedFolder((startup + L"\\").c_str()));
    EXPECT_TRUE(IsProtectedFolder(L"C:\\"));
    EXPECT_TRUE(IsProtectedFolder(ShellFolder(CSIDL_WINDOWS).c_str()));
    EXPECT_TRUE(IsProtectedFolder((ShellFolder(CSIDL_WINDOWS) + L"\\Temp").c_str()));
    EXPECT_FALSE(IsProtectedFolder(root_.Path().c_str()));
    wchar_t profiles[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, profiles);
    *wcsrchr(profiles, L'\\') = 0;
    // Another user's profile and its shell folders, which cannot be asked for.
    for (const wchar_t* shell : {L"", L"\\Desktop", L"\\AppData\\Roaming", L"\\APPDATA\\Local\\",
                                 L"\\AppData\\Local\\Temp",
                                 L"\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"}) {
        const std::wstring folder = std::wstring(profiles) + L"\\someone" + shell;
        EXPECT_TRUE(IsProtectedFolder(folder.c_str())) << base::WideToUtf8(folder);
    }
    for (const wchar_t* own : {L"\\.product", L"\\AppData\\Roaming\\Vendor",
                               L"\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Vendor"}) {
        const std::wstring folder = std::wstring(profiles) + L"\\someone" + own;
        EXPECT_FALSE(IsProtectedFolder(folder.c_str())) << base::WideToUtf8(folder);
    }

    RemoveFolderChain(startup.c_str());
    EXPECT_TRUE(FolderExistsAt(startup));
    EXPECT_TRUE(log_.Contains(L"  " + startup + L" (kept)"));
}

// The short form of an existing path, or empty when it has none of its own.
std::wstring ShortSpelling(const std::wstring& path) {
    wchar_t spelled[MAX_PATH] = {};
    const DWORD length = ::GetShortPathNameW(path.c_str(), spelled, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || _wcsicmp(spelled, path.c_str()) == 0) return L"";
    return spelled;
}

TEST_F(FolderRemovalTest, AnotherSpellingOfAShellFolderStopsTheWalkToo) {
    // "Start Menu" has no short name of its own spelling: the Startup folder's short form
    // differs from its long one in that component at least.
    const std::wstring startup = ShellFolder(CSIDL_STARTUP);
    ASSERT_FALSE(startup.empty());
    const std::wstring spelled = ShortSpelling(startup);
    ASSERT_FALSE(spelled.empty()) << base::WideToUtf8(startup);
    EXPECT_TRUE(IsProtectedFolder(spelled.c_str())) << base::WideToUtf8(spelled);

    const std::wstring product = base::Format(L"%s\\UnappSpelled_%u", spelled, ::GetCurrentProcessId());
    ::CreateDirectoryW(product.c_str(), nullptr);
    ::CreateDirectoryW((product + L"\\bin").c_str(), nullptr);
    RemoveFolderChain((product + L"\\bin").c_str());
    EXPECT_FALSE(FolderExistsAt(product));
    EXPECT_TRUE(FolderExistsAt(startup));
    EXPECT_FALSE(log_.Contains(L"  " + spelled));
}

}  // namespace
