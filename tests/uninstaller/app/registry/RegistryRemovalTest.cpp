#include "uninstaller/app/registry/RegistryRemoval.h"

#include "AppTestSupport.h"
#include "TestFolder.h"
#include "base/Format.h"
#include "base/Handle.h"
#include "uninstaller/app/registry/UserHives.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <userenv.h>

#include <string>

namespace {

// No other user in these tests: the per-user pass has its own.
std::vector<UserProfile> NoUsers() { return {}; }

// The profile folder of the user whose hive HKEY_CURRENT_USER is.
std::wstring OwnProfile() {
    wchar_t profile[MAX_PATH] = {};
    DWORD profileChars = MAX_PATH;
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return L"";
    const BOOL known = ::GetUserProfileDirectoryW(token, profile, &profileChars);
    ::CloseHandle(token);
    return known ? std::wstring(profile) : std::wstring();
}

// A file of the test's own in the folder of all users, outside every profile.
std::wstring AllUsersFile(const wchar_t* name) {
    wchar_t shared[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, shared);
    return base::Format(L"%s\\%s_%u.lnk", shared, name, ::GetCurrentProcessId());
}

class RegistryRemovalTest : public ::testing::Test {
protected:
    RegistryRemovalTest()
        : folder_(L"unapp_registry"),
          state_(folder_.Path(L"Unflist.ini"), folder_.Path(L"Uninst.ini")),
          machine_(HKEY_LOCAL_MACHINE, L"UnappRegistry"),
          machine32_(HKEY_LOCAL_MACHINE, L"UnappRegistry", KEY_WOW64_32KEY),
          user_(HKEY_CURRENT_USER, L"UnappRegistry") {
        UserHiveApi api = {NoUsers, nullptr, nullptr, nullptr, nullptr};
        SetUserHiveApi(&api);
    }
    ~RegistryRemovalTest() override { SetUserHiveApi(nullptr); }

    void WriteList(const std::wstring& values) { WriteIniFile(folder_.Path(L"Unflist.ini"), L"[APPLICATION]\n" + values); }

