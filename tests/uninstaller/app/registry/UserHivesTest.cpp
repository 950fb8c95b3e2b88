#include "uninstaller/app/registry/UserHives.h"

#include "AppTestSupport.h"
#include "TestFolder.h"
#include "base/Format.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/app/registry/RegistryRemoval.h"
#include "uninstaller/support/system/UserProfiles.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// A made-up PC of several users, as its profile list names them. A loaded hive is a key
// of the test's own under HKCU; loading one that can be loaded makes its key appear,
// unloading makes it vanish again.
struct FakeUser {
    std::wstring name;
    std::wstring sid;
    std::wstring profile;  // empty: no profile
    bool loaded;           // logged on already
    LONG loadResult;       // for a hive that is not loaded
};

struct FakeWorld {
    std::wstring hives;  // "Software\UnappHives_<pid>" under HKCU
    std::vector<FakeUser> users;
    std::map<std::wstring, bool> loaded;
    std::vector<std::wstring> loads;    // "hive name|hive file"
    std::vector<std::wstring> unloads;  // hive name
    std::vector<std::wstring> opens;    // hive name
    int unloadFailures = 0;             // unloads that fail before they succeed
    const wchar_t* privilegeRefused = nullptr;
};
FakeWorld* world = nullptr;

std::vector<UserProfile> ListFakeProfiles() {
    std::vector<UserProfile> profiles;
    for (const FakeUser& user : world->users) profiles.push_back({user.sid, user.profile});
    return profiles;
}

LONG OpenFakeHive(const wchar_t* sid, HKEY* hive) {
    world->opens.emplace_back(sid);
    if (!world->loaded[sid]) return ERROR_FILE_NOT_FOUND;
    return ::RegOpenKeyExW(HKEY_CURRENT_USER, (world->hives + L"\\" + sid).c_str(), 0, KEY_READ, hive);
}

