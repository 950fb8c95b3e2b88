// _Setup64.dll loaded by name from the test's folder, as the uninstaller loads it, and
// called through the uninstaller's own types. What the firewall really did is checked
// against the firewall's own answers, so the tests hold on Windows and under Wine alike.
#include "uninstaller/app/firewall/SetupLibrary.h"

#include "base/Format.h"
#include "base/Handle.h"
#include "tests/standins/setup/SetupCallLog.h"

#include <gtest/gtest.h>

#include <netfw.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using setup_test::CallLine;
using setup_test::ParseCallLine;
using setup_test::ReadCallLog;

std::vector<BYTE> AdministratorsSid() {
    std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
    DWORD size = static_cast<DWORD>(sid.size());
    EXPECT_TRUE(::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid.data(), &size));
    return sid;
}

// Read from the token's group list, not through the call the library makes.
bool ProcessTokenHoldsAdministrators() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    base::UniqueHandle owner(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (!::GetTokenInformation(token, TokenGroups, buffer.data(), size, &size)) return false;
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    std::vector<BYTE> admins = AdministratorsSid();
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        const DWORD attributes = groups->Groups[i].Attributes;
        if (::EqualSid(groups->Groups[i].Sid, admins.data()))
            return (attributes & SE_GROUP_ENABLED) && !(attributes & SE_GROUP_USE_FOR_DENY_ONLY);
    }
    return false;
}

class SetupLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        callLog_ = base::Format(L"%ssetup64_%s_%u.log", temp, info->name(), ::GetCurrentProcessId());
        ::DeleteFileW(callLog_.c_str());
        ::SetEnvironmentVariableW(setup_test::kCallLogVariable, callLog_.c_str());
        library_.Reset(::LoadLibraryW(L"_Setup64.dll"));
        ASSERT_TRUE(library_) << "error " << ::GetLastError();
        checkUser_ = Export<CheckUserPrivilegeFunction>(SETUP_EXPORT_CHECK_USER_PRIVILEGE);
        removeApp_ = Export<FirewallRemoveAppFunction>(SETUP_EXPORT_REMOVE_APP);
        removePort_ = Export<FirewallRemovePortFunction>(SETUP_EXPORT_REMOVE_PORT);
        removePolicy_ = Export<FirewallRemovePolicyFunction>(SETUP_EXPORT_REMOVE_POLICY);
        ASSERT_TRUE(checkUser_ && removeApp_ && removePort_ && removePolicy_);
    }
    void TearDown() override {
        ::SetEnvironmentVariableW(setup_test::kCallLogVariable, nullptr);
        ::DeleteFileW(callLog_.c_str());
    }

    template <class Function>
    Function Export(const char* name) {
        return FindSetupExport<Function>(library_, name);
    }
    std::vector<std::wstring> Lines() const { return ReadCallLog(callLog_); }
    CallLine LastCall() const {
        const std::vector<std::wstring> lines = Lines();
        return lines.empty() ? CallLine() : ParseCallLine(lines.back());
    }

    std::wstring callLog_;
    base::UniqueModule library_;
    CheckUserPrivilegeFunction checkUser_ = nullptr;
    FirewallRemoveAppFunction removeApp_ = nullptr;
    FirewallRemovePortFunction removePort_ = nullptr;
    FirewallRemovePolicyFunction removePolicy_ = nullptr;
};

TEST_F(SetupLibraryTest, RightsCheckAnswersWhatTheTokenHolds) {
    const bool admin = ProcessTokenHoldsAdministrators();
    DWORD detail = 0xDEADBEEF;
    EXPECT_EQ(checkUser_(0, &detail), admin ? 1 : 0);
    EXPECT_EQ(detail, admin ? 0u : static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(checkUser_(0, nullptr), admin ? 1 : 0);
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{base::Format(L"CheckUserPrivilege 0 -> %d detail=%u", admin ? 1 : 0,
                                                               detail),
                                                  base::Format(L"CheckUserPrivilege 0 -> %d detail=%u", admin ? 1 : 0,
                                                               detail)}));
}

