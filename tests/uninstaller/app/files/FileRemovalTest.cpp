#include "uninstaller/app/files/FileRemoval.h"

#include "AppTestSupport.h"
#include "PendingDeletes.h"
#include "TestFolder.h"
#include "base/Format.h"
#include "base/Handle.h"
#include "base/Text.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

namespace {

class FileRemovalTest : public ::testing::Test {
protected:
    FileRemovalTest()
        : root_(L"unapp_files"), state_(root_.Path(L"ini\\Unflist.ini"), root_.Path(L"ini\\Uninst.ini"), 0) {
        for (const wchar_t* folder : {L"ini", L"Product", L"Product2"}) ::CreateDirectoryW(root_.Path(folder).c_str(), nullptr);
        WriteIniFile(state_->uiIniPath, L"[ERROR]\nTITLE=Caption\n[LABEL]\nUNINSTALL_03=Removing %s\n");
    }

    std::wstring P(const wchar_t* tail) const { return root_.Path(std::wstring(L"Product\\") + tail); }
    void WriteList(const std::wstring& lists) { WriteIniFile(state_->listIniPath, lists); }
    void WriteFiles(std::initializer_list<std::wstring> paths) {
        for (const std::wstring& path : paths) WriteTextFile(path, "x");
    }

    TestFolder root_;
    TestState state_;
    LogCapture log_;
};

std::wstring ProgramFile() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

TEST_F(FileRemovalTest, DeletesExactlyTheListedFilesButNeverTheProgramsOwn) {
    WriteFiles({P(L"a.dll"), P(L"a.dll.bak"), P(L"a.dl"), P(L"b.dll"), root_.Path(L"Product2\\a.dll")});
    WriteFiles({P(L"readonly.dat")});
    ::SetFileAttributesW(P(L"readonly.dat").c_str(), FILE_ATTRIBUTE_READONLY);
    std::wstring program = ProgramFile();
    for (wchar_t& c : program) c = static_cast<wchar_t>(towupper(c));
    WriteList(L"[FILE]\nFILE_000=" + P(L"a.dll") + L"\nFILE_001=" + P(L"gone.dll") + L"\nFILE_002=" + P(L"b.dll") +
              L"\nFILE_003=" + program + L"\nFILE_004=" + state_->listIniPath + L"\nFILE_005=" +
              state_->uiIniPath + L".\nFILE_006=" + P(L"readonly.dat") + L"\n");
    BoxRecorder boxes;

    ASSERT_EQ(1, DeleteFiles(nullptr, state_.get()));

    EXPECT_FALSE(FileExistsAt(P(L"a.dll")));
    EXPECT_FALSE(FileExistsAt(P(L"b.dll")));
    EXPECT_FALSE(FileExistsAt(P(L"readonly.dat")));
    for (const std::wstring& decoy : {P(L"a.dll.bak"), P(L"a.dl"), root_.Path(L"Product2\\a.dll")})
        EXPECT_TRUE(FileExistsAt(decoy)) << base::WideToUtf8(decoy);
    EXPECT_TRUE(FileExistsAt(ProgramFile()));
    EXPECT_TRUE(FileExistsAt(state_->listIniPath));
    EXPECT_TRUE(FileExistsAt(state_->uiIniPath));
    // A file that is gone already is logged, not shown.
    EXPECT_TRUE(boxes.Boxes().empty());
    const int gone = log_.Find(L"  Delete: " + P(L"gone.dll"));
    ASSERT_GE(gone, 0);
    EXPECT_EQ(L"    --> Error: 0x00000002", log_.Lines()[gone + 1]);
    EXPECT_EQ(-1, log_.Find(L"  Delete: " + program));
    EXPECT_EQ(0, state_->rebootFlag);
}

TEST_F(FileRemovalTest, AFileInUseIsLeftToTheNextStartAndMakesARestartDue) {
    WriteFiles({P(L"locked.dll")});
    WriteList(L"[FILE]\nFILE_000=" + P(L"locked.dll") + L"\n");
    BoxRecorder boxes;
    {
        base::UniqueHandle inUse(
            ::CreateFileW(P(L"locked.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(inUse);
        DeleteFiles(nullptr, state_.get());
    }
    const bool pending = IsPendingDelete(P(L"locked.dll"));
    ForgetPendingDelete(P(L"locked.dll"));
    EXPECT_TRUE(pending);
    EXPECT_FALSE(IsPendingDelete(P(L"locked.dll")));
    EXPECT_EQ(1, state_->rebootFlag);
    EXPECT_TRUE(boxes.Boxes().empty());
    const int line = log_.Find(L"  Delete: " + P(L"locked.dll"));
    ASSERT_GE(line, 0);
    EXPECT_EQ(L"    --> Error: 0x00000020", log_.Lines()[line + 1]);
    EXPECT_EQ(L"    --> Delete at restart.", log_.Lines()[line + 2]);
}

TEST_F(FileRemovalTest, OtherFailuresAreShownUnlessSilent) {
    ::CreateDirectoryW(P(L"folder.dll").c_str(), nullptr);
    WriteList(L"[FILE]\nFILE_000=" + P(L"folder.dll") + L"\n[SHORTCUT]\nSHORTCUT_000=" + P(L"folder.dll") + L"\n");
    {
        BoxRecorder boxes;
        DeleteFiles(nullptr, state_.get());
        DeleteShortcuts(nullptr, state_.get());
        EXPECT_EQ(2u, boxes.Boxes().size());
    }
    EXPECT_TRUE(FolderExistsAt(P(L"folder.dll")));
    EXPECT_FALSE(IsPendingDelete(P(L"folder.dll")));
    EXPECT_TRUE(log_.Contains(L"    --> Error: 0x00000005"));
    EXPECT_TRUE(log_.Contains(L"    --> Error : 0x00000005"));

    BoxRecorder boxes;
    state_->runFlags = RUNFLAG_SILENT;
    DeleteFiles(nullptr, state_.get());
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(log_.Contains(L"[MessageBox] : 0x00000005"));
}

TEST_F(FileRemovalTest, ShortcutsThatAreGoneLeaveAnErrorLineAndNoBox) {
    WriteFiles({P(L"Product.lnk"), P(L"Product.lnk.old")});
    WriteList(L"[SHORTCUT]\nSHORTCUT_000=" + P(L"Product.lnk") + L"\nSHORTCUT_001=" + P(L"Help.lnk") + L"\n");
    BoxRecorder boxes;
    DeleteShortcuts(nullptr, state_.get());
    EXPECT_FALSE(FileExistsAt(P(L"Product.lnk")));
    EXPECT_TRUE(FileExistsAt(P(L"Product.lnk.old")));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(log_.Contains(L"*** Delete Shortcut Information ***"));
    const int help = log_.Find(L"  Delete: " + P(L"Help.lnk"));
    ASSERT_GE(help, 0);
    EXPECT_EQ(L"    --> Error : 0x00000002", log_.Lines()[help + 1]);
}

class SharedFilesTest : public FileRemovalTest {
protected:
    SharedFilesTest()
        : company_(base::Format(L"UnappVendor_%u", ::GetCurrentProcessId())), companyKey_(L"Software\\" + company_) {
        CreateKey(HKEY_LOCAL_MACHINE, companyKey_ + L"\\Product");
        WriteFiles({P(L"shared1.dll"), P(L"shared2.dll")});
        WriteList(L"[SHARED]\nSHAREDKEY=" + company_ + L";Product\nFILE_000=" + P(L"shared1.dll") + L"\nFILE_001=" +
                  P(L"shared2.dll") + L"\nFILE_002=" + P(L"gone.dll") + L"\n");
    }
    ~SharedFilesTest() override {
        DeleteTree(HKEY_LOCAL_MACHINE, companyKey_, KEY_WOW64_64KEY);
        DeleteTree(HKEY_LOCAL_MACHINE, companyKey_, KEY_WOW64_32KEY);
    }
    std::wstring company_;
    std::wstring companyKey_;
};

TEST_F(SharedFilesTest, TheLastProductOfTheCompanyTakesTheSharedFiles) {
    DeleteFiles(nullptr, state_.get());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, companyKey_));
    EXPECT_FALSE(FileExistsAt(P(L"shared1.dll")));
    EXPECT_FALSE(FileExistsAt(P(L"shared2.dll")));
    const int product = log_.Find(L"  HKEY_LOCAL_MACHINE\\" + companyKey_ + L"\\Product");
    const int company = log_.Find(L"  Delete: HKEY_LOCAL_MACHINE\\" + companyKey_);
    const int file = log_.Find(L"  Delete: " + P(L"shared1.dll"));
    EXPECT_GE(product, 0);
    EXPECT_GT(company, product);
    EXPECT_GT(file, company);
    // A shared file that is gone already leaves no error line.
    const std::vector<std::wstring> lines = log_.Lines();
    EXPECT_EQ(L"  Delete: " + P(L"gone.dll"), lines.back());
}

TEST_F(SharedFilesTest, AnotherProductOfTheCompanyKeepsThemInEitherView) {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        CreateKey(HKEY_LOCAL_MACHINE, companyKey_ + L"\\Product", KEY_WOW64_64KEY);
        CreateKey(HKEY_LOCAL_MACHINE, companyKey_ + L"\\Other", view);
        DeleteFiles(nullptr, state_.get());
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, companyKey_ + L"\\Product"));
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, companyKey_ + L"\\Other", view));
        EXPECT_TRUE(FileExistsAt(P(L"shared1.dll")));
        EXPECT_TRUE(FileExistsAt(P(L"shared2.dll")));
        DeleteTree(HKEY_LOCAL_MACHINE, companyKey_ + L"\\Other", view);
    }
}