// A hive name is the user's SID, or the SID and "_Classes" for the user's classes, as
// Windows names them in HKEY_USERS.
LONG LoadFakeHive(const wchar_t* name, const wchar_t* hiveFile) {
    world->loads.push_back(std::wstring(name) + L"|" + hiveFile);
    std::wstring sid = name;
    if (sid.size() > 8 && sid.substr(sid.size() - 8) == L"_Classes") sid.resize(sid.size() - 8);
    for (const FakeUser& user : world->users) {
        if (user.sid != sid) continue;
        if (user.loadResult == ERROR_SUCCESS) world->loaded[name] = true;
        return user.loadResult;
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG UnloadFakeHive(const wchar_t* name) {
    world->unloads.emplace_back(name);
    if (world->unloadFailures > 0) {
        --world->unloadFailures;
        return ERROR_ACCESS_DENIED;
    }
    world->loaded[name] = false;
    return ERROR_SUCCESS;
}

int EnableFakePrivilege(const wchar_t* name, int) {
    return world->privilegeRefused && wcscmp(name, world->privilegeRefused) == 0 ? 0 : 1;
}

const UserHiveApi kFakeApi = {ListFakeProfiles, OpenFakeHive, LoadFakeHive, UnloadFakeHive, EnableFakePrivilege};

class UserHivesTest : public ::testing::Test {
protected:
    UserHivesTest()
        : folder_(L"unapp_hives"),
          state_(folder_.Path(L"Unflist.ini"), folder_.Path(L"Uninst.ini")),
          hives_(HKEY_CURRENT_USER, L"UnappHives"),
          machine_(HKEY_LOCAL_MACHINE, L"UnappMachine") {
        world_.hives = hives_.Path();
        world = &world_;
        SetUserHiveApi(&kFakeApi);
    }
    ~UserHivesTest() override {
        SetUserHiveApi(nullptr);
        world = nullptr;
    }

    void AddUser(const wchar_t* name, const wchar_t* sid, bool hasProfile, bool loaded, LONG loadResult) {
        const std::wstring profile = hasProfile ? folder_.Path(name) : std::wstring();
        if (hasProfile) ::CreateDirectoryW(profile.c_str(), nullptr);
        world_.users.push_back({name, sid, profile, loaded, loadResult});
        world_.loaded[sid] = loaded;
        // Every user's hive holds the product's keys and a decoy, loaded or not.
        hives_.Create(std::wstring(sid) + L"\\Software\\Product\\Settings");
        hives_.Create(std::wstring(sid) + L"\\Software\\ProductPlain");
        hives_.Create(std::wstring(sid) + L"\\Software\\ProductX");
        hives_.Create(std::wstring(sid) + L"\\" + machine_.Path());
    }
    bool HiveHas(const wchar_t* sid, const std::wstring& key) { return hives_.Exists(std::wstring(sid) + L"\\" + key); }

    TestFolder folder_;
    TestState state_;
    TestRegistryKey hives_;
    TestRegistryKey machine_;
    FakeWorld world_;
    LogCapture log_;
};

TEST_F(UserHivesTest, EveryUsersHiveLosesTheUsersKeysLoadedOnlyWhereNeeded) {
    AddUser(L"Admin", L"S-1-5-21-7-7-7-500", true, true, ERROR_SUCCESS);
    AddUser(L"Alice", L"S-1-5-21-7-7-7-1001", true, false, ERROR_SUCCESS);
    AddUser(L"Bob", L"S-1-5-21-7-7-7-1002", true, false, ERROR_SHARING_VIOLATION);
    AddUser(L"Carol", L"S-1-5-21-7-7-7-1003", false, false, ERROR_SUCCESS);
    AddUser(L"System", L"S-1-5-18", true, true, ERROR_SUCCESS);
    machine_.Create(L"Keep");
    WriteIniFile(folder_.Path(L"Unflist.ini"),
                 L"[APPLICATION]\nREG_000=HCU;Software\\Product\\*.*\nREG_001=HCU;Software\\ProductPlain\n"
                 L"REG_002=HLM;" + machine_.Path() + L"\\*.*\n");

    RemoveRegistryAllUsers(nullptr, state_.get());

    for (const wchar_t* sid : {L"S-1-5-21-7-7-7-500", L"S-1-5-21-7-7-7-1001"}) {
        EXPECT_FALSE(HiveHas(sid, L"Software\\Product")) << base::WideToUtf8(sid);
        EXPECT_FALSE(HiveHas(sid, L"Software\\ProductPlain")) << base::WideToUtf8(sid);
        EXPECT_TRUE(HiveHas(sid, L"Software\\ProductX")) << base::WideToUtf8(sid);
        // A machine-wide value is not the user's: it stays inside the hive.
        EXPECT_TRUE(HiveHas(sid, machine_.Path())) << base::WideToUtf8(sid);
    }
    for (const wchar_t* sid : {L"S-1-5-21-7-7-7-1002", L"S-1-5-21-7-7-7-1003", L"S-1-5-18"})
        EXPECT_TRUE(HiveHas(sid, L"Software\\Product\\Settings")) << base::WideToUtf8(sid);
    // The per-user pass leaves machine-wide keys to the pass under the own roots.
    EXPECT_TRUE(machine_.Exists(L"Keep"));

    // Loaded only what was not loaded, from the profile's ntuser.dat and the user's classes
    // hive, and unloaded it again.
    const std::wstring classes = L"AppData\\Local\\Microsoft\\Windows\\UsrClass.dat";
    const std::vector<std::wstring> loads = {
        L"S-1-5-21-7-7-7-1001|" + folder_.Path(L"Alice\\ntuser.dat"),
        L"S-1-5-21-7-7-7-1001_Classes|" + folder_.Path(L"Alice\\" + classes),
        L"S-1-5-21-7-7-7-1002|" + folder_.Path(L"Bob\\ntuser.dat"),
        L"S-1-5-21-7-7-7-1002_Classes|" + folder_.Path(L"Bob\\" + classes)};
    EXPECT_EQ(loads, world_.loads);
    const std::vector<std::wstring> unloads = {L"S-1-5-21-7-7-7-1001", L"S-1-5-21-7-7-7-1001_Classes"};
    EXPECT_EQ(unloads, world_.unloads);
    EXPECT_TRUE(log_.Contains(L"  Unload: HKEY_USERS\\S-1-5-21-7-7-7-1001, Error(0x00000000)"));
    for (const std::wstring& sid : world_.opens) EXPECT_EQ(0u, sid.rfind(L"S-1-5-21", 0)) << base::WideToUtf8(sid);

    EXPECT_TRUE(log_.Contains(L"*** Registry Information 2 ***"));
    EXPECT_TRUE(log_.Contains(L"  Userhive: HKEY_USERS\\S-1-5-21-7-7-7-500 "));
    EXPECT_TRUE(log_.Contains(L"  Userfile: " + folder_.Path(L"Alice\\ntuser.dat") + L" "));
    EXPECT_TRUE(log_.Contains(L"  Delete : HCU\\Software\\Product\\*.* "));
    EXPECT_TRUE(log_.Contains(L"  HKEY_USERS S-1-5-21-7-7-7-1001\\Software\\Product\\*.*"));
    EXPECT_TRUE(log_.Contains(L"    --> Error: 0x00000020"));
    EXPECT_TRUE(log_.Contains(L"  No profile: S-1-5-21-7-7-7-1003 "));
}

TEST_F(UserHivesTest, DomainAndCloudUsersAreVisitedTheSystemsAndTheServicesAreNot) {
    // A PC joined to a domain and to a cloud directory: the other users are none of its
    // local accounts, and only the profile list names them.
    const wchar_t* const users[] = {L"S-1-5-21-3623811015-3361044348-30300820-1013",
                                    L"S-1-12-1-3461579262-1112155813-3007962513-3525638620"};
    AddUser(L"Dana", users[0], true, false, ERROR_SUCCESS);
    AddUser(L"Erin", users[1], true, true, ERROR_SUCCESS);
    const wchar_t* const others[] = {L"S-1-5-18", L"S-1-5-19", L"S-1-5-20",
                                     L"S-1-5-80-3139157870-2983391045-3678747466-658725712-1809340420",
                                     L"S-1-5-21-3623811015-3361044348-30300820-1013.bak"};
    for (const wchar_t* sid : others) AddUser(L"Service", sid, true, false, ERROR_SUCCESS);
    WriteIniFile(folder_.Path(L"Unflist.ini"), L"[APPLICATION]\nREG_000=HCU;Software\\Product\\*.*\n");

    RemoveRegistryAllUsers(nullptr, state_.get());

    for (const wchar_t* sid : users) EXPECT_FALSE(HiveHas(sid, L"Software\\Product")) << base::WideToUtf8(sid);
    for (const wchar_t* sid : others) {
        EXPECT_TRUE(HiveHas(sid, L"Software\\Product")) << base::WideToUtf8(sid);
        EXPECT_EQ(0, std::count(world_.opens.begin(), world_.opens.end(), sid)) << base::WideToUtf8(sid);
    }
    EXPECT_EQ((std::vector<std::wstring>{std::wstring(users[0]) + L"|" + folder_.Path(L"Dana\\ntuser.dat"),
                                         std::wstring(users[0]) + L"_Classes|" +
                                             folder_.Path(L"Dana\\AppData\\Local\\Microsoft\\Windows\\UsrClass.dat")}),
              world_.loads);
}

TEST_F(UserHivesTest, ShortcutsRecordedInAUsersHiveGoWithItButOnlyFromTheUsersProfile) {
    // Whatever the user wrote into the own hive, this run has an administrator's rights.
    AddUser(L"Alice", L"S-1-5-21-7-7-7-1001", true, false, ERROR_SUCCESS);
    AddUser(L"Dave", L"S-1-5-21-7-7-7-1004", true, true, ERROR_SUCCESS);
    ::CreateDirectoryW(folder_.Path(L"Alice\\Desktop").c_str(), nullptr);
    ::CreateDirectoryW(folder_.Path(L"AliceX").c_str(), nullptr);
    const std::wstring own = folder_.Path(L"Alice\\Desktop\\Alice.lnk");
    const std::wstring daves = folder_.Path(L"Dave\\Dave.lnk");
    const std::wstring outside = folder_.Path(L"Everyone.lnk");
    const std::wstring sibling = folder_.Path(L"AliceX\\Sibling.lnk");
    for (const std::wstring& file : {own, daves, outside, sibling}) WriteTextFile(file, "l");
    hives_.Create(L"S-1-5-21-7-7-7-1001\\Software\\Product\\Link", own.c_str());
    hives_.Create(L"S-1-5-21-7-7-7-1001\\Software\\Product\\Outside", outside.c_str());
    hives_.Create(L"S-1-5-21-7-7-7-1001\\Software\\Product\\Sibling", sibling.c_str());
    hives_.Create(L"S-1-5-21-7-7-7-1004\\Software\\Product\\Link", daves.c_str());
    hives_.Create(L"S-1-5-21-7-7-7-1004\\Software\\Product\\Alices", own.c_str());
    WriteIniFile(folder_.Path(L"Unflist.ini"), L"[APPLICATION]\nREG_000=HCU;Software\\Product\\*.*\n");

    RemoveRegistryAllUsers(nullptr, state_.get());

    EXPECT_FALSE(FileExistsAt(own));
    EXPECT_FALSE(FileExistsAt(daves));
    EXPECT_TRUE(FileExistsAt(outside));
    EXPECT_TRUE(FileExistsAt(sibling));
    EXPECT_TRUE(log_.Contains(L"  Shortcut kept (not inside the user's profile): " + outside));
    EXPECT_TRUE(log_.Contains(L"  Shortcut kept (not inside the user's profile): " + sibling));
}

TEST_F(UserHivesTest, TheUsersClassesGoFromTheUsersClassesHive) {
    AddUser(L"Alice", L"S-1-5-21-7-7-7-1001", true, false, ERROR_SUCCESS);
    hives_.Create(L"S-1-5-21-7-7-7-1001_Classes\\Gadget.Document\\shell\\open");
    hives_.Create(L"S-1-5-21-7-7-7-1001_Classes\\Gadget.DocumentX");
    hives_.Create(L"S-1-5-21-7-7-7-1001_Classes\\Settings");
    WriteIniFile(folder_.Path(L"Unflist.ini"), L"[APPLICATION]\nREG_000=HCU;Software\\Classes\\Gadget.Document\\*.*\n"
                                               L"REG_001=HCU;Software\\Product\\*.*\n");

    RemoveRegistryAllUsers(nullptr, state_.get());

    EXPECT_FALSE(HiveHas(L"S-1-5-21-7-7-7-1001_Classes", L"Gadget.Document"));
    EXPECT_TRUE(HiveHas(L"S-1-5-21-7-7-7-1001_Classes", L"Gadget.DocumentX"));
    // Only values below Software\Classes reach the classes hive.
    EXPECT_TRUE(HiveHas(L"S-1-5-21-7-7-7-1001_Classes", L"Settings"));
    EXPECT_FALSE(HiveHas(L"S-1-5-21-7-7-7-1001", L"Software\\Product"));
    EXPECT_FALSE(world_.loaded[L"S-1-5-21-7-7-7-1001_Classes"]);
    EXPECT_TRUE(log_.Contains(L"  HKEY_USERS S-1-5-21-7-7-7-1001_Classes\\Gadget.Document\\*.*"));
}

TEST_F(UserHivesTest, AHiveThatWillNotUnloadIsTriedOnceMoreAndLogged) {
    AddUser(L"Alice", L"S-1-5-21-7-7-7-1001", true, false, ERROR_SUCCESS);
    world_.unloadFailures = 1;
    WriteIniFile(folder_.Path(L"Unflist.ini"), L"[APPLICATION]\nREG_000=HCU;Software\\Product\\*.*\n");

    RemoveRegistryAllUsers(nullptr, state_.get());

    const std::vector<std::wstring> unloads = {L"S-1-5-21-7-7-7-1001", L"S-1-5-21-7-7-7-1001",
                                               L"S-1-5-21-7-7-7-1001_Classes"};
    EXPECT_EQ(unloads, world_.unloads);
    const int failed = log_.Find(L"  Unload: HKEY_USERS\\S-1-5-21-7-7-7-1001, Error(0x00000005)");
    ASSERT_GE(failed, 0);
    EXPECT_EQ(L"  Unload: HKEY_USERS\\S-1-5-21-7-7-7-1001, Error(0x00000000)", log_.Lines()[failed + 1]);
}

TEST_F(UserHivesTest, WithoutTheRightToLoadHivesThePassSaysSo) {
    AddUser(L"Alice", L"S-1-5-21-7-7-7-1001", true, false, ERROR_SUCCESS);
    WriteIniFile(folder_.Path(L"Unflist.ini"), L"[APPLICATION]\nREG_000=HCU;Software\\Product\\*.*\n");
    for (const wchar_t* privilege : {L"SeRestorePrivilege", L"SeBackupPrivilege"}) {
        world_.privilegeRefused = privilege;
        RemoveRegistryAllUsers(nullptr, state_.get());
        EXPECT_TRUE(world_.loads.empty()) << base::WideToUtf8(privilege);
        EXPECT_TRUE(HiveHas(L"S-1-5-21-7-7-7-1001", L"Software\\Product\\Settings"));
    }
    EXPECT_TRUE(log_.Contains(L"  No right to load the users' hives."));
}

TEST_F(UserHivesTest, AnEmptyProfileListLeavesThePass) {
    WriteIniFile(folder_.Path(L"Unflist.ini"), L"[APPLICATION]\nREG_000=HCU;Software\\Product\\*.*\n");
    RemoveRegistryAllUsers(nullptr, state_.get());
    EXPECT_TRUE(world_.opens.empty());
    EXPECT_TRUE(log_.Contains(L"  No user profiles."));
}

std::wstring CurrentUserSid() {
    HANDLE token = nullptr;
    ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
    base::UniqueHandle owned(token);
    BYTE buffer[256];
    DWORD size = 0;
    if (!::GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size)) return L"";
    wchar_t* text = nullptr;
    ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text);
    std::wstring sid = text ? text : L"";
    ::LocalFree(text);
    return sid;
}

TEST(RealUserHives, TheCurrentUsersLoadedHiveIsWorkedOnInPlace) {
    // The system's own calls: Wine lists the current user, whose hive is loaded.
    TestFolder folder(L"unapp_real_hive");
    TestState state(folder.Path(L"Unflist.ini"), folder.Path(L"Uninst.ini"));
    TestRegistryKey user(HKEY_CURRENT_USER, L"UnappRealHive");
    user.Create(L"Product\\Settings");
    user.Create(L"Decoy");
    WriteIniFile(folder.Path(L"Unflist.ini"), L"[APPLICATION]\nREG_000=HCU;" + user.Path(L"Product") + L"\\*.*\n");
    LogCapture log;
    RemoveRegistryAllUsers(nullptr, state.get());
    EXPECT_FALSE(user.Exists(L"Product"));
    EXPECT_TRUE(user.Exists(L"Decoy"));
    EXPECT_TRUE(log.Contains(L"  Userhive: HKEY_USERS\\" + CurrentUserSid() + L" "));
}

}  // namespace