// An administrator's token with User Account Control filtering holds the group for deny
// only; a thread impersonating such a token has no administrator's rights.
TEST_F(SetupLibraryTest, RightsRefusedWhenAdministratorsIsDenyOnly) {
    std::vector<BYTE> admins = AdministratorsSid();
    HANDLE process = nullptr;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY,
                                   &process));
    base::UniqueHandle processToken(process);
    SID_AND_ATTRIBUTES disabled = {admins.data(), 0};
    HANDLE restricted = nullptr;
    ASSERT_TRUE(::CreateRestrictedToken(process, 0, 1, &disabled, 0, nullptr, 0, nullptr, &restricted));
    base::UniqueHandle restrictedToken(restricted);
    HANDLE impersonation = nullptr;
    ASSERT_TRUE(::DuplicateToken(restricted, SecurityImpersonation, &impersonation));
    base::UniqueHandle impersonationToken(impersonation);

    int result = -1;
    DWORD detail = 0;
    std::thread([&] {
        if (!::SetThreadToken(nullptr, impersonation)) return;
        result = checkUser_(0, &detail);
        ::RevertToSelf();
    }).join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(detail, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(LastCall().call, L"CheckUserPrivilege 0");
}

TEST_F(SetupLibraryTest, ArgumentsThatNameNoEntryAreRefusedWithoutAskingTheFirewall) {
    struct Case {
        int result;
        std::wstring line;
    };
    const Case cases[] = {
        {removeApp_(nullptr), L"WindowsFirewallRemoveApp (null) -> 0 invalid"},
        {removeApp_(L""), L"WindowsFirewallRemoveApp  -> 0 invalid"},
        {removePort_(2, 80), L"WindowsFirewallRemovePort 2 80 -> 0 invalid"},
        {removePort_(-1, 80), L"WindowsFirewallRemovePort -1 80 -> 0 invalid"},
        {removePort_(0, 0), L"WindowsFirewallRemovePort 0 0 -> 0 invalid"},
        {removePort_(1, 65536), L"WindowsFirewallRemovePort 1 65536 -> 0 invalid"},
        {removePort_(0, -80), L"WindowsFirewallRemovePort 0 -80 -> 0 invalid"},
        {removePolicy_(nullptr), L"WindowsFirewallRemovePolicy (null) -> 0 invalid"},
        {removePolicy_(L""), L"WindowsFirewallRemovePolicy  -> 0 invalid"},
    };
    const std::vector<std::wstring> lines = Lines();
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].result, 0) << i;
        EXPECT_EQ(lines[i], cases[i].line);
    }
}

// The answer follows what the firewall reported: 1 removed, 2 not there, 0 refused with
// the firewall's code in the log.
TEST_F(SetupLibraryTest, AnswerAgreesWithTheFirewallsReport) {
    const std::wstring app = base::Format(L"C:\\Program Files\\Setup64 Test %u\\absent.exe", ::GetCurrentProcessId());
    const std::wstring rule = base::Format(L"Setup64 Test Rule %u", ::GetCurrentProcessId());
    const int results[] = {removeApp_(app.c_str()), removePort_(0, 19540), removePort_(1, 53),
                           removePolicy_(rule.c_str())};
    const std::wstring calls[] = {L"WindowsFirewallRemoveApp " + app, L"WindowsFirewallRemovePort 0 19540",
                                  L"WindowsFirewallRemovePort 1 53", L"WindowsFirewallRemovePolicy " + rule};
    const std::vector<std::wstring> lines = Lines();
    ASSERT_EQ(lines.size(), std::size(calls));
    for (size_t i = 0; i < std::size(calls); ++i) {
        const CallLine line = ParseCallLine(lines[i]);
        EXPECT_EQ(line.call, calls[i]);
        EXPECT_EQ(line.result, results[i]) << lines[i];
        if (results[i] == 1)
            EXPECT_EQ(line.outcome, L"removed");
        else if (results[i] == 2)
            EXPECT_EQ(line.outcome, L"absent");
        else
            EXPECT_EQ(line.outcome.rfind(L"failed 0x8", 0), 0u) << lines[i];
        RecordProperty(base::WideToUtf8(calls[i]).c_str(), base::WideToUtf8(line.outcome));
    }
}

