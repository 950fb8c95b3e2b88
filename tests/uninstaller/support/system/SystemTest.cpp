#include "TestFolder.h"
#include "base/Format.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/support/system/FileVersion.h"
#include "uninstaller/support/system/MachineEnvironment.h"
#include "uninstaller/support/system/NamedMutex.h"
#include "uninstaller/support/system/Paths.h"
#include "uninstaller/support/system/Privilege.h"
#include "uninstaller/support/system/Registry.h"
#include "uninstaller/support/system/Restart.h"
#include "uninstaller/support/system/UserProfiles.h"

#include <gtest/gtest.h>
#include <sddl.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

TEST(ReadRegistryValue, ReadsIntoTheCallersBuffer) {
    const std::wstring key = base::Format(L"Software\\unsupport_sysutil_tests_%u", ::GetCurrentProcessId());
    const wchar_t location[] = L"C:\\Program Files\\Product";
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"InstallLocation", REG_SZ, location,
                                sizeof(location)),
              ERROR_SUCCESS);
    wchar_t data[260] = {};
    DWORD size = sizeof(data);
    DWORD type = 0;
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, key.c_str(), L"InstallLocation", data, &size, &type), 1);
    EXPECT_STREQ(data, location);
    EXPECT_EQ(size, sizeof(location));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));

    wchar_t small[4] = {};
    size = sizeof(small);
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, key.c_str(), L"InstallLocation", small, &size, nullptr), 0);
    size = sizeof(data);
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, key.c_str(), L"Missing", data, &size, &type), 0);
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, (key + L"\\Missing").c_str(), L"InstallLocation", data, &size,
                                &type),
              0);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

TEST(ReadRegistryString, TakesOnlyTextAndAlwaysTerminatesIt) {
    const std::wstring key = base::Format(L"Software\\unsupport_sysutil_string_%u", ::GetCurrentProcessId());
    auto set = [&](const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
        ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, type, data, bytes), ERROR_SUCCESS);
    };
    const wchar_t text[] = L"1.2.3";
    const DWORD number = 0x00320031;  // the bytes of "12" without a terminator
    set(L"Text", REG_SZ, text, sizeof(text));
    set(L"Expand", REG_EXPAND_SZ, L"%TEMP%", 14);
    set(L"Unterminated", REG_SZ, text, 10);
    set(L"OddLength", REG_SZ, text, 7);
    set(L"Number", REG_DWORD, &number, sizeof(number));
    set(L"Binary", REG_BINARY, text, sizeof(text));
    struct Case {
        const wchar_t* name;
        size_t capacity;
        int result;
        const wchar_t* want;
    } cases[] = {
        {L"Text", 64, 1, L"1.2.3"},
        {L"Text", 6, 1, L"1.2.3"},  // the terminator is stored: five characters and it fill six
        {L"Text", 5, 0, L""},       // a cut version would be another version
        {L"Expand", 64, 1, L"%TEMP%"},
        {L"Unterminated", 64, 1, L"1.2.3"},
        {L"Unterminated", 6, 1, L"1.2.3"},
        {L"Unterminated", 5, 0, L""},
        {L"OddLength", 64, 1, L"1.2"},
        {L"Number", 64, 0, L""},
        {L"Binary", 64, 0, L""},
        {L"Missing", 64, 0, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<wchar_t> buffer(c.capacity + 1, L'#');
        EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key.c_str(), c.name, buffer.data(), c.capacity), c.result);
        EXPECT_STREQ(buffer.data(), c.want);
        EXPECT_EQ(buffer[c.capacity], L'#');
    }
    wchar_t stale[8] = L"stale";
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, (key + L"\\Missing").c_str(), L"Text", stale, 8), 0);
    EXPECT_STREQ(stale, L"");
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

bool PrivilegeEnabled(const wchar_t* name) {
    LUID luid;
    ::LookupPrivilegeValueW(nullptr, name, &luid);
    HANDLE token = nullptr;
    ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
    base::UniqueHandle tokenHandle(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    ::GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size);
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        const LUID& entry = privileges->Privileges[i].Luid;
        if (entry.LowPart == luid.LowPart && entry.HighPart == luid.HighPart)
            return (privileges->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
    return false;
}

TEST(EnablePrivilege, SwitchesThePrivilegeOnAndOff) {
    EXPECT_EQ(EnablePrivilege(L"SeRestorePrivilege", 1), 1);
    EXPECT_TRUE(PrivilegeEnabled(L"SeRestorePrivilege"));
    EXPECT_EQ(EnablePrivilege(L"SeRestorePrivilege", 0), 1);
    EXPECT_FALSE(PrivilegeEnabled(L"SeRestorePrivilege"));
    EXPECT_EQ(EnablePrivilege(L"SeNoSuchPrivilege", 1), 0);
    // A privilege that no administrator's token holds: the adjustment call succeeds and
    // enables nothing.
    EXPECT_EQ(EnablePrivilege(L"SeCreateTokenPrivilege", 1), 0);
    EXPECT_FALSE(PrivilegeEnabled(L"SeCreateTokenPrivilege"));
}

std::wstring CurrentUserSid() {
    HANDLE opened = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &opened)) return L"";
    base::UniqueHandle token(opened);
    BYTE buffer[256];
    DWORD size = 0;
    if (!::GetTokenInformation(token.Get(), TokenUser, buffer, sizeof(buffer), &size)) return L"";
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) return L"";
    const std::wstring sid = text;
    ::LocalFree(text);
    return sid;
}

