#include "uninstaller/support/services/Services.h"

#include "base/DebugOut.h"
#include "FakeServiceManager.h"
#include "base/Format.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/system/OsKind.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr WORD kInstall = 1;
constexpr WORD kVersionCheck = 3;
constexpr WORD kInstalledCheck = 4;

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.rfind(L'\\') + 1);
}

std::wstring VersionedService() { return ProgramFolder() + L"unsupport_test_service.exe"; }
std::wstring PlainService() { return ProgramFolder() + L"unsupport_test_service_plain.exe"; }
std::wstring NoFileVersionService() { return ProgramFolder() + L"unsupport_test_service_nofileversion.exe"; }

struct ServiceHandle {
    explicit ServiceHandle(SC_HANDLE h) : h(h) {}
    ~ServiceHandle() {
        if (h) ::CloseServiceHandle(h);
    }
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
    SC_HANDLE h;
};

// A service name of this test run; whatever the test leaves behind is removed at the end,
// its process included.
class TestServiceName {
public:
    explicit TestServiceName(const wchar_t* tag)
        : name_(base::Format(L"ZvTestSvc_%u_%s", ::GetCurrentProcessId(), tag)) {}
    ~TestServiceName() { Remove(); }
    TestServiceName(const TestServiceName&) = delete;
    TestServiceName& operator=(const TestServiceName&) = delete;

    const wchar_t* get() const { return name_.c_str(); }

    void EndProcess() const {
        DWORD pid = ProcessId();
        if (!pid) return;
        HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
        if (!process) return;
        ::TerminateProcess(process, 1);
        ::WaitForSingleObject(process, 5000);
        ::CloseHandle(process);
    }

    DWORD ProcessId() const {
        ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
        ServiceHandle service(::OpenServiceW(manager.h, name_.c_str(), SERVICE_QUERY_STATUS));
        SERVICE_STATUS_PROCESS status = {};
        DWORD needed = 0;
        if (!service.h || !::QueryServiceStatusEx(service.h, SC_STATUS_PROCESS_INFO,
                                                  reinterpret_cast<BYTE*>(&status), sizeof(status), &needed)) {
            return 0;
        }
        return status.dwProcessId;
    }

    // Waits until the manager has forgotten the service (a deleted service goes
    // when its process and its last handle are gone).
    bool WaitGone() const {
        for (int i = 0; i < 100; ++i) {
            if (!IsServiceInstalled(name_.c_str())) return true;
            ::Sleep(50);
        }
        return false;
    }

private:
    void Remove() const {
        EndProcess();
        {
            ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
            ServiceHandle service(::OpenServiceW(manager.h, name_.c_str(), DELETE));
            if (service.h) ::DeleteService(service.h);
        }
        WaitGone();
    }

    std::wstring name_;
};

struct ServiceConfig {
    std::wstring imagePath;
    DWORD type = 0;
    DWORD start = 0;
    std::wstring account;
    std::wstring description;
    bool describedAtAll = false;
};

ServiceConfig QueryConfig(const wchar_t* name) {
    ServiceConfig config;
    ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    ServiceHandle service(::OpenServiceW(manager.h, name, SERVICE_QUERY_CONFIG));
    if (!service.h) return config;
    DWORD needed = 0;
    ::QueryServiceConfigW(service.h, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed + 16);
    auto* raw = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (::QueryServiceConfigW(service.h, raw, static_cast<DWORD>(buffer.size()), &needed)) {
        config.imagePath = raw->lpBinaryPathName;
        config.type = raw->dwServiceType;
        config.start = raw->dwStartType;
        config.account = raw->lpServiceStartName ? raw->lpServiceStartName : L"";
    }
    needed = 0;
    ::QueryServiceConfig2W(service.h, SERVICE_CONFIG_DESCRIPTION, nullptr, 0, &needed);
    std::vector<BYTE> text(needed + 16);
    auto* description = reinterpret_cast<SERVICE_DESCRIPTIONW*>(text.data());
    if (::QueryServiceConfig2W(service.h, SERVICE_CONFIG_DESCRIPTION, text.data(), static_cast<DWORD>(text.size()),
                               &needed) &&
        description->lpDescription) {
        config.describedAtAll = true;
        config.description = description->lpDescription;
    }
    return config;
}