    TestFolder folder_;
    TestState state_;
    TestRegistryKey machine_;    // 64-bit view
    TestRegistryKey machine32_;  // the same name in the 32-bit view: a decoy throughout
    TestRegistryKey user_;
    LogCapture log_;
};

TEST_F(RegistryRemovalTest, SubtreesGoWholePlainKeysOnlyWhenEmptyDecoysStay) {
    machine_.Create(L"Product\\Settings\\Deep");
    machine_.Create(L"ProductX");  // same prefix
    machine_.Create(L"Plain\\Child");
    machine_.Create(L"Leaf");
    machine_.Create(L"Lower");
    machine32_.Create(L"Product\\Settings");
    user_.Create(L"Product\\Recent");
    user_.Create(L"Sibling");
    WriteList(L"REG_000=HLM;" + machine_.Path(L"Product\\*.*") + L"\nREG_001=HLM;" + machine_.Path(L"Plain") +
              L"\nREG_002=HLM;" + machine_.Path(L"Leaf") + L"\nREG_003=hlm;" + machine_.Path(L"Lower") +
              L"\nREG_004=HCU;" + user_.Path(L"Product") + L"\\*.*\nREG_005=HLM;*.*\nREG_006=HLM\n");

    ASSERT_EQ(1, RemoveRegistryEntries(nullptr, state_.get()));

    EXPECT_FALSE(machine_.Exists(L"Product"));
    EXPECT_TRUE(machine_.Exists(L"ProductX"));
    EXPECT_TRUE(machine_.Exists(L"Plain\\Child"));
    EXPECT_FALSE(machine_.Exists(L"Leaf"));
    EXPECT_TRUE(machine_.Exists(L"Lower"));
    EXPECT_TRUE(machine32_.Exists(L"Product\\Settings"));
    EXPECT_FALSE(user_.Exists(L"Product"));
    EXPECT_TRUE(user_.Exists(L"Sibling"));
    EXPECT_TRUE(log_.Contains(L"  HLM " + machine_.Path(L"Product\\*.*")));
    EXPECT_TRUE(log_.Contains(L"  HLM " + machine_.Path(L"Leaf")));
    EXPECT_TRUE(log_.Contains(L"  HCU " + user_.Path(L"Product\\*.*")));
    // A key that opened is logged with the error that kept it; a value whose prefix is not
    // recognised leaves no line.
    EXPECT_TRUE(log_.Contains(L"  HLM " + machine_.Path(L"Plain") + L", Error(0x00000005)"));
    EXPECT_EQ(-1, log_.Find(L"  hlm ", true));
}

TEST_F(RegistryRemovalTest, ShortcutsRecordedUnderTheKeysGoFirstButOnlyLnkFilesByFullPath) {
    WriteTextFile(folder_.Path(L"Plain.lnk"), "l");
    WriteTextFile(folder_.Path(L"Sub.lnk"), "l");
    WriteTextFile(folder_.Path(L"Program.exe"), "p");
    WriteTextFile(folder_.Path(L"Other.lnk"), "l");
    machine_.Create(L"Plain", folder_.Path(L"Plain.lnk").c_str());
    machine_.Create(L"Tree\\One", folder_.Path(L"Sub.lnk").c_str());
    machine_.Create(L"Tree\\Two", folder_.Path(L"Program.exe").c_str());
    machine_.Create(L"Tree\\Three", L"Other.lnk");
    machine_.Create(L"Tree\\Four\\Deeper", folder_.Path(L"Other.lnk").c_str());
    WriteList(L"REG_000=HLM;" + machine_.Path(L"Plain") + L"\nREG_001=HLM;" + machine_.Path(L"Tree\\*.*") + L"\n");

    RemoveRegistryEntries(nullptr, state_.get());

    EXPECT_FALSE(FileExistsAt(folder_.Path(L"Plain.lnk")));
    EXPECT_FALSE(FileExistsAt(folder_.Path(L"Sub.lnk")));
    EXPECT_TRUE(FileExistsAt(folder_.Path(L"Program.exe")));
    // Only direct subkeys are looked at.
    EXPECT_TRUE(FileExistsAt(folder_.Path(L"Other.lnk")));
    EXPECT_FALSE(machine_.Exists(L"Plain"));
    EXPECT_FALSE(machine_.Exists(L"Tree"));
    EXPECT_TRUE(log_.Contains(L"  Delete : " + folder_.Path(L"Sub.lnk")));
    EXPECT_TRUE(log_.Contains(L"  Shortcut kept (not a .lnk file by full path): " + folder_.Path(L"Program.exe")));
    EXPECT_TRUE(log_.Contains(L"  Shortcut kept (not a .lnk file by full path): Other.lnk"));
}

TEST_F(RegistryRemovalTest, ARecordedShortcutThatIsReadOnlyGoesOneThatWillNotGoIsNotLoggedAsDeleted) {
    WriteTextFile(folder_.Path(L"ReadOnly.lnk"), "l");
    WriteTextFile(folder_.Path(L"Open.lnk"), "l");
    ASSERT_TRUE(::SetFileAttributesW(folder_.Path(L"ReadOnly.lnk").c_str(), FILE_ATTRIBUTE_READONLY));
    machine_.Create(L"ReadOnly", folder_.Path(L"ReadOnly.lnk").c_str());
    machine_.Create(L"Open", folder_.Path(L"Open.lnk").c_str());
    machine_.Create(L"Gone", folder_.Path(L"Gone.lnk").c_str());
    WriteList(L"REG_000=HLM;" + machine_.Path(L"ReadOnly") + L"\nREG_001=HLM;" + machine_.Path(L"Open") +
              L"\nREG_002=HLM;" + machine_.Path(L"Gone") + L"\n");
    // Open without delete sharing, as a program that has it open keeps it.
    base::UniqueHandle open(::CreateFileW(folder_.Path(L"Open.lnk").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(open);

    RemoveRegistryEntries(nullptr, state_.get());
    open.Close();

    EXPECT_FALSE(FileExistsAt(folder_.Path(L"ReadOnly.lnk")));
    EXPECT_TRUE(log_.Contains(L"  Delete : " + folder_.Path(L"ReadOnly.lnk")));
    EXPECT_TRUE(FileExistsAt(folder_.Path(L"Open.lnk")));
    EXPECT_FALSE(log_.Contains(L"  Delete : " + folder_.Path(L"Open.lnk")));
    EXPECT_TRUE(log_.Contains(base::Format(L"  Shortcut not deleted: %s, Error(0x%08x)", folder_.Path(L"Open.lnk"),
                                           ERROR_SHARING_VIOLATION)));
    EXPECT_FALSE(log_.Contains(L"  Delete : " + folder_.Path(L"Gone.lnk")));
    EXPECT_TRUE(log_.Contains(base::Format(L"  Shortcut not deleted: %s, Error(0x%08x)", folder_.Path(L"Gone.lnk"),
                                           ERROR_FILE_NOT_FOUND)));
}

TEST_F(RegistryRemovalTest, ShortcutsRecordedInTheOwnHiveGoOnlyFromTheOwnProfile) {
    // The user's own programs write to the own hive without our rights.
    const std::wstring profile = OwnProfile();
    ASSERT_FALSE(profile.empty());
    const std::wstring inside = profile + base::Format(L"\\unapp_own_%u.lnk", ::GetCurrentProcessId());
    const std::wstring outside = AllUsersFile(L"unapp_all");
    WriteTextFile(inside, "l");
    WriteTextFile(outside, "l");
    user_.Create(L"Mine", inside.c_str());
    user_.Create(L"Theirs", outside.c_str());
    WriteList(L"REG_000=HCU;" + user_.Path(L"Mine") + L"\nREG_001=HCU;" + user_.Path(L"Theirs") + L"\n");

    RemoveRegistryEntries(nullptr, state_.get());
    const bool insideGone = !FileExistsAt(inside);
    const bool outsideKept = FileExistsAt(outside);
    ::DeleteFileW(inside.c_str());
    ::DeleteFileW(outside.c_str());

    EXPECT_TRUE(insideGone);
    EXPECT_TRUE(outsideKept);
    EXPECT_TRUE(log_.Contains(L"  Shortcut kept (not inside the user's profile): " + outside));
    EXPECT_FALSE(user_.Exists(L"Mine"));
    EXPECT_FALSE(user_.Exists(L"Theirs"));
}

// HKEY_CLASSES_ROOT as Windows shows it, which Wine does not: the current user's own
// classes (HKCU\Software\Classes) merged over the machine's.
LONG WINAPI OpenMergedClasses(HKEY root, const wchar_t* path, DWORD options, REGSAM access, HKEY* key) {
    if (root != HKEY_CLASSES_ROOT) return ::RegOpenKeyExW(root, path, options, access, key);
    const std::wstring inClasses = std::wstring(L"Software\\Classes\\") + path;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, inClasses.c_str(), options, access, key) == ERROR_SUCCESS)
        return ERROR_SUCCESS;
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, inClasses.c_str(), options, access, key);
}

