#include "TestFolder.h"
#include "base/Format.h"
#include "base/Handle.h"
#include "uninstaller/support/system/FileVersion.h"
#include "uninstaller/support/system/LocalUsers.h"
#include "uninstaller/support/system/NamedMutex.h"
#include "uninstaller/support/system/Paths.h"
#include "uninstaller/support/system/Privilege.h"
#include "uninstaller/support/system/Registry.h"
#include "uninstaller/support/system/Restart.h"

#include <gtest/gtest.h>
#include <lm.h>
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

TEST(GetSidText, ConvertsAndCuts) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(sid);
    ASSERT_TRUE(::CreateWellKnownSid(WinLocalSystemSid, nullptr, sid, &size));
    wchar_t text[128] = L"x";
    EXPECT_EQ(GetSidText(sid, text, 128), 1);
    EXPECT_STREQ(text, L"S-1-5-18");
    wchar_t small[5] = L"x";
    EXPECT_EQ(GetSidText(sid, small, 5), 1);
    EXPECT_STREQ(small, L"S-1-");
    EXPECT_EQ(GetSidText(nullptr, text, 128), 0);
    EXPECT_STREQ(text, L"");
}

std::wstring CurrentUserName() {
    wchar_t name[260] = {};
    DWORD size = 260;
    ::GetUserNameW(name, &size);
    return name;
}

TEST(EnumerateLocalUsers, ListsTheRunningUser) {
    DWORD count = 77;
    LocalUserEntry* users = EnumerateLocalUsers(&count);
    ASSERT_NE(users, nullptr);
    ASSERT_GE(count, 1u);
    bool found = false;
    for (DWORD i = 0; i < count; ++i) {
        if (_wcsicmp(users[i].userName, CurrentUserName().c_str()) != 0) continue;
        found = true;
        EXPECT_EQ(wcsncmp(users[i].sidString, L"S-1-5-", 6), 0) << users[i].sidString;
    }
    EXPECT_TRUE(found);
    ::HeapFree(::GetProcessHeap(), 0, users);
}

// A machine with more accounts than one enumeration call returns: pages of three names.
struct FakeAccounts {
    std::vector<std::wstring> names;
    DWORD pageSize = 3;
    DWORD failAtCall = 0;  // 1-based call that fails; 0 never
    DWORD calls = 0;
    int buffersOut = 0;
    std::vector<DWORD> resumeSeen;
};
FakeAccounts g_accounts;

DWORD WINAPI FakeEnum(const wchar_t* server, DWORD level, DWORD filter, BYTE** buffer, DWORD, DWORD* read,
                      DWORD* total, DWORD* resume) {
    EXPECT_EQ(server, nullptr);
    EXPECT_EQ(level, 0u);
    EXPECT_EQ(filter, 0u);
    ++g_accounts.calls;
    g_accounts.resumeSeen.push_back(*resume);
    *buffer = nullptr;
    *read = 0;
    *total = static_cast<DWORD>(g_accounts.names.size());
    if (g_accounts.calls == g_accounts.failAtCall) return ERROR_ACCESS_DENIED;
    const DWORD first = *resume;
    const DWORD count = std::min<DWORD>(g_accounts.pageSize, *total - first);
    auto* users = new USER_INFO_0[count > 0 ? count : 1];
    for (DWORD i = 0; i < count; ++i) users[i].usri0_name = const_cast<wchar_t*>(g_accounts.names[first + i].c_str());
    *buffer = reinterpret_cast<BYTE*>(users);
    ++g_accounts.buffersOut;
    *read = count;
    *resume = first + count;
    return *resume < *total ? ERROR_MORE_DATA : NERR_Success;
}

DWORD WINAPI FakeFree(void* buffer) {
    delete[] static_cast<USER_INFO_0*>(buffer);
    --g_accounts.buffersOut;
    return NERR_Success;
}

class FakeUsers : public ::testing::Test {
protected:
    void SetUp() override {
        g_accounts = FakeAccounts{};
        static const NetUserApi api = {FakeEnum, FakeFree};
        SetNetUserApi(&api);
    }
    void TearDown() override { SetNetUserApi(nullptr); }
};

TEST_F(FakeUsers, EveryPageIsListed) {
    g_accounts.names = {L"Administrator", L"Guest", CurrentUserName(), L"u4", L"u5", L"u6", L"u7"};
    DWORD count = 0;
    LocalUserEntry* users = EnumerateLocalUsers(&count);
    ASSERT_NE(users, nullptr);
    ASSERT_EQ(count, 7u);
    for (DWORD i = 0; i < count; ++i) EXPECT_EQ(std::wstring(users[i].userName), g_accounts.names[i]);
    EXPECT_EQ(wcsncmp(users[2].sidString, L"S-1-5-", 6), 0);
    EXPECT_STREQ(users[3].sidString, L"");  // an account that cannot be looked up
    EXPECT_EQ(g_accounts.calls, 3u);
    EXPECT_EQ(g_accounts.resumeSeen, (std::vector<DWORD>{0, 3, 6}));
    EXPECT_EQ(g_accounts.buffersOut, 0);
    ::HeapFree(::GetProcessHeap(), 0, users);
}

TEST_F(FakeUsers, FailuresGiveNoListOrThePagesRead) {
    g_accounts.names = {L"a", L"b", L"c", L"d"};
    g_accounts.failAtCall = 1;
    DWORD count = 55;
    EXPECT_EQ(EnumerateLocalUsers(&count), nullptr);
    EXPECT_EQ(count, 0u);

    g_accounts.calls = 0;
    g_accounts.failAtCall = 2;
    LocalUserEntry* users = EnumerateLocalUsers(&count);
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(g_accounts.buffersOut, 0);
    ::HeapFree(::GetProcessHeap(), 0, users);

    g_accounts.names.clear();
    g_accounts.calls = 0;
    g_accounts.failAtCall = 0;
    EXPECT_EQ(EnumerateLocalUsers(&count), nullptr);
    EXPECT_EQ(count, 0u);
}

DWORD WINAPI StuckEnum(const wchar_t*, DWORD, DWORD, BYTE** buffer, DWORD, DWORD* read, DWORD* total, DWORD*) {
    ++g_accounts.calls;
    *buffer = nullptr;
    *read = 0;
    *total = 5;
    return ERROR_MORE_DATA;
}

TEST_F(FakeUsers, NoProgressEndsTheWalk) {
    const NetUserApi stuck = {StuckEnum, FakeFree};
    SetNetUserApi(&stuck);
    DWORD count = 9;
    EXPECT_EQ(EnumerateLocalUsers(&count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(g_accounts.calls, 1u);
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
