#include "core/startup/StartupShortcut.h"

#include "base/Format.h"
#include "tests/core/startup/FakeStartupEnvironment.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#include <vector>

namespace {

struct LinkContent {
    std::wstring target, workingFolder, description;
    int showCmd = 0;
};

bool ReadLink(const std::wstring& path, LinkContent& out) {
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link)))) {
        return false;
    }
    IPersistFile* file = nullptr;
    bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
              SUCCEEDED(file->Load(path.c_str(), STGM_READ));
    if (ok) {
        wchar_t text[MAX_PATH] = {};
        link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
        out.target = text;
        link->GetWorkingDirectory(text, MAX_PATH);
        out.workingFolder = text;
        link->GetDescription(text, MAX_PATH);
        out.description = text;
        link->GetShowCmd(&out.showCmd);
    }
    if (file) file->Release();
    link->Release();
    return ok;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring OwnModule() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

}  // namespace

class StartupShortcutTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root_ = base::Format(L"%score_startup_tests.%u", temp, GetCurrentProcessId());
        CreateDirectoryW(root_.c_str(), nullptr);
        env_.perUser = root_ + L"\\Startup";
        env_.common = root_ + L"\\Common Startup";
        CreateDirectoryW(env_.perUser.c_str(), nullptr);
        CreateDirectoryW(env_.common.c_str(), nullptr);
        // Inside the prefix's own drive: a target on the host's drive makes Wine complain
        // about the volume on every save.
        env_.module = root_ + L"\\Program\\Tandrel.exe";
    }
    void TearDown() override {
        DeleteFileW(PerUserLink().c_str());
        DeleteFileW(CommonLink().c_str());
        RemoveDirectoryW(env_.perUser.c_str());
        RemoveDirectoryW(env_.common.c_str());
        RemoveDirectoryW(root_.c_str());
    }

    std::wstring PerUserLink() const { return env_.perUser + L"\\Tandrel.lnk"; }
    std::wstring CommonLink() const { return env_.common + L"\\Tandrel.lnk"; }
    void PlaceCommonShortcut() {
        FakeStartupEnvironment other = env_;
        other.perUser = env_.common;
        SetStartupShortcut(true, other);
        ASSERT_TRUE(Exists(CommonLink()));
    }

    std::wstring root_;
    FakeStartupEnvironment env_;
};