TEST(ListUserProfiles, NamesTheCurrentUsersProfileWithItsFolder) {
    const std::wstring sid = CurrentUserSid();
    ASSERT_FALSE(sid.empty());
    wchar_t expected[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"USERPROFILE", expected, MAX_PATH);
    int found = 0;
    for (const UserProfile& profile : ListUserProfiles()) {
        if (_wcsicmp(profile.sid.c_str(), sid.c_str()) != 0) continue;
        ++found;
        EXPECT_EQ(0, _wcsicmp(expected, profile.folder.c_str()));
    }
    EXPECT_EQ(1, found);
}

// The folder bounds what the user's own records may delete, so the user's environment
// must not move it: the machine's variables expand it.
TEST(ListUserProfiles, FoldersAreExpandedWithTheMachinesVariables) {
    const std::wstring sid = base::Format(L"S-1-5-80-%u", ::GetCurrentProcessId());
    const std::wstring key = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + sid;
    const wchar_t image[] = L"%ProgramData%\\unsupport_profile";
    ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"ProfileImagePath", REG_EXPAND_SZ, image,
                                sizeof(image)),
              ERROR_SUCCESS);
    std::wstring machine;
    ASSERT_TRUE(ExpandMachineVariables(image, &machine));
    wchar_t own[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"ProgramData", own, MAX_PATH);
    ::SetEnvironmentVariableW(L"ProgramData", L"C:\\unsupport_users_own");
    std::wstring folder = L"(not listed)";
    for (const UserProfile& profile : ListUserProfiles()) {
        if (profile.sid == sid) folder = profile.folder;
    }
    ::SetEnvironmentVariableW(L"ProgramData", own);
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
    EXPECT_EQ(folder, machine);
    EXPECT_EQ(machine.find(L"unsupport_users_own"), std::wstring::npos);
}

TEST(IsPersonalAccountSid, LocalDomainAndCloudAccountsNotTheSystemsOrTheServices) {
    for (const wchar_t* sid : {L"S-1-5-21-1004336348-1177238915-682003330-1001", L"S-1-5-21-7-7-7-500",
                               L"S-1-12-1-3461579262-1112155813-3007962513-3525638620", L"s-1-5-21-1-2-3-1000"})
        EXPECT_TRUE(IsPersonalAccountSid(sid)) << base::WideToUtf8(sid);
    for (const wchar_t* sid : {L"S-1-5-18", L"S-1-5-19", L"S-1-5-20", L"S-1-5-80-3139157870-2983391045-3678747466",
                               L"S-1-5-82-271721585-897601226-2024613209", L"S-1-5-21-1-2-3-1000.bak",
                               L"S-1-5-21-", L"S-1-5-21-1-2-3-", L"S-1-5-211-2", L"S-1-12-2-1", L""})
        EXPECT_FALSE(IsPersonalAccountSid(sid)) << base::WideToUtf8(sid);
}

TEST(CheckNamedMutex, ExistsWhileSomeoneHoldsIt) {
    const std::wstring name = base::Format(L"unsupport_mutex_%u", ::GetCurrentProcessId());
    EXPECT_EQ(CheckNamedMutex(name.c_str(), 0, 0), 0);
    EXPECT_EQ(CheckNamedMutex(name.c_str(), 0, 0), 0);  // the first handle was closed at once

    base::UniqueHandle holder(::CreateMutexW(nullptr, FALSE, name.c_str()));
    EXPECT_EQ(CheckNamedMutex(name.c_str(), 0, 0), 1);
    EXPECT_EQ(CheckNamedMutex(name.c_str(), 0, 1), 1);
    holder.Close();
    EXPECT_EQ(CheckNamedMutex(name.c_str(), 0, 0), 0);

    // Asked to own it, the call keeps it for the rest of the process.
    EXPECT_EQ(CheckNamedMutex(name.c_str(), 0, 1), 0);
    EXPECT_EQ(CheckNamedMutex(name.c_str(), 0, 0), 1);
}