// The dependency list as the manager keeps it, terminators included ("" when none).
std::wstring StoredDependencies(const wchar_t* name) {
    std::wstring key = base::Format(L"System\\CurrentControlSet\\Services\\%s", name);
    wchar_t list[128] = {};
    DWORD size = sizeof(list);
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"DependOnService", RRF_RT_REG_MULTI_SZ | RRF_NOEXPAND,
                       nullptr, list, &size) != ERROR_SUCCESS) {
        return L"";
    }
    return std::wstring(list, size / sizeof(wchar_t));
}

DWORD CurrentState(const wchar_t* name) {
    ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    ServiceHandle service(::OpenServiceW(manager.h, name, SERVICE_QUERY_STATUS));
    SERVICE_STATUS status = {};
    if (!service.h || !::QueryServiceStatus(service.h, &status)) return 0;
    return status.dwCurrentState;
}

std::wstring ParametersKey(const wchar_t* name) {
    return base::Format(L"System\\CurrentControlSet\\Services\\%s\\Parameters", name);
}

std::wstring RecordedVersion(const wchar_t* name) {
    wchar_t text[300] = {};
    DWORD size = sizeof(text) - sizeof(wchar_t);
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, ParametersKey(name).c_str(), L"ProductVersion", RRF_RT_REG_SZ, nullptr,
                       text, &size) != ERROR_SUCCESS) {
        return L"<none>";
    }
    return text;
}

void SetRecordedVersion(const wchar_t* name, const wchar_t* version) {
    if (!version) {
        ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, ParametersKey(name).c_str(), L"ProductVersion");
        return;
    }
    ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, ParametersKey(name).c_str(), L"ProductVersion", REG_SZ, version,
                      static_cast<DWORD>((std::wcslen(version) + 1) * sizeof(wchar_t)));
}

class ServicesTest : public testing::Test {
protected:
    void SetUp() override { SetServiceWaits(ServiceWaits{50, 100, 20, 10}); }
    void TearDown() override { SetServiceWaits(DefaultServiceWaits()); }

    ResultCode Install(const TestServiceName& name, const std::wstring& exe, const wchar_t* commandLine = L"",
                       WORD mode = kInstall, int* returned = nullptr) {
        ResultCode code = RESULT_SUCCESS;
        int r = ZvServiceInstall(name.get(), exe.c_str(), L"Service for the tests", commandLine, nullptr, 0, mode,
                                 &code);
        if (returned) *returned = r;
        return code;
    }
};