TEST_F(RegistryRemovalTest, ShortcutsRecordedInTheUsersClassesGoOnlyFromTheUsersProfile) {
    // The user's programs write the user's classes without our rights; the machine's
    // classes only an administrator writes.
    SetRecordKeyOpenCall(OpenMergedClasses);
    const std::wstring userClass = base::Format(L"UnappUser.Document%u", ::GetCurrentProcessId());
    const std::wstring machineClass = base::Format(L"UnappMachine.Document%u", ::GetCurrentProcessId());
    const std::wstring userKey = L"Software\\Classes\\" + userClass;
    const std::wstring inside = OwnProfile() + base::Format(L"\\unapp_class_%u.lnk", ::GetCurrentProcessId());
    const std::wstring outside = AllUsersFile(L"unapp_class_decoy");
    const std::wstring machineShortcut = AllUsersFile(L"unapp_class_machine");
    for (const std::wstring& file : {inside, outside, machineShortcut}) WriteTextFile(file, "l");
    CreateKey(HKEY_CURRENT_USER, userKey + L"\\Inside", KEY_WOW64_64KEY, inside.c_str());
    CreateKey(HKEY_CURRENT_USER, userKey + L"\\Outside", KEY_WOW64_64KEY, outside.c_str());
    CreateKey(HKEY_CLASSES_ROOT, machineClass, KEY_WOW64_64KEY, machineShortcut.c_str());
    WriteList(L"REG_000=HCR;" + userClass + L"\\*.*\nREG_001=HCR;" + machineClass + L"\n");

    RemoveRegistryEntries(nullptr, state_.get());
    SetRecordKeyOpenCall(nullptr);
    const bool insideGone = !FileExistsAt(inside);
    const bool outsideKept = FileExistsAt(outside);
    const bool machineGone = !FileExistsAt(machineShortcut);
    for (const std::wstring& file : {inside, outside, machineShortcut}) ::DeleteFileW(file.c_str());
    DeleteTree(HKEY_CURRENT_USER, userKey);
    DeleteTree(HKEY_CLASSES_ROOT, machineClass);

    EXPECT_TRUE(insideGone);
    EXPECT_TRUE(outsideKept);
    EXPECT_TRUE(log_.Contains(L"  Shortcut kept (not inside the user's profile): " + outside));
    EXPECT_TRUE(machineGone);
}