TEST(CheckNamedMutex, GlobalPrefixFromWindows2000On) {
    const std::wstring name = base::Format(L"unsupport_global_%u", ::GetCurrentProcessId());
    EXPECT_EQ(CheckNamedMutex(name.c_str(), 1, 1), 0);
    base::UniqueHandle global(::OpenMutexW(SYNCHRONIZE, FALSE, (L"Global\\" + name).c_str()));
    EXPECT_TRUE(global.IsValid());
    EXPECT_EQ(CheckNamedMutex(name.c_str(), 1, 0), 1);
}

TEST(CheckNamedMutex, NameTheSystemRejectsIsNoRunningProgram) {
    // Application lists name mutexes after window titles, which may hold a backslash or run long.
    const std::wstring names[] = {
        base::Format(L"unsupport_title_%u\\Document", ::GetCurrentProcessId()),
        base::Format(L"unsupport_long_%u_", ::GetCurrentProcessId()) + std::wstring(300, L'x'),
    };
    for (const std::wstring& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CheckNamedMutex(name.c_str(), 0, 0), 0);
        EXPECT_EQ(CheckNamedMutex(name.c_str(), 1, 0), 0);
    }
}

TEST(CheckNamedMutex, MutexOthersMayNotOpenCountsAsHeld) {
    const std::wstring name = base::Format(L"unsupport_locked_%u", ::GetCurrentProcessId());
    // An empty access list grants nobody else anything, as another user's mutex would.
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ACL acl;
    ASSERT_TRUE(::InitializeAcl(&acl, sizeof(acl), ACL_REVISION));
    ASSERT_TRUE(::SetSecurityDescriptorDacl(&descriptor, TRUE, &acl, FALSE));
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), &descriptor, FALSE};
    base::UniqueHandle holder(::CreateMutexW(&attributes, FALSE, name.c_str()));
    ASSERT_TRUE(holder.IsValid());
    base::UniqueHandle probe(::CreateMutexW(nullptr, FALSE, name.c_str()));
    if (probe.IsValid() || ::GetLastError() != ERROR_ACCESS_DENIED) GTEST_SKIP() << "object access lists not enforced";
    EXPECT_EQ(CheckNamedMutex(name.c_str(), 0, 0), 1);
}

std::wstring BesideTheTests(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFolder(path, MAX_PATH);
    AppendPath(path, MAX_PATH, name);
    return path;
}

TEST(GetFileVersionString, LastTranslationDecides) {
    const std::wstring dll = BesideTheTests(L"libunsupport_version_two.dll");
    struct Case {
        const wchar_t* value;
        size_t capacity;
        const wchar_t* want;
    } cases[] = {
        {L"FileVersion", 64, L"5.6.7.8"},
        {L"ProductVersion", 64, L""},  // only the first translation has it
        {L"Comments", 64, L""},
        {L"FileVersion", 4, L"5.6"},
    };
    for (const auto& c : cases) {
        wchar_t text[64] = L"stale";
        EXPECT_EQ(GetFileVersionString(text, c.capacity, dll.c_str(), c.value), 1) << c.value;
        EXPECT_STREQ(text, c.want) << c.value;
    }
}

TEST(GetFileVersionString, FileWithoutResource) {
    TestFolder folder(L"unsupport_version");
    folder.WriteFile(L"plain.txt", "no resource here");
    wchar_t text[64] = L"stale";
    EXPECT_EQ(GetFileVersionString(text, 64, folder.Path(L"plain.txt").c_str(), L"FileVersion"), 0);
    EXPECT_STREQ(text, L"");
    EXPECT_EQ(GetFileVersionString(text, 64, folder.Path(L"missing.dll").c_str(), L"FileVersion"), 0);
    EXPECT_EQ(GetFileVersionString(nullptr, 64, folder.Path(L"plain.txt").c_str(), L"FileVersion"), 0);
}

UINT g_exitFlags = 0;
DWORD g_exitReason = 0;

BOOL WINAPI RecordingExitWindows(UINT flags, DWORD reason) {
    g_exitFlags = flags;
    g_exitReason = reason;
    return TRUE;
}

TEST(RestartWindows, AsksForAPlannedRestartForAnInstallation) {
    SetExitWindowsCall(RecordingExitWindows);
    const bool restarting = RestartWindows();
    SetExitWindowsCall(nullptr);
    EXPECT_TRUE(restarting);
    EXPECT_EQ(static_cast<UINT>(EWX_REBOOT), g_exitFlags);
    // Without a reason the system's records show an unplanned shutdown.
    EXPECT_EQ(static_cast<DWORD>(SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION |
                                 SHTDN_REASON_FLAG_PLANNED),
              g_exitReason);
}

}  // namespace