// Each call joins COM on the caller's thread and leaves it as it was: a thread without
// COM has none afterwards, and a thread in a single-threaded apartment keeps it and is
// served in it.
TEST_F(SetupLibraryTest, CallerThreadsApartmentIsKept) {
    const std::wstring rule = base::Format(L"Setup64 Apartment Rule %u", ::GetCurrentProcessId());
    HRESULT afterPlainThread = E_FAIL;
    std::thread([&] {
        removePolicy_(rule.c_str());
        afterPlainThread = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (SUCCEEDED(afterPlainThread)) ::CoUninitialize();
    }).join();
    EXPECT_EQ(afterPlainThread, S_OK) << "the call left COM initialised on the thread";

    HRESULT afterStaThread = E_FAIL;
    std::thread([&] {
        if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return;
        removePolicy_(rule.c_str());
        afterStaThread = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (SUCCEEDED(afterStaThread)) ::CoUninitialize();
        ::CoUninitialize();
    }).join();
    EXPECT_EQ(afterStaThread, S_FALSE) << "the caller's apartment was left or changed";
    for (const std::wstring& line : Lines())
        EXPECT_EQ(line.find(L"0x80010106"), std::wstring::npos) << "RPC_E_CHANGED_MODE reached the answer: " << line;
}

TEST_F(SetupLibraryTest, CallLogKeepsOneLinePerCallAndItsText) {
    removeApp_(L"C:\\Gr\u00f6\u00dfe\\\u65e5\u672c.exe");
    removePolicy_(L"two\r\nlines\t");
    const std::vector<std::wstring> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(ParseCallLine(lines[0]).call, L"WindowsFirewallRemoveApp C:\\Gr\u00f6\u00dfe\\\u65e5\u672c.exe");
    EXPECT_EQ(ParseCallLine(lines[1]).call, L"WindowsFirewallRemovePolicy two??lines?");

    ::SetEnvironmentVariableW(setup_test::kCallLogVariable, nullptr);
    ::DeleteFileW(callLog_.c_str());
    removePort_(0, 80);
    EXPECT_EQ(::GetFileAttributesW(callLog_.c_str()), INVALID_FILE_ATTRIBUTES) << "a log without the variable";
}

// Where the firewall keeps what is added (Windows), the entries really go; a firewall
// that keeps nothing or cannot look an entry up (Wine) cannot show it.
TEST_F(SetupLibraryTest, RuleAddedIsRemovedWhereTheFirewallKeepsRules) {
    base::ComApartment apartment;
    base::ComPtr<INetFwPolicy2> policy;
    base::ComPtr<INetFwRules> rules;
    ASSERT_TRUE(SUCCEEDED(::CoCreateInstance(__uuidof(NetFwPolicy2), nullptr, CLSCTX_INPROC_SERVER,
                                             IID_PPV_ARGS(policy.Out()))) &&
                SUCCEEDED(policy->get_Rules(rules.Out())));
    const std::wstring name = base::Format(L"Setup64 Test Rule %u", ::GetCurrentProcessId());
    const base::UniqueBstr bstrName(::SysAllocString(name.c_str()));
    for (int i = 0; i < 2; ++i) {
        base::ComPtr<INetFwRule> rule;
        ASSERT_TRUE(SUCCEEDED(::CoCreateInstance(__uuidof(NetFwRule), nullptr, CLSCTX_INPROC_SERVER,
                                                 IID_PPV_ARGS(rule.Out()))));
        rule->put_Name(bstrName.Get());
        rule->put_Protocol(i == 0 ? NET_FW_IP_PROTOCOL_TCP : NET_FW_IP_PROTOCOL_UDP);
        rule->put_Action(NET_FW_ACTION_ALLOW);
        rules->Add(rule.Get());
    }
    base::ComPtr<INetFwRule> found;
    if (FAILED(rules->Item(bstrName.Get(), found.Out()))) GTEST_SKIP() << "this firewall keeps no rule it is given";

    EXPECT_EQ(removePolicy_(name.c_str()), 1) << "both rules of the name";
    EXPECT_TRUE(FAILED(rules->Item(bstrName.Get(), found.Out())));
    EXPECT_EQ(removePolicy_(name.c_str()), 2);
}