TEST_F(SharedFilesTest, AProductKeyThatStaysIsLoggedWithItsErrorAndKeepsThem) {
    CreateKey(HKEY_LOCAL_MACHINE, companyKey_ + L"\\Product\\Settings");
    DeleteFiles(nullptr, state_.get());
    EXPECT_TRUE(log_.Contains(L"  HKEY_LOCAL_MACHINE\\" + companyKey_ + L"\\Product, Error(0x00000005)"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, companyKey_));
    EXPECT_TRUE(FileExistsAt(P(L"shared1.dll")));
}

TEST_F(SharedFilesTest, AKeyValueWithoutProductKeepsEverything) {
    WriteList(L"[SHARED]\nSHAREDKEY=" + company_ + L"\nFILE_000=" + P(L"shared1.dll") + L"\n");
    DeleteFiles(nullptr, state_.get());
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, companyKey_ + L"\\Product"));
    EXPECT_TRUE(FileExistsAt(P(L"shared1.dll")));
}

TEST_F(FileRemovalTest, ASharedKeyOnTheSystemsKeysRemovesNothingWhenUsed) {
    // Refused before the run; a list changed since then is checked again where it is used.
    const wchar_t* shared = L"Software\\RegisteredApplications";
    const bool existed = KeyExists(HKEY_LOCAL_MACHINE, shared);
    CreateKey(HKEY_LOCAL_MACHINE, shared);
    WriteFiles({P(L"shared1.dll")});
    WriteList(L"[SHARED]\nSHAREDKEY=RegisteredApplications;UnappX\nFILE_000=" + P(L"shared1.dll") + L"\n");

    DeleteFiles(nullptr, state_.get());

    const bool kept = KeyExists(HKEY_LOCAL_MACHINE, shared);
    if (!existed) DeleteTree(HKEY_LOCAL_MACHINE, shared);
    EXPECT_TRUE(kept);
    EXPECT_TRUE(FileExistsAt(P(L"shared1.dll")));
    EXPECT_TRUE(log_.Contains(L"  Kept (a company key that is not a vendor's): RegisteredApplications;UnappX"));
}