TEST_F(StartupShortcutTest, PresenceInNeitherOneOrBothFolders) {
    struct Case {
        const char* what;
        bool inPerUser, inCommon, perUserKnown, commonKnown, present;
    } cases[] = {
        {"neither", false, false, true, true, false},
        {"per-user only", true, false, true, true, true},
        {"common only", false, true, true, true, true},
        {"both", true, true, true, true, true},
        {"common only, per-user folder unknown", false, true, false, true, true},
        {"per-user only, common folder unknown", true, false, true, false, true},
        {"no folder known", true, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetStartupShortcut(false, env_);
        if (c.inPerUser) SetStartupShortcut(true, env_);
        if (c.inCommon) PlaceCommonShortcut();
        FakeStartupEnvironment asked = env_;
        if (!c.perUserKnown) asked.perUser.clear();
        if (!c.commonKnown) asked.common.clear();
        EXPECT_EQ(IsStartupShortcutPresent(asked), c.present);
    }
}

TEST_F(StartupShortcutTest, CreatesALinkToTheProgramInThePerUserFolderOnly) {
    PlaceCommonShortcut();
    DeleteFileW(CommonLink().c_str());
    SetStartupShortcut(true, env_);
    EXPECT_FALSE(Exists(CommonLink()));
    LinkContent link;
    ASSERT_TRUE(ReadLink(PerUserLink(), link));
    EXPECT_EQ(link.target, env_.module);
    EXPECT_EQ(link.workingFolder, env_.module.substr(0, env_.module.find_last_of(L'\\')));
    EXPECT_EQ(link.description, L"Tandrel");
    EXPECT_EQ(link.showCmd, SW_SHOWNORMAL);

    // A second create, after the program moved, overwrites the link with the new target.
    const std::wstring moved = root_ + L"\\Moved\\Tandrel.exe";
    env_.module = moved;
    SetStartupShortcut(true, env_);
    ASSERT_TRUE(ReadLink(PerUserLink(), link));
    EXPECT_EQ(link.target, moved);
    EXPECT_EQ(link.workingFolder, root_ + L"\\Moved");
}

TEST_F(StartupShortcutTest, CreatingBesideACommonShortcutAddsAPerUserOne) {
    PlaceCommonShortcut();
    SetStartupShortcut(true, env_);
    EXPECT_TRUE(Exists(PerUserLink()));
    EXPECT_TRUE(Exists(CommonLink()));
}

TEST_F(StartupShortcutTest, NothingIsCreatedWithoutAPerUserFolderOrAProgramPathThatFits) {
    struct Case {
        const char* what;
        bool perUserKnown;
        std::wstring module;
    } cases[] = {
        {"per-user folder unknown", false, env_.module},
        {"module path unreadable", true, L""},
        {"module path of MAX_PATH characters", true, L"C:\\" + std::wstring(MAX_PATH - 7, L'x') + L".exe"},
        {"module path far too long", true, L"C:\\" + std::wstring(400, L'y') + L"\\Tandrel.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeStartupEnvironment asked = env_;
        if (!c.perUserKnown) asked.perUser.clear();
        asked.module = c.module;
        SetStartupShortcut(true, asked);
        EXPECT_FALSE(Exists(PerUserLink()));
        EXPECT_FALSE(Exists(CommonLink()));
    }
}

TEST_F(StartupShortcutTest, AProgramPathOfTheLongestLengthThatFitsIsLinked) {
    env_.module = root_ + L"\\" + std::wstring(MAX_PATH - 1 - root_.size() - 5, L'z') + L".exe";
    ASSERT_EQ(env_.module.size(), static_cast<size_t>(MAX_PATH - 1));
    SetStartupShortcut(true, env_);
    LinkContent link;
    ASSERT_TRUE(ReadLink(PerUserLink(), link));
    EXPECT_EQ(link.target, env_.module);
    EXPECT_EQ(link.workingFolder, root_);
}

// A standard user may not delete the shortcut for all users; a read-only one of the
// user's own will not go either. Each that stays is named, the other folder is still
// cleared, and the presence test tells the truth.
TEST_F(StartupShortcutTest, AShortcutThatCannotBeDeletedIsNamedAndTheOtherFolderIsStillCleared) {
    struct Case {
        const char* what;
        bool commonRefused, perUserReadOnly;
    } cases[] = {
        {"common one refused", true, false},
        {"per-user one read-only", false, true},
        {"both stay", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceCommonShortcut();
        SetStartupShortcut(true, env_);
        FakeStartupEnvironment asked = env_;
        if (c.commonRefused) asked.refused.insert(CommonLink());
        if (c.perUserReadOnly) {
            ASSERT_TRUE(SetFileAttributesW(PerUserLink().c_str(), FILE_ATTRIBUTE_READONLY));
        }
        std::vector<std::wstring> staying;
        if (c.perUserReadOnly) staying.push_back(PerUserLink());
        if (c.commonRefused) staying.push_back(CommonLink());
        EXPECT_EQ(SetStartupShortcut(false, asked), staying);
        EXPECT_EQ(Exists(PerUserLink()), c.perUserReadOnly);
        EXPECT_EQ(Exists(CommonLink()), c.commonRefused);
        EXPECT_TRUE(IsStartupShortcutPresent(env_));
        SetFileAttributesW(PerUserLink().c_str(), FILE_ATTRIBUTE_NORMAL);
        SetStartupShortcut(false, env_);
    }
}

TEST_F(StartupShortcutTest, RemovingClearsBothFolders) {
    struct Case {
        const char* what;
        bool perUserKnown;
        bool perUserLeft;
    } cases[] = {{"both folders known", true, false}, {"per-user folder unknown", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetStartupShortcut(true, env_);
        PlaceCommonShortcut();
        FakeStartupEnvironment asked = env_;
        if (!c.perUserKnown) asked.perUser.clear();
        // A folder the shell does not give holds nothing the program could delete.
        EXPECT_TRUE(SetStartupShortcut(false, asked).empty());
        EXPECT_EQ(Exists(PerUserLink()), c.perUserLeft);
        EXPECT_FALSE(Exists(CommonLink()));
        EXPECT_EQ(IsStartupShortcutPresent(env_), c.perUserLeft);
    }
    // Nothing to remove is no failure.
    EXPECT_TRUE(SetStartupShortcut(false, env_).empty());
    EXPECT_FALSE(IsStartupShortcutPresent(env_));
}

TEST(ShellStartupEnvironment, GivesBothStartupFoldersAndTheProgramFile) {
    const ShellStartupEnvironment shell;
    std::wstring perUser, common;
    EXPECT_TRUE(shell.GetFolder(CSIDL_STARTUP, perUser));
    EXPECT_TRUE(shell.GetFolder(CSIDL_COMMON_STARTUP, common));
    EXPECT_FALSE(perUser.empty());
    EXPECT_NE(perUser, common);
    EXPECT_EQ(shell.GetModulePath(), OwnModule());
}