TEST_F(SetupLibraryTest, ApplicationAndPortAddedAreRemovedWhereTheFirewallKeepsThem) {
    base::ComApartment apartment;
    base::ComPtr<INetFwMgr> manager;
    base::ComPtr<INetFwPolicy> policy;
    base::ComPtr<INetFwProfile> profile;
    base::ComPtr<INetFwAuthorizedApplications> applications;
    base::ComPtr<INetFwOpenPorts> ports;
    ASSERT_TRUE(
        SUCCEEDED(::CoCreateInstance(__uuidof(NetFwMgr), nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(manager.Out()))) &&
        SUCCEEDED(manager->get_LocalPolicy(policy.Out())) && SUCCEEDED(policy->get_CurrentProfile(profile.Out())) &&
        SUCCEEDED(profile->get_AuthorizedApplications(applications.Out())) &&
        SUCCEEDED(profile->get_GloballyOpenPorts(ports.Out())));

    const std::wstring neverAdded = base::Format(L"C:\\Setup64 Never Added %u.exe", ::GetCurrentProcessId());
    const base::UniqueBstr bstrNeverAdded(::SysAllocString(neverAdded.c_str()));
    base::ComPtr<INetFwAuthorizedApplication> application;
    base::ComPtr<INetFwOpenPort> port;
    if (SUCCEEDED(applications->Item(bstrNeverAdded.Get(), application.Out())) ||
        SUCCEEDED(ports->Item(40999, NET_FW_IP_PROTOCOL_UDP, port.Out())))
        GTEST_SKIP() << "this firewall reports entries that were never added";

    const std::wstring path = base::Format(L"C:\\Setup64 Test %u.exe", ::GetCurrentProcessId());
    const base::UniqueBstr bstrPath(::SysAllocString(path.c_str()));
    const base::UniqueBstr bstrName(::SysAllocString(L"Setup64 Test"));
    ASSERT_TRUE(SUCCEEDED(::CoCreateInstance(__uuidof(NetFwAuthorizedApplication), nullptr, CLSCTX_INPROC_SERVER,
                                             IID_PPV_ARGS(application.Out()))));
    application->put_ProcessImageFileName(bstrPath.Get());
    application->put_Name(bstrName.Get());
    ASSERT_TRUE(SUCCEEDED(applications->Add(application.Get())));
    ASSERT_TRUE(SUCCEEDED(
        ::CoCreateInstance(__uuidof(NetFwOpenPort), nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(port.Out()))));
    port->put_Port(40999);
    port->put_Protocol(NET_FW_IP_PROTOCOL_UDP);
    port->put_Name(bstrName.Get());
    ASSERT_TRUE(SUCCEEDED(ports->Add(port.Get())));

    EXPECT_EQ(removeApp_(path.c_str()), 1);
    EXPECT_TRUE(FAILED(applications->Item(bstrPath.Get(), application.Out())));
    EXPECT_EQ(removeApp_(path.c_str()), 2);
    EXPECT_EQ(removePort_(1, 40999), 1);
    EXPECT_TRUE(FAILED(ports->Item(40999, NET_FW_IP_PROTOCOL_UDP, port.Out())));
    EXPECT_EQ(removePort_(1, 40999), 2);
}

}  // namespace