class UninstallEntryTest : public FileRemovalTest {
protected:
    UninstallEntryTest()
        : product_(base::Format(L"UnappEntry_%u", ::GetCurrentProcessId())),
          key_(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product_) {
        WriteList(L"[UNINSTALL]\nREGISTKEY=" + product_ + L"\n");
    }
    ~UninstallEntryTest() override { DeleteTree(HKEY_LOCAL_MACHINE, key_); }
    std::wstring product_;
    std::wstring key_;
};

TEST_F(UninstallEntryTest, TheProductLeavesTheListOfInstalledPrograms) {
    CreateKey(HKEY_LOCAL_MACHINE, key_);
    ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, key_.c_str(), L"UninstallString", REG_SZ, L"x", 4);
    BoxRecorder boxes;
    DeleteUninstallEntry(nullptr, state_.get());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key_));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(log_.Contains(L"  HKEY_LOCAL_MACHINE, " + key_));
}

TEST_F(UninstallEntryTest, AnEntryThatStaysIsLoggedWithItsError) {
    CreateKey(HKEY_LOCAL_MACHINE, key_ + L"\\Child");
    BoxRecorder boxes;
    DeleteUninstallEntry(nullptr, state_.get());
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, key_));
    EXPECT_TRUE(log_.Contains(L"  HKEY_LOCAL_MACHINE, " + key_ + L", Error(0x00000005)"));
}

TEST_F(UninstallEntryTest, AMissingEntryIsShownWithTheSystemsText) {
    BoxRecorder boxes;
    RunFileRemovalSteps(nullptr, state_.get());
    EXPECT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(L"Caption", boxes.Boxes()[0].caption);
}

TEST_F(FileRemovalTest, ThePageShowsEachItemAndStepsOnceForEachEvenWhenSkipped) {
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    HWND page = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 800, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, page);
    HWND label = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 4000, 20, page,
                                   reinterpret_cast<HMENU>(1025), nullptr, nullptr);
    HWND bar = ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD, 0, 40, 400, 20, page,
                                 reinterpret_cast<HMENU>(1000), nullptr, nullptr);
    ::SendMessageW(bar, PBM_SETRANGE32, 0, 10);
    ::SendMessageW(bar, PBM_SETSTEP, 1, 0);
    WriteList(L"[FILE]\nFILE_000=" + ProgramFile() + L"\nFILE_001=" + state_->listIniPath + L"\nFILE_002=" +
              state_->uiIniPath + L"\n");

    RunFileRemovalSteps(page, state_.get());

    EXPECT_EQ(3, ::SendMessageW(bar, PBM_GETPOS, 0, 0));
    wchar_t shown[512] = {};
    ::GetWindowTextW(label, shown, 512);
    EXPECT_EQ(std::wstring(L"Removing ") + state_->uiIniPath, shown);
    EXPECT_TRUE(FileExistsAt(state_->uiIniPath));
    ::DestroyWindow(page);
}

}  // namespace