TEST_F(ServicesTest, InstallCreatesStartsAndRecordsTheVersion) {
    TestServiceName name(L"install");
    const wchar_t dependencies[] = L"Tcpip\0Afd\0";  // the literal adds the closing terminator
    static_assert(sizeof(dependencies) == 22);
    ResultCode code = RESULT_BAD_ARGUMENT;
    EXPECT_EQ(ZvServiceInstall(name.get(), VersionedService().c_str(), L"Zv test service", L" -x", dependencies,
                               sizeof(dependencies), kInstall, &code),
              1);
    EXPECT_EQ(code, RESULT_SUCCESS);
    EXPECT_TRUE(IsServiceInstalled(name.get()));

    ServiceConfig config = QueryConfig(name.get());
    EXPECT_EQ(config.imagePath, L"\"" + VersionedService() + L"\" /service -x");
    EXPECT_EQ(StoredDependencies(name.get()), std::wstring(L"Tcpip\0Afd\0", 11));
    EXPECT_EQ(config.type, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
    EXPECT_EQ(config.start, static_cast<DWORD>(SERVICE_AUTO_START));
    EXPECT_EQ(config.description, L"Zv test service");
    EXPECT_EQ(RecordedVersion(name.get()), L"1.3.0.0");
}

TEST_F(ServicesTest, LogsEveryStageAndTheFrame) {
    std::vector<std::wstring> lines;
    base::SetDebugSink([&lines](std::wstring_view line) { lines.emplace_back(line); });
    LogFlags = LOGFLAG_DEBUGGER;
    TestServiceName name(L"logged");
    EXPECT_EQ(Install(name, VersionedService()), RESULT_SUCCESS);
    EXPECT_EQ(Install(name, VersionedService(), L"", kVersionCheck), RESULT_SAME_COMPONENT);
    ResultCode code = RESULT_SUCCESS;
    ZvServiceUninstall(name.get(), &code);
    ResetLog();
    base::SetDebugSink(nullptr);

    // Each frame names the two folders; their paths depend on the machine.
    std::vector<std::wstring> stages;
    int folderLines = 0;
    for (const std::wstring& line : lines) {
        if (line.rfind(L"  System Folder : ", 0) == 0 || line.rfind(L"  Windows Folder : ", 0) == 0) {
            ++folderLines;
        } else {
            stages.push_back(line);
        }
    }
    EXPECT_EQ(folderLines, 6);
    const std::vector<std::wstring> want = {
        L"---ZvServiceInstall()---",
        L"[1] Check Service Information",
        L"  --> Service is New Write.",
        L"[2] Get Service Version Information",
        L"\u30d5\u30a1\u30a4\u30eb\u30d0\u30fc\u30b8\u30e7\u30f3 1.3.0.0",
        L"  --> Version is higher than Original.",
        L"[3] Uninstall Service",
        L"[4] Install Service",
        L"  Service Install.",
        L"---ZvServiceInstall(0)---",
        L"---ZvServiceInstall()---",
        L"[1] Check Service Information",
        L"  --> Service is Over Write.",
        L"[2] Get Service Version Information",
        L"\u30d5\u30a1\u30a4\u30eb\u30d0\u30fc\u30b8\u30e7\u30f3 1.3.0.0",
        L"\u65e2\u5b58\u30d5\u30a1\u30a4\u30eb\u30d0\u30fc\u30b8\u30e7\u30f3 1.3.0.0",
        L"  --> Version is same.",
        L"---ZvServiceInstall(8)---",
        L"---ZvServiceUninstall()---",
        L"[1] Check Service Information",
        L"[2] Uninstall Service",
        L"---ZvServiceUninstall(0)---",
    };
    EXPECT_EQ(stages, want);
}

TEST_F(ServicesTest, DependencyListsAreClosedWhateverLengthIsGiven) {
    const wchar_t list[] = L"Tcpip\0Afd\0";
    // Whole list, without its closing terminator, cut inside a character, cut inside a name.
    const DWORD lengths[] = {22, 20, 19, 16};
    for (DWORD bytes : lengths) {
        SCOPED_TRACE(bytes);
        TestServiceName name(base::Format(L"deps%u", bytes).c_str());
        EXPECT_EQ(CreateAndStartService(name.get(), PlainService().c_str(), nullptr, L"", list, bytes, nullptr), 1);
        EXPECT_EQ(StoredDependencies(name.get()),
                  bytes >= 19 ? std::wstring(L"Tcpip\0Afd\0", 11) : std::wstring(L"Tcpip\0Af\0", 10));
    }
}

TEST_F(ServicesTest, ImagePathGluesTheCommandLineAndDescriptionMayBeEmpty) {
    struct {
        const wchar_t* commandLine;
        const wchar_t* description;
        const wchar_t* tail;
    } cases[] = {
        {L" -a b", L"", L"\" /service -a b"},
        {L"-a", nullptr, L"\" /service-a"},
        {nullptr, L"d", L"\" /service"},
    };
    int i = 0;
    for (const auto& c : cases) {
        TestServiceName name(base::Format(L"image%d", i++).c_str());
        ASSERT_EQ(CreateAndStartService(name.get(), PlainService().c_str(), c.description, c.commandLine, nullptr, 0,
                                        nullptr),
                  1);
        ServiceConfig config = QueryConfig(name.get());
        EXPECT_EQ(config.imagePath, L"\"" + PlainService() + c.tail);
        EXPECT_EQ(StoredDependencies(name.get()), L"");
        EXPECT_EQ(config.description, c.description ? c.description : L"");
    }
}

TEST_F(ServicesTest, ExecutableWithoutVersionIsRecordedAsZero) {
    // No version resource at all, and one whose translation has no "FileVersion" text.
    const std::wstring executables[] = {PlainService(), NoFileVersionService()};
    int i = 0;
    for (const std::wstring& exe : executables) {
        SCOPED_TRACE(exe);
        TestServiceName name(base::Format(L"plain%d", i++).c_str());
        int returned = 0;
        EXPECT_EQ(Install(name, exe, L"", kInstall, &returned), RESULT_SUCCESS);
        EXPECT_EQ(returned, 1);
        EXPECT_EQ(RecordedVersion(name.get()), L"0.0.0.0");
        long long installed = -1, fresh = -1;
        wchar_t text[64];
        EXPECT_EQ(GetServiceVersions(name.get(), exe.c_str(), 1, &installed, &fresh, text, sizeof(text)), 1);
        EXPECT_STREQ(text, L"0.0.0.0");
        EXPECT_EQ(fresh, 0);
        EXPECT_EQ(installed, 0);
    }
}

TEST_F(ServicesTest, VersionCheckComparesWithTheRecord) {
    TestServiceName name(L"vcheck");
    ASSERT_EQ(Install(name, VersionedService()), RESULT_SUCCESS);
    const DWORD pid = name.ProcessId();
    struct {
        const wchar_t* recorded;  // nullptr: no record
        long long number;
        ResultCode code;
    } cases[] = {
        {L"1.3.0", 130, RESULT_SAME_COMPONENT},
        {L"1.3.0.9", 130, RESULT_SAME_COMPONENT},
        {L"1.2.9", 129, RESULT_OLD_COMPONENT},
        {L"1.4", 140, RESULT_NEW_COMPONENT},
        {L"1.2.10", 130, RESULT_SAME_COMPONENT},
        {L"2", 200, RESULT_NEW_COMPONENT},
        {nullptr, 0, RESULT_OLD_COMPONENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recorded ? c.recorded : L"none");
        SetRecordedVersion(name.get(), c.recorded);
        int returned = 0;
        EXPECT_EQ(Install(name, VersionedService(), L"", kVersionCheck, &returned), c.code);
        EXPECT_EQ(returned, 1);
        long long installed = -1, fresh = -1;
        wchar_t text[64];
        EXPECT_EQ(GetServiceVersions(name.get(), VersionedService().c_str(), 1, &installed, &fresh, text,
                                     sizeof(text)),
                  1);
        EXPECT_EQ(installed, c.number);
        EXPECT_EQ(fresh, 130);
        EXPECT_STREQ(text, L"1.3.0.0");
        EXPECT_EQ(RecordedVersion(name.get()), c.recorded ? c.recorded : L"<none>");
    }
    // A check never reinstalls the service.
    EXPECT_EQ(name.ProcessId(), pid);
}

TEST_F(ServicesTest, InstalledCheckOnlyTellsWhetherTheServiceExists) {
    TestServiceName name(L"icheck");
    int returned = 0;
    EXPECT_EQ(Install(name, VersionedService(), L"", kInstalledCheck, &returned), RESULT_NOT_INSTALLED);
    EXPECT_EQ(returned, 1);
    EXPECT_FALSE(IsServiceInstalled(name.get()));
    ASSERT_EQ(Install(name, VersionedService()), RESULT_SUCCESS);
    // Only the low byte of the mode counts.
    EXPECT_EQ(Install(name, PlainService(), L"", 0x0100 | kInstalledCheck), RESULT_INSTALLED);
    EXPECT_EQ(RecordedVersion(name.get()), L"1.3.0.0");
}

TEST_F(ServicesTest, ReinstallReplacesTheRunningService) {
    TestServiceName name(L"again");
    ASSERT_EQ(Install(name, VersionedService()), RESULT_SUCCESS);
    const DWORD first = name.ProcessId();
    EXPECT_EQ(Install(name, PlainService(), L" -second"), RESULT_SUCCESS);
    EXPECT_EQ(QueryConfig(name.get()).imagePath, L"\"" + PlainService() + L"\" /service -second");
    EXPECT_EQ(RecordedVersion(name.get()), L"0.0.0.0");
    EXPECT_NE(name.ProcessId(), first);
    EXPECT_EQ(CurrentState(name.get()), static_cast<DWORD>(SERVICE_RUNNING));
}

TEST_F(ServicesTest, ArgumentsAndMissingExecutable) {
    TestServiceName name(L"args");
    ResultCode code = RESULT_SUCCESS;
    EXPECT_EQ(ZvServiceInstall(name.get(), VersionedService().c_str(), nullptr, L"", nullptr, 0, kInstall, nullptr), 0);
    EXPECT_EQ(ZvServiceInstall(L"", VersionedService().c_str(), nullptr, L"", nullptr, 0, kInstall, &code), 0);
    EXPECT_EQ(code, RESULT_BAD_ARGUMENT);
    code = RESULT_SUCCESS;
    EXPECT_EQ(ZvServiceInstall(name.get(), nullptr, nullptr, L"", nullptr, 0, kInstall, &code), 0);
    EXPECT_EQ(code, RESULT_BAD_ARGUMENT);
    std::wstring missing = ProgramFolder() + L"no_such_service.exe";
    EXPECT_EQ(ZvServiceInstall(name.get(), missing.c_str(), nullptr, L"", nullptr, 0, kInstall, &code), 0);
    EXPECT_EQ(code, RESULT_FILE_MISSING);
    EXPECT_FALSE(IsServiceInstalled(name.get()));
    EXPECT_EQ(ZvServiceUninstall(name.get(), nullptr), 0);
    EXPECT_EQ(ZvServiceUninstall(nullptr, &code), 0);
    EXPECT_EQ(code, RESULT_BAD_ARGUMENT);
}

TEST_F(ServicesTest, WindowsNt4AndOlderAreNoTarget) {
    SetOsVersionSource([](OsVersionFacts* facts) {
        *facts = {};
        facts->platformId = VER_PLATFORM_WIN32_NT;
        facts->majorVersion = 4;
        return 1;
    });
    TestServiceName name(L"nt4");
    ResultCode code = RESULT_SUCCESS;
    EXPECT_EQ(ZvServiceInstall(name.get(), VersionedService().c_str(), nullptr, L"", nullptr, 0, kInstall, &code), 1);
    EXPECT_EQ(code, RESULT_NOT_TARGET_OS);
    code = RESULT_SUCCESS;
    EXPECT_EQ(ZvServiceUninstall(name.get(), &code), 1);
    EXPECT_EQ(code, RESULT_NOT_TARGET_OS);
    SetOsVersionSource(nullptr);
    EXPECT_FALSE(IsServiceInstalled(name.get()));
}

TEST_F(ServicesTest, StartThatNeverComesIsReported) {
    SetServiceWaits(ServiceWaits{50, 10, 20, 10});
    TestServiceName name(L"hangstart");
    int returned = 1;
    EXPECT_EQ(Install(name, VersionedService(), L" -hangstart", kInstall, &returned), RESULT_SERVICE_RESTART_FAILED);
    EXPECT_EQ(returned, 0);
    EXPECT_TRUE(IsServiceInstalled(name.get()));
    EXPECT_EQ(RecordedVersion(name.get()), L"1.3.0.0");
    EXPECT_EQ(CurrentState(name.get()), static_cast<DWORD>(SERVICE_START_PENDING));
}

TEST_F(ServicesTest, UninstallOfMissingRunningAndStubbornServices) {
    {
        TestServiceName name(L"missing");
        ResultCode code = RESULT_SUCCESS;
        EXPECT_EQ(ZvServiceUninstall(name.get(), &code), 1);
        EXPECT_EQ(code, RESULT_NOT_INSTALLED);
    }
    {
        TestServiceName name(L"running");
        ASSERT_EQ(Install(name, VersionedService()), RESULT_SUCCESS);
        ASSERT_EQ(CurrentState(name.get()), static_cast<DWORD>(SERVICE_RUNNING));
        ResultCode code = RESULT_BAD_ARGUMENT;
        EXPECT_EQ(ZvServiceUninstall(name.get(), &code), 1);
        EXPECT_EQ(code, RESULT_SUCCESS);
        EXPECT_TRUE(name.WaitGone());
    }
    {
        TestServiceName name(L"refusestop");
        ASSERT_EQ(Install(name, VersionedService(), L" -refusestop"), RESULT_SUCCESS);
        ResultCode code = RESULT_SUCCESS;
        EXPECT_EQ(ZvServiceUninstall(name.get(), &code), 0);
        EXPECT_EQ(code, RESULT_REMOVE_FAILED);
        EXPECT_TRUE(IsServiceInstalled(name.get()));
        EXPECT_EQ(CurrentState(name.get()), static_cast<DWORD>(SERVICE_RUNNING));
    }
    {
        TestServiceName name(L"hangstop");
        ASSERT_EQ(Install(name, VersionedService(), L" -hangstop"), RESULT_SUCCESS);
        ResultCode code = RESULT_SUCCESS;
        DWORD started = ::GetTickCount();
        EXPECT_EQ(ZvServiceUninstall(name.get(), &code), 0);
        EXPECT_EQ(code, RESULT_SERVICE_STOP_FAILED);
        // Twenty polls 50 ms apart; the tick count may lag the real time by one timer period.
        EXPECT_GE(::GetTickCount() - started, 20u * 50u - 50u);
        // Deleted: it goes as soon as its process does.
        name.EndProcess();
        EXPECT_TRUE(name.WaitGone());
    }
}

TEST_F(ServicesTest, ReinstallOfAServiceThatWillNotStopReportsTheStopBound) {
    TestServiceName name(L"hangreinstall");
    ASSERT_EQ(Install(name, VersionedService(), L" -hangstop"), RESULT_SUCCESS);
    int returned = 1;
    EXPECT_EQ(Install(name, PlainService(), L"", kInstall, &returned), RESULT_SERVICE_STOP_FAILED);
    EXPECT_EQ(returned, 0);
    // Deleted, not replaced: it goes with its process.
    name.EndProcess();
    EXPECT_TRUE(name.WaitGone());
}

TEST_F(ServicesTest, ManagerThatCannotBeAskedIsNoMissingService) {
    TestServiceName name(L"unasked");
    ASSERT_EQ(Install(name, VersionedService()), RESULT_SUCCESS);
    DWORD error = 0;
    {
        FakeServiceManager refusing;
        refusing.name = name.get();
        refusing.managerError = ERROR_ACCESS_DENIED;
        EXPECT_EQ(QueryServiceInstalled(name.get(), &error), ServicePresence::Unknown);
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(IsServiceInstalled(name.get()), 0);
        int returned = 1;
        EXPECT_EQ(Install(name, VersionedService(), L"", kInstalledCheck, &returned), RESULT_REGISTRY_READ_FAILED);
        EXPECT_EQ(returned, 0);
        ResultCode code = RESULT_SUCCESS;
        EXPECT_EQ(ZvServiceUninstall(name.get(), &code), 0);
        EXPECT_EQ(code, RESULT_REGISTRY_READ_FAILED);
    }

    EXPECT_EQ(QueryServiceInstalled(name.get(), &error), ServicePresence::Installed);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(CurrentState(name.get()), static_cast<DWORD>(SERVICE_RUNNING));
    const std::wstring upper = base::Format(L"ZVTESTSVC_%u_UNASKED", ::GetCurrentProcessId());
    EXPECT_EQ(QueryServiceInstalled(upper.c_str(), nullptr), ServicePresence::Installed);
    EXPECT_EQ(QueryServiceInstalled(L"ZvTestSvc_never_created", nullptr), ServicePresence::Missing);
    EXPECT_EQ(QueryServiceInstalled(L"", nullptr), ServicePresence::Missing);
}

TEST(ServiceRemoval, OrdinaryStatesOfAServiceAreNoFailure) {
    // The bound is three polls; -1 keeps a service pending for ever.
    SetServiceWaits(ServiceWaits{0, 3, 3, 0});
    const struct {
        const char* what;
        DWORD state;
        int pendingQueries;
        DWORD stateAtStopRequest;  // what the service has become when the request comes
        DWORD stopError;
        int stopQueries;
        bool markedBefore;
        DWORD deleteError;
        int opensBeforeGone;
        ResultCode code;
        int returned;
        int stopRequests;
        bool deletionAsked;
    } cases[] = {
        {"running: stopped and deleted", SERVICE_RUNNING, 0, 0, 0, 1, false, 0, -1, RESULT_SUCCESS, 1, 1, true},
        {"stopped already", SERVICE_STOPPED, 0, 0, 0, 1, false, 0, -1, RESULT_SUCCESS, 1, 0, true},
        {"still stopping: waited for", SERVICE_STOP_PENDING, 2, 0, 0, 1, false, 0, -1, RESULT_SUCCESS, 1, 0, true},
        {"stopped on its own between the look and the request", SERVICE_RUNNING, 0, SERVICE_STOPPED, 0, 1, false,
         0, -1, RESULT_SUCCESS, 1, 1, true},
        {"still starting: waited for, then stopped", SERVICE_START_PENDING, 2, 0, 0, 1, false, 0, -1,
         RESULT_SUCCESS, 1, 1, true},
        {"starting again when the request comes: waited for, asked again", SERVICE_RUNNING, 0,
         SERVICE_START_PENDING, 0, 1, false, 0, -1, RESULT_SUCCESS, 1, 2, true},
        {"stopping already when the request comes", SERVICE_RUNNING, 0, SERVICE_STOP_PENDING, 0, 1, false, 0, -1,
         RESULT_SUCCESS, 1, 1, true},
        {"marked for deletion by another program: done, a restart is due", SERVICE_RUNNING, 0, 0, 0, 1, true, 0,
         -1, RESULT_RESTART_REQUIRED, 1, 1, true},
        {"gone between the look and the removal", SERVICE_RUNNING, 0, 0, 0, 1, false, 0, 1, RESULT_NOT_INSTALLED, 1,
         0, false},
        {"still starting at the bound: deleted, it goes with its process", SERVICE_START_PENDING, -1, 0, 0, 1, false,
         0, -1, RESULT_SERVICE_STOP_FAILED, 0, 0, true},
        {"still stopping at the bound", SERVICE_RUNNING, 0, 0, 0, -1, false, 0, -1, RESULT_SERVICE_STOP_FAILED, 0, 1,
         true},
        {"refuses the stop", SERVICE_RUNNING, 0, 0, ERROR_INVALID_SERVICE_CONTROL, 1, false, 0, -1,
         RESULT_REMOVE_FAILED, 0, 1, false},
        {"other services depend on it", SERVICE_RUNNING, 0, 0, ERROR_DEPENDENT_SERVICES_RUNNING, 1, false, 0, -1,
         RESULT_REMOVE_FAILED, 0, 1, false},
        {"its control handler does not answer", SERVICE_RUNNING, 0, 0, ERROR_SERVICE_REQUEST_TIMEOUT, 1, false, 0,
         -1, RESULT_REMOVE_FAILED, 0, 1, false},
        {"the deletion is refused", SERVICE_STOPPED, 0, 0, 0, 1, false, ERROR_ACCESS_DENIED, -1,
         RESULT_REMOVE_FAILED, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServiceManager manager;
        manager.Enter(c.state, c.pendingQueries);
        manager.stateAtStopRequest = c.stateAtStopRequest;
        manager.stopError = c.stopError;
        manager.stopQueries = c.stopQueries;
        manager.markedForDelete = c.markedBefore;
        manager.deleteError = c.deleteError;
        manager.opensBeforeGone = c.opensBeforeGone;
        ResultCode code = RESULT_BAD_ARGUMENT;
        EXPECT_EQ(ZvServiceUninstall(manager.name.c_str(), &code), c.returned);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(manager.stopRequests, c.stopRequests);
        EXPECT_EQ(manager.deletions, c.deletionAsked ? 1 : 0);
        EXPECT_EQ(manager.openHandles, 0);
    }
    SetServiceWaits(DefaultServiceWaits());
}

}  // namespace