TEST_F(RegistryRemovalTest, AControlPanelEntryTriesEachOfItsKeys) {
    const std::wstring classId = base::Format(L"{0BADF00D-0000-4000-8000-%012u}", ::GetCurrentProcessId());
    const std::wstring nameSpace =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace\\" + classId;
    const std::wstring classKey = L"CLSID\\" + classId;
    CreateKey(HKEY_LOCAL_MACHINE, nameSpace);
    // No DefaultIcon: the keys after it must go all the same.
    CreateKey(HKEY_CLASSES_ROOT, classKey + L"\\Shell\\Open\\Command");
    CreateKey(HKEY_CLASSES_ROOT, classKey + L"\\ShellFolder");
    WriteList(L"REG_000=HLM;@CPL:" + classId + L"\nREG_001=HLM;@XYZ:" + classId + L"\n");

    RemoveRegistryEntries(nullptr, state_.get());

    const bool nameSpaceLeft = KeyExists(HKEY_LOCAL_MACHINE, nameSpace);
    const bool classLeft = KeyExists(HKEY_CLASSES_ROOT, classKey);
    DeleteTree(HKEY_LOCAL_MACHINE, nameSpace);
    DeleteTree(HKEY_CLASSES_ROOT, classKey);
    EXPECT_FALSE(nameSpaceLeft);
    EXPECT_FALSE(classLeft);
    EXPECT_TRUE(log_.Contains(L"  Delete: HKEY_LOCAL_MACHINE\\" + nameSpace + L", Error(0x00000000)"));
    // The class key is tried while it still has subkeys, and again at the end.
    EXPECT_TRUE(log_.Contains(L"  Delete: HKEY_CLASSES_ROOT\\" + classKey + L", Error(0x00000005)"));
    EXPECT_TRUE(log_.Contains(L"  Delete: HKEY_CLASSES_ROOT\\" + classKey + L", Error(0x00000000)"));
    EXPECT_EQ(-1, log_.Find(L"  Delete: HKEY_CLASSES_ROOT\\" + classKey + L"\\DefaultIcon", true));
}

TEST_F(RegistryRemovalTest, AControlPanelEntryWithoutItsNameSpaceKeyLeavesTheClassAlone) {
    // Any class id can be written after "@CPL": without the control-panel entry it may be
    // another product's shell object.
    const std::wstring classId = base::Format(L"{0BADF00D-0001-4000-8000-%012u}", ::GetCurrentProcessId());
    const std::wstring classKey = L"CLSID\\" + classId;
    CreateKey(HKEY_CLASSES_ROOT, classKey + L"\\DefaultIcon");
    CreateKey(HKEY_CLASSES_ROOT, classKey + L"\\Shell\\Open\\Command");
    CreateKey(HKEY_CLASSES_ROOT, classKey + L"\\ShellFolder");
    WriteList(L"REG_000=HLM;@CPL:" + classId + L"\n");

    RemoveRegistryEntries(nullptr, state_.get());

    const bool iconLeft = KeyExists(HKEY_CLASSES_ROOT, classKey + L"\\DefaultIcon");
    const bool commandLeft = KeyExists(HKEY_CLASSES_ROOT, classKey + L"\\Shell\\Open\\Command");
    const bool folderLeft = KeyExists(HKEY_CLASSES_ROOT, classKey + L"\\ShellFolder");
    DeleteTree(HKEY_CLASSES_ROOT, classKey);
    EXPECT_TRUE(iconLeft);
    EXPECT_TRUE(commandLeft);
    EXPECT_TRUE(folderLeft);
    EXPECT_EQ(-1, log_.Find(L"  Delete: HKEY_CLASSES_ROOT\\" + classKey, true));
}

TEST_F(RegistryRemovalTest, AValueThatMustNotGoIsPassedOverShouldOneReachTheRemoval) {
    // The list is checked before the removal; one changed since then must not reach the registry.
    const std::wstring below = base::Format(L"Software\\Microsoft\\UnappProtected_%u", ::GetCurrentProcessId());
    CreateKey(HKEY_CURRENT_USER, below + L"\\Settings");
    const std::wstring value = L"HCU;" + below + L"\\*.*";
    WriteList(L"REG_000=" + value + L"\n");

    RemoveRegistryEntries(nullptr, state_.get());

    const bool kept = KeyExists(HKEY_CURRENT_USER, below + L"\\Settings");
    DeleteTree(HKEY_CURRENT_USER, below);
    EXPECT_TRUE(kept);
    EXPECT_TRUE(log_.Contains(L"  Kept (the subtree of a protected key): " + value));
}

TEST_F(RegistryRemovalTest, WithoutSectionNamesNothingRuns) {
    UninstallState empty = {};
    EXPECT_EQ(0, RemoveRegistryEntries(nullptr, &empty));
    EXPECT_EQ(0, RemoveRegistryEntries(nullptr, nullptr));
}

}  // namespace
