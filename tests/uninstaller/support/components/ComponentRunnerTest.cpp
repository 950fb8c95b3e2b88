#include "uninstaller/support/components/ComponentRunner.h"

#include "DriverInfText.h"
#include "DriverWorld.h"
#include "FakeKovrelDevice.h"
#include "FakeServiceManager.h"
#include "RootDevice.h"
#include "SavedRegistryKey.h"
#include "RecordedCreations.h"
#include "TestFileType.h"
#include "TestFolder.h"
#include "base/Format.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/support/components/ComPorts.h"
#include "uninstaller/support/components/ComponentLists.h"
#include "uninstaller/support/components/DriverUse.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/services/Services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.rfind(L'\\') + 1);
}

std::string ReadBytes(const std::wstring& path) {
    base::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    std::string bytes;
    char chunk[4096];
    DWORD read = 0;
    while (file && ::ReadFile(file.Get(), chunk, sizeof(chunk), &read, nullptr) && read > 0) bytes.append(chunk, read);
    return bytes;
}

// One line the helper program wrote: its process id and its arguments.
struct ProgramRun {
    DWORD pid;
    std::string arguments;
};

// A service of this test run; whatever is left of it, its process included, goes at the end.
class TestService {
public:
    explicit TestService(const wchar_t* tag) : name_(base::Format(L"ZvRunSvc_%u_%s", ::GetCurrentProcessId(), tag)) {}
    ~TestService() {
        SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        SC_HANDLE service = ::OpenServiceW(manager, name_.c_str(), SERVICE_ALL_ACCESS);
        SERVICE_STATUS_PROCESS status = {};
        DWORD needed = 0;
        if (service && ::QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                              sizeof(status), &needed) &&
            status.dwProcessId != 0) {
            base::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, status.dwProcessId));
            if (process) {
                ::TerminateProcess(process.Get(), 1);
                ::WaitForSingleObject(process.Get(), 5000);
            }
        }
        if (service) {
            ::DeleteService(service);
            ::CloseServiceHandle(service);
        }
        if (manager) ::CloseServiceHandle(manager);
        for (int i = 0; i < 100 && IsServiceInstalled(name_.c_str()); ++i) ::Sleep(50);
    }
    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;
    const wchar_t* Name() const { return name_.c_str(); }
    static std::wstring Executable() { return ProgramFolder() + L"unsupport_test_service.exe"; }

private:
    std::wstring name_;
};

class ComponentRunner : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(::CopyFileW((ProgramFolder() + L"unsupport_test_program.exe").c_str(), Helper().c_str(), FALSE));
        LogFlags = LOGFLAG_FILE;
        SetLogPath(folder_.Path(L"run.log").c_str());
        SetFileComponentWait(20000);
        SetServiceWaits(ServiceWaits{50, 40, 40, 10});
        SetComPortPolling(ComPortPolling{10, 5});
        removeFirewallPort = 1;
        NewSet(L"", AppKey());
    }
    void TearDown() override {
        FreeComponentSet(set_);
        ResetLog();
        SetFileComponentWait(DefaultFileComponentWait());
        SetServiceWaits(DefaultServiceWaits());
        SetComPortPolling(DefaultComPortPolling());
        removeFirewallPort = 1;
    }

    std::wstring Helper() const { return folder_.Path(L"helper.exe"); }
    std::wstring ListIni() const { return folder_.Path(L"Unflist.ini"); }
    std::wstring ComponentIni() const { return folder_.Path(L"Component.ini"); }
    static std::wstring AppKey(const wchar_t* product = L"A") {
        return base::Format(L"ZvRunProduct%s_%u", product, ::GetCurrentProcessId());
    }

    void List(const std::wstring& key, const std::wstring& value) const {
        ::WritePrivateProfileStringW(L"COMPONENT", key.c_str(), value.c_str(), ListIni().c_str());
    }
    void Describe(const std::wstring& section, const std::wstring& key, const std::wstring& value) const {
        ::WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), ComponentIni().c_str());
    }
    // A driver of the class System in its own sub-folder; returns its hardware id.
    std::wstring Driver(const std::wstring& name) const {
        InfSpec driverInf;
        driverInf.hardwareId = base::Format("ROOT\\ZVRUN%s%u", std::string(name.begin(), name.end()), ::GetCurrentProcessId());
        driverInf.service = "zvrun" + std::string(name.begin(), name.end());
        driverInf.file = driverInf.service + ".sys";
        ::CreateDirectoryW(folder_.Path(name).c_str(), nullptr);
        folder_.WriteFile(name + L"\\driver.inf", DriverInfText(driverInf));
        folder_.WriteFile(name + L"\\" + Wide(driverInf.file), "image");
        Describe(L"DRIVER_" + name, L"NAME", name);
        Describe(L"DRIVER_" + name, L"PATH", name);
        Describe(L"DRIVER_" + name, L"INFFILE", L"driver.inf");
        return Wide(driverInf.hardwareId);
    }
    void File(const std::wstring& name, const std::wstring& command) const {
        Describe(L"FILE_" + name, L"NAME", name);
        Describe(L"FILE_" + name, L"COMMAND", command);
    }
    struct Program {
        const wchar_t* name;
        std::wstring mode;
        std::wstring command;
    };
    // FILE entries in the list's order, each run of the helper program with its command.
    void Programs(std::initializer_list<Program> programs) const {
        int index = 0;
        for (const Program& program : programs) {
            List(base::Format(L"FILE_%02d", index++), program.name + (L";-;" + program.mode));
            File(program.name, program.command);
        }
    }

    void NewSet(const std::wstring& order, const std::wstring& appKey) {
        FreeComponentSet(set_);
        set_ = AllocateRecords<ComponentSet>();
        ASSERT_NE(set_, nullptr);
        set_->size = sizeof(ComponentSet);
        set_->error = AllocateRecords<ComponentError>();
        base::CopyText(set_->order, order);
        base::CopyText(set_->appKey, appKey);
    }
    // Loads the lists as the removal worker does, the ComponentIni named relatively, and
    // runs them; every FILE entry runs the helper program.
    void LoadAndRun(const std::wstring& order, int mask = 7, const std::wstring& appKey = AppKey()) {
        NewSet(order, appKey);
        ::DeleteFileW(folder_.Path(L"run.log").c_str());
        ASSERT_EQ(LoadComponentLists(nullptr, set_, L"COMPONENT", ListIni().c_str(), L"Component.ini"), 1);
        for (uint32_t i = 0; i < set_->fileCount; ++i) base::CopyText(set_->files[i].filePath, Helper());
        ASSERT_EQ(RunComponents(nullptr, set_, mask), 1);
    }

    // A SERVICE entry "Svc" for the service in `mode`, with the service's executable as its
    // program, then a FILE entry that runs the helper program; both are loaded and run.
    void RunServiceThenProgram(const TestService& service, const wchar_t* mode, const wchar_t* commandLine = L"") {
        List(L"SERVICE_00", std::wstring(L"Svc;-;") + mode);
        Describe(L"SERVICE_Svc", L"NAME", service.Name());
        if (*commandLine) Describe(L"SERVICE_Svc", L"CMDLINE", commandLine);
        Programs({{L"Prog", L"UNINSTALL", L"after"}});
        NewSet(L"", AppKey());
        ASSERT_EQ(LoadComponentLists(nullptr, set_, L"COMPONENT", ListIni().c_str(), ComponentIni().c_str()), 1);
        base::CopyText(set_->services[0].filePath, TestService::Executable());
        base::CopyText(set_->files[0].filePath, Helper());
        RunComponents(nullptr, set_, 7);
    }

    // The log's lines behind their time stamps.
    std::vector<std::wstring> LogMessages() const {
        const std::string bytes = ReadBytes(folder_.Path(L"run.log"));
        std::wstring text;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | (bytes[i + 1] << 8)));
        std::vector<std::wstring> messages;
        std::wistringstream lines(text);
        for (std::wstring line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == L'\r') line.pop_back();
            if (line.size() > 21) messages.push_back(line.substr(21));
        }
        return messages;
    }

    // The blocks of the log in order: "D", "S" or "F" and the entry's NAME.
    std::vector<std::wstring> Ran() const {
        const std::vector<std::wstring> messages = LogMessages();
        const struct {
            const wchar_t* block;
            const wchar_t* nameLine;
            const wchar_t* kind;
        } kBlocks[] = {{L"[Driver]", L"  Name        : ", L"D"},
                       {L"[Service]", L"  Name:", L"S"},
                       {L"[File Start]", L"  Name     : ", L"F"}};
        std::vector<std::wstring> ran;
        for (size_t i = 0; i + 1 < messages.size(); ++i) {
            for (const auto& block : kBlocks) {
                if (messages[i] == block.block && messages[i + 1].rfind(block.nameLine, 0) == 0)
                    ran.push_back(std::wstring(block.kind) + L":" + messages[i + 1].substr(wcslen(block.nameLine)));
            }
        }
        return ran;
    }
    // The helpers left running at the bound.
    void EndProgramsThatRun() const {
        for (const ProgramRun& run : ProgramRuns()) {
            base::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, run.pid));
            if (process) ::TerminateProcess(process.Get(), 1);
            if (process) ::WaitForSingleObject(process.Get(), 5000);
        }
    }
    std::vector<ProgramRun> ProgramRuns() const {
        std::vector<ProgramRun> runs;
        std::istringstream lines(ReadBytes(folder_.Path(L"program.txt")));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const size_t bar = line.find('|');
            if (bar != std::string::npos) runs.push_back(ProgramRun{std::stoul(line.substr(0, bar)), line.substr(bar + 1)});
        }
        return runs;
    }

    TestFolder folder_{L"unsupport_runner"};
    DriverWorld world_;
    FakeKovrelDevice kovrel_;
    SavedRegistryKey usage_{HKEY_LOCAL_MACHINE, DRIVER_USE_KEY};
    ComponentSet* set_ = nullptr;
};

TEST_F(ComponentRunner, KindsRunInTheListedOrderAndOnlyThoseOfTheMask) {
    Driver(L"Drv");
    List(L"DRIVER_00", L"Drv;ZvRun Driver;UNINSTALL");
    List(L"SERVICE_00", L"Svc;-;UNINSTALL");
    Describe(L"SERVICE_Svc", L"NAME", base::Format(L"ZvNoSuchService_%u", ::GetCurrentProcessId()));
    Programs({{L"Prog", L"UNINSTALL", L""}});
    const std::wstring service = base::Format(L"S:ZvNoSuchService_%u", ::GetCurrentProcessId());

    const struct {
        const wchar_t* order;
        int mask;
        std::vector<std::wstring> ran;
    } cases[] = {
        {L"", 7, {L"D:Drv", service, L"F:Prog"}},
        {L"FILE;DRIVER", 7, {L"F:Prog", L"D:Drv"}},
        {L"SERVICE", 7, {service}},
        {L"X;FILE;DRIVER", 7, {L"D:Drv", service, L"F:Prog"}},
        {L"file;FILE;Driver", 7, {L"F:Prog", L"F:Prog", L"D:Drv"}},
        {L"DRIVER;;FILE", 7, {L"D:Drv", L"F:Prog"}},
        {L"DRIVER;X;FILE", 7, {L"D:Drv", L"F:Prog"}},
        {L"", COMPONENT_MASK_FILES | COMPONENT_MASK_DRIVERS, {L"D:Drv", L"F:Prog"}},
        {L"FILE;DRIVER", COMPONENT_MASK_SERVICES, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        RegisterDriverUse(AppKey().c_str(), L"ZvRun Driver");  // the driver is this product's alone
        LoadAndRun(c.order, c.mask);
        EXPECT_EQ(Ran(), c.ran);
        EXPECT_EQ(set_->error->code, 0);
    }
}

TEST_F(ComponentRunner, FailureHalfWayKeepsEarlierWorkAndLeavesTheRestUntouched) {
    const std::wstring hardwareId = Driver(L"Drv");
    world_.AddDevice(hardwareId);
    RegisterDriverUse(AppKey().c_str(), L"ZvRun Driver");
    List(L"DRIVER_00", L"Drv;ZvRun Driver;UNINSTALL");
    Programs({{L"First", L"UNINSTALL", L"first"},
              {L"Second", L"UNINSTALL", L"second -sleep 600000"},
              {L"Third", L"UNINSTALL", L"third"}});

    SetFileComponentWait(3000);
    LoadAndRun(L"FILE;DRIVER");
    EndProgramsThatRun();
    EXPECT_STREQ(set_->error->name, L"Second");
    EXPECT_EQ(set_->error->code, RESULT_REMOVE_FAILED);
    EXPECT_EQ(set_->files[0].done, 1);
    EXPECT_EQ(set_->files[0].result, 0);
    EXPECT_EQ(set_->files[1].done, 0);
    EXPECT_EQ(set_->files[1].result, RESULT_REMOVE_FAILED);
    EXPECT_EQ(set_->files[2].done, 0);
    EXPECT_EQ(set_->files[2].result, 0);
    const std::vector<ProgramRun> runs = ProgramRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].arguments, "first -dlog");
    EXPECT_EQ(runs[1].arguments, "second -sleep 600000 -dlog");
    EXPECT_EQ(world_.DevicesWithId(hardwareId), 1u) << "the driver after the failure did not run";
    EXPECT_EQ(RegistryNumber(HKEY_LOCAL_MACHINE, DRIVER_USE_KEY, L"ZvRun Driver"), 1);
}

TEST_F(ComponentRunner, DriverRestartAndAServiceNotThereLetTheRunGoOn) {
    const std::wstring hardwareId = Driver(L"Drv");
    world_.AddDevice(hardwareId).removalNeedsRestart = true;
    RegisterDriverUse(AppKey().c_str(), L"ZvRun Driver");
    List(L"DRIVER_00", L"Drv;ZvRun Driver;UNINSTALL");
    List(L"SERVICE_00", L"Svc;-;UNINSTALL");
    Describe(L"SERVICE_Svc", L"NAME", base::Format(L"ZvNoSuchService_%u", ::GetCurrentProcessId()));
    Programs({{L"Prog", L"UNINSTALL", L"after"}});

    LoadAndRun(L"");
    EXPECT_EQ(set_->error->code, 0);
    EXPECT_EQ(set_->drivers[0].result, RESULT_RESTART_REQUIRED);
    EXPECT_EQ(set_->drivers[0].done, 1);
    EXPECT_EQ(set_->services[0].result, RESULT_NOT_INSTALLED);
    EXPECT_EQ(set_->services[0].done, 1);
    EXPECT_EQ(ProgramRuns().size(), 1u);
    EXPECT_EQ(set_->restartDue, 1);
    EXPECT_EQ(world_.DevicesWithId(hardwareId), 0u);
}

TEST_F(ComponentRunner, ServiceThatWouldNotStopCountsAsRemovedOnlyForARemoval) {
    // Either way the old service goes with its process; a reinstall has not created the new one.
    const struct {
        const wchar_t* mode;
        int errorCode;
        int done;
        int restartDue;
        size_t programRuns;
    } cases[] = {
        {L"UNINSTALL", 0, 1, 1, 1},
        {L"INSTALL", RESULT_SERVICE_STOP_FAILED, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TestService service(base::Format(L"hangstop%s", c.mode).c_str());
        ResultCode installed;
        ZvServiceInstall(service.Name(), TestService::Executable().c_str(), nullptr, L" -hangstop", nullptr, 0,
                         COMPONENT_MODE_INSTALL, &installed);
        ASSERT_EQ(installed, RESULT_SUCCESS);
        ::DeleteFileW(folder_.Path(L"program.txt").c_str());
        RunServiceThenProgram(service, c.mode);
        EXPECT_EQ(set_->error->code, c.errorCode);
        EXPECT_EQ(set_->services[0].result, RESULT_SERVICE_STOP_FAILED);
        EXPECT_EQ(set_->services[0].done, c.done);
        EXPECT_EQ(set_->restartDue, c.restartDue);
        EXPECT_EQ(ProgramRuns().size(), c.programRuns);
    }
}

TEST_F(ComponentRunner, ServiceMarkedForDeletionElsewhereCountsAsRemovedWithARestartDue) {
    TestService service(L"marked");
    FakeServiceManager manager;
    manager.name = service.Name();
    manager.markedForDelete = true;
    RunServiceThenProgram(service, L"UNINSTALL");
    EXPECT_EQ(set_->error->code, 0);
    EXPECT_EQ(set_->services[0].result, RESULT_RESTART_REQUIRED);
    EXPECT_EQ(set_->services[0].done, 1);
    EXPECT_EQ(set_->restartDue, 1);
    EXPECT_EQ(ProgramRuns().size(), 1u);
}

TEST_F(ComponentRunner, ServiceThatNeverStartedStopsTheRun) {
    TestService service(L"hangstart");
    RunServiceThenProgram(service, L"INSTALL", L"\" -hangstart\"");
    EXPECT_EQ(set_->error->code, RESULT_SERVICE_RESTART_FAILED);
    EXPECT_EQ(std::wstring(set_->error->name), L"Svc");
    EXPECT_EQ(set_->restartDue, 0);
    EXPECT_TRUE(ProgramRuns().empty());
}

TEST_F(ComponentRunner, MissingProgramIsFineOnlyForARemoval) {
    const struct {
        const wchar_t* mode;
        int code;
    } cases[] = {{L"UNINSTALL", 0}, {L"INSTALL", RESULT_FILE_MISSING}, {L"STOP", RESULT_FILE_MISSING}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Programs({{L"Gone", c.mode, L""}});
        NewSet(L"", AppKey());
        ASSERT_EQ(LoadComponentLists(nullptr, set_, L"COMPONENT", ListIni().c_str(), ComponentIni().c_str()), 1);
        base::CopyText(set_->files[0].filePath, folder_.Path(L"missing.exe"));
        RunComponents(nullptr, set_, 7);
        EXPECT_EQ(set_->error->code, c.code);
        EXPECT_EQ(set_->files[0].done, c.code == 0 ? 1 : 0);
    }
}

TEST_F(ComponentRunner, AProgramThatIsThereButCannotBeOpenedFailsInEveryMode) {
    // Only a program that is not there at all counts as nothing to run for a removal.
    const std::wstring unopenable = folder_.Path(L"helper.unassociatedkind");
    ASSERT_TRUE(::CopyFileW(Helper().c_str(), unopenable.c_str(), FALSE));
    for (const wchar_t* mode : {L"UNINSTALL", L"INSTALL"}) {
        SCOPED_TRACE(mode);
        Programs({{L"Odd", mode, L""}});
        NewSet(L"", AppKey());
        ASSERT_EQ(LoadComponentLists(nullptr, set_, L"COMPONENT", ListIni().c_str(), ComponentIni().c_str()), 1);
        base::CopyText(set_->files[0].filePath, unopenable);
        RunComponents(nullptr, set_, 7);
        EXPECT_EQ(set_->error->code, RESULT_BAD_ARGUMENT);
        EXPECT_EQ(set_->files[0].done, 0);
    }
    EXPECT_TRUE(ProgramRuns().empty());
}

TEST_F(ComponentRunner, ProgramThatNeverEndsFailsAtTheBound) {
    SetFileComponentWait(300);
    Programs({{L"Slow", L"UNINSTALL", L"-sleep 600000"}});
    LoadAndRun(L"");
    const std::vector<ProgramRun> runs = ProgramRuns();
    EndProgramsThatRun();
    EXPECT_EQ(set_->error->code, RESULT_REMOVE_FAILED);
    EXPECT_STREQ(set_->error->name, L"Slow");
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(ComponentRunner, AProgramStartsItselfWhateverTheUsersClassesSay) {
    // The user's unelevated programs may write the user's classes; the shell would run an
    // "exefile" command there with our rights for the product's .exe.
    const std::wstring decoy = folder_.Path(L"decoy.exe");
    ASSERT_TRUE(::CopyFileW(Helper().c_str(), decoy.c_str(), FALSE));
    const TestFileType userExe(HKEY_CURRENT_USER, L".exe", L"exefile", L"\"" + decoy + L"\" decoy \"%1\" %*");
    Programs({{L"Prog", L"UNINSTALL", L"-a"}});
    std::vector<std::wstring> started;
    {
        const RecordedCreations creations(ERROR_SUCCESS);
        LoadAndRun(L"");
        started = creations.Applications();
    }
    EXPECT_EQ(set_->error->code, 0);
    EXPECT_EQ(started, std::vector<std::wstring>{Helper()});
    const std::vector<ProgramRun> runs = ProgramRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments, "-a -dlog");
}

TEST_F(ComponentRunner, ADocumentOpensOnlyByTheMachinesCommandForItsType) {
    const std::wstring machine = base::Format(L".zvr%um", ::GetCurrentProcessId());
    const std::wstring userOnly = base::Format(L".zvr%uu", ::GetCurrentProcessId());
    const std::wstring decoy = folder_.Path(L"decoy.exe");
    ASSERT_TRUE(::CopyFileW(Helper().c_str(), decoy.c_str(), FALSE));
    const TestFileType machineType(HKEY_LOCAL_MACHINE, machine, L"ZvRunDoc" + machine,
                                   L"\"" + Helper() + L"\" doc \"%1\" %*");
    const TestFileType userPart(HKEY_CURRENT_USER, machine, L"ZvRunUserDoc" + machine, L"\"" + decoy + L"\" decoy %*");
    const TestFileType userType(HKEY_CURRENT_USER, userOnly, L"ZvRunUserDoc" + userOnly, L"\"" + decoy + L"\" decoy %*");
    Programs({{L"Doc", L"UNINSTALL", L"-a"}, {L"Odd", L"UNINSTALL", L"-b"}});
    NewSet(L"", AppKey());
    ASSERT_EQ(LoadComponentLists(nullptr, set_, L"COMPONENT", ListIni().c_str(), ComponentIni().c_str()), 1);
    const std::wstring document = folder_.Path(L"list") + machine;
    const std::wstring odd = folder_.Path(L"list") + userOnly;
    folder_.WriteFile(L"list" + machine, "document");
    folder_.WriteFile(L"list" + userOnly, "document");
    base::CopyText(set_->files[0].filePath, document);
    base::CopyText(set_->files[1].filePath, odd);
    std::vector<std::wstring> started;
    {
        const RecordedCreations creations(ERROR_SUCCESS);
        RunComponents(nullptr, set_, 7);
        started = creations.Applications();
    }

    EXPECT_EQ(started, std::vector<std::wstring>{Helper()});
    const std::vector<ProgramRun> runs = ProgramRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments, "doc \"" + base::WideToUtf8(document) + "\" -a -dlog");
    // A type only the user's classes open is not opened at all: its work is not done.
    EXPECT_EQ(set_->files[0].done, 1);
    EXPECT_STREQ(set_->error->name, L"Odd");
    EXPECT_EQ(set_->error->code, RESULT_BAD_ARGUMENT);
    const std::vector<std::wstring> log = LogMessages();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        L"  Application Refused(a type the machine's classes do not know) : " + odd),
              log.end());
}

TEST_F(ComponentRunner, ProgramThatCannotStartIsLoggedAndFailsTheRun) {
    Programs({{L"Broken", L"UNINSTALL", L""}, {L"Next", L"UNINSTALL", L""}});
    {
        // Refused as for a file that is no program.
        const RecordedCreations creations(ERROR_BAD_EXE_FORMAT);
        LoadAndRun(L"");
    }
    EXPECT_EQ(set_->error->code, RESULT_BAD_ARGUMENT);
    EXPECT_STREQ(set_->error->name, L"Broken");
    EXPECT_EQ(set_->files[0].done, 0);
    EXPECT_EQ(set_->files[1].result, 0);
    EXPECT_EQ(set_->files[1].done, 0);
    const std::vector<std::wstring> log = LogMessages();
    const std::wstring line = base::Format(L"  Application Error(0x%08x) : %s", ERROR_BAD_EXE_FORMAT, Helper().c_str());
    EXPECT_EQ(std::count(log.begin(), log.end(), line), 1);
}

TEST_F(ComponentRunner, AProgramInADriveRootRunsInTheRoot) {
    // The test makes its own folder the one current on drive C: a bare "C:" would name it.
    ASSERT_EQ(0, _wcsnicmp(folder_.Path().c_str(), L"C:\\", 3)) << "the test's folder lies on drive C";
    const std::wstring program = base::Format(L"C:\\unsupport_runner_%u.exe", ::GetCurrentProcessId());
    const std::wstring written = L"C:\\program.txt";
    ASSERT_TRUE(::CopyFileW(Helper().c_str(), program.c_str(), FALSE));
    ::DeleteFileW(written.c_str());
    Programs({{L"Root", L"UNINSTALL", L"root"}});
    NewSet(L"", AppKey());
    ASSERT_EQ(LoadComponentLists(nullptr, set_, L"COMPONENT", ListIni().c_str(), ComponentIni().c_str()), 1);
    base::CopyText(set_->files[0].filePath, program);
    wchar_t current[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, current);
    ::SetCurrentDirectoryW(folder_.Path().c_str());
    RunComponents(nullptr, set_, 7);
    ::SetCurrentDirectoryW(current);
    const bool inRoot = !ReadBytes(written).empty();
    ::DeleteFileW(written.c_str());
    ::DeleteFileW(program.c_str());
    EXPECT_EQ(set_->error->code, 0);
    EXPECT_TRUE(inRoot);
    EXPECT_TRUE(ProgramRuns().empty());
}

TEST_F(ComponentRunner, AProgramsExitCodeIsLoggedAndTheRunGoesOn) {
    // Helpers end with codes of their own after their work: a restart due, a product
    // that is gone already, a plain failure code.
    Programs({{L"Restart", L"UNINSTALL", L"-exit 3010"},
              {L"Gone", L"UNINSTALL", L"-exit 1605"},
              {L"Three", L"INSTALL", L"-exit 3"},
              {L"Last", L"UNINSTALL", L"last"}});
    LoadAndRun(L"");
    EXPECT_EQ(set_->error->code, 0);
    for (uint32_t i = 0; i < set_->fileCount; ++i) {
        EXPECT_EQ(set_->files[i].done, 1) << i;
        EXPECT_EQ(set_->files[i].result, 0) << i;
    }
    EXPECT_EQ(ProgramRuns().size(), 4u);
    const std::vector<std::wstring> log = LogMessages();
    for (const wchar_t* code : {L"3010", L"1605", L"3", L"0"}) {
        const std::wstring line = L"  Application Exit Code(" + std::wstring(code) + L") : " + Helper();
        EXPECT_EQ(std::count(log.begin(), log.end(), line), 1) << code;
    }
}

TEST_F(ComponentRunner, ProgramGetsItsModesParametersAndTheLogSwitchInItsOwnFolder) {
    const std::wstring longCommand(259, L'x');
    const struct {
        const wchar_t* what;
        const wchar_t* mode;
        std::wstring command;
        uint16_t logFlags;
        std::string arguments;
    } cases[] = {
        {L"COMMAND for every mode", L"INSTALL", L"-a b", LOGFLAG_FILE, "-a b -dlog"},
        {L"UNINSTALLCOMMAND", L"UNINSTALL", L"", LOGFLAG_FILE | LOGFLAG_DEBUGGER, "-u -dlogout"},
        {L"INSTALLCOMMAND", L"INSTALL", L"", LOGFLAG_FILE, "-i -dlog"},
        {L"no parameters, the switch alone", L"STOP", L"", LOGFLAG_FILE | LOGFLAG_QA, "-dlogqa"},
        {L"the longest command keeps its switch", L"UNINSTALL", longCommand, LOGFLAG_FILE,
         std::string(259, 'x') + " -dlog"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogFlags = c.logFlags;
        ::DeleteFileW(folder_.Path(L"program.txt").c_str());
        Programs({{L"Prog", c.mode, c.command}});
        Describe(L"FILE_Prog", L"INSTALLCOMMAND", L"-i");
        Describe(L"FILE_Prog", L"UNINSTALLCOMMAND", L"-u");
        LoadAndRun(L"");
        EXPECT_EQ(set_->error->code, 0);
        const std::vector<ProgramRun> runs = ProgramRuns();  // written in the program's folder
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].arguments, c.arguments);
    }
    // Neither parameters nor logging: the program gets no parameters at all.
    LogFlags = 0;
    ::DeleteFileW(folder_.Path(L"program.txt").c_str());
    Programs({{L"Prog", L"STOP", L""}});
    LoadAndRun(L"");
    ASSERT_EQ(ProgramRuns().size(), 1u);
    EXPECT_EQ(ProgramRuns()[0].arguments, "");
}

TEST_F(ComponentRunner, TwoProductsShareTheKovrelDriverUntilTheLastOneGoes) {
    const std::wstring hardwareId = Driver(L"Kov");
    const std::wstring decoy = base::Format(L"Software\\Kovrel Driver Decoy_%u", ::GetCurrentProcessId());
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, decoy.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    ::RegSetValueExW(key, L"Kovrel Driver", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one));
    ::RegCloseKey(key);
    const std::wstring appA = std::wstring(DRIVER_USE_KEY) + L"\\" + AppKey(L"A");
    const std::wstring appB = std::wstring(DRIVER_USE_KEY) + L"\\" + AppKey(L"B");

    // Both products install: one device, counted twice.
    List(L"DRIVER_00", L"Kov;Kovrel Driver;INSTALL");
    LoadAndRun(L"", 7, AppKey(L"A"));
    LoadAndRun(L"", 7, AppKey(L"B"));
    EXPECT_EQ(set_->error->code, 0);
    EXPECT_EQ(world_.DevicesWithId(hardwareId), 1u);
    EXPECT_EQ(RegistryNumber(HKEY_LOCAL_MACHINE, DRIVER_USE_KEY, L"Kovrel Driver"), 2);

    // A goes: the driver stays for B, with B's count, and the firewall port stays open.
    List(L"DRIVER_00", L"Kov;Kovrel Driver;UNINSTALL");
    LoadAndRun(L"", 7, AppKey(L"A"));
    EXPECT_EQ(set_->error->code, 0);
    EXPECT_EQ(set_->drivers[0].done, 1);
    EXPECT_EQ(world_.DevicesWithId(hardwareId), 1u);
    EXPECT_EQ(removeFirewallPort, 0);
    EXPECT_EQ(RegistryNumber(HKEY_LOCAL_MACHINE, DRIVER_USE_KEY, L"Kovrel Driver"), 1);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, appA));
    EXPECT_EQ(RegistryNumber(HKEY_LOCAL_MACHINE, appB, L"Kovrel Driver"), 1);

    // B, the last one, goes: the driver and the registry with it.
    removeFirewallPort = 1;
    LoadAndRun(L"", 7, AppKey(L"B"));
    EXPECT_EQ(set_->error->code, 0);
    EXPECT_EQ(world_.DevicesWithId(hardwareId), 0u);
    EXPECT_EQ(removeFirewallPort, 1);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, DRIVER_USE_KEY));

    EXPECT_EQ(RegistryNumber(HKEY_LOCAL_MACHINE, decoy, L"Kovrel Driver"), 1);
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, decoy.c_str());
}

TEST_F(ComponentRunner, ReleasingOneDriverLeavesTheCountOfTheNextEntry) {
    const std::wstring kovrel = Driver(L"Kov");
    const std::wstring dumar = Driver(L"Dum");
    world_.AddDevice(kovrel);
    world_.AddDevice(dumar);
    RegisterDriverUse(AppKey().c_str(), L"Kovrel Driver");
    RegisterDriverUse(AppKey().c_str(), L"Dumar Driver");
    List(L"DRIVER_00", L"Kov;Kovrel Driver;UNINSTALL");
    List(L"DRIVER_01", L"Dum;Dumar Driver;UNINSTALL");

    LoadAndRun(L"");
    EXPECT_EQ(set_->error->code, 0);
    EXPECT_EQ(world_.DevicesWithId(kovrel), 0u);
    EXPECT_EQ(world_.DevicesWithId(dumar), 0u) << "the second driver still found its count";
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, DRIVER_USE_KEY));
}

TEST_F(ComponentRunner, DumarPortsThatStayStopTheRunAfterTheBoundWithCode11) {
    const std::wstring dumar = Driver(L"Dum");
    world_.AddDevice(dumar);
    RegisterDriverUse(AppKey().c_str(), L"Dumar Driver");
    List(L"DRIVER_00", L"Dum;Dumar Driver;UNINSTALL");
    RootDevice port(L"Ports", base::Format(L"ROOT\\ZVRUNPORT%u", ::GetCurrentProcessId()), L"Dumar Driver (COM203)",
                    L"COM203");
    ASSERT_TRUE(port.Created());
    kovrel_.present = true;

    LoadAndRun(L"");
    EXPECT_EQ(set_->error->code, RESULT_IN_CONNECTION);
    EXPECT_STREQ(set_->error->name, L"Dum");
    EXPECT_EQ(world_.DevicesWithId(dumar), 1u);
    EXPECT_EQ(RegistryNumber(HKEY_LOCAL_MACHINE, DRIVER_USE_KEY, L"Dumar Driver"), 1);

    // Once the driver takes its ports away, the removal goes on.
    kovrel_.onRequest = [&] { port.Remove(); };
    LoadAndRun(L"");
    EXPECT_EQ(set_->error->code, 0);
    EXPECT_EQ(world_.DevicesWithId(dumar), 0u);
}

TEST_F(ComponentRunner, KovrelDriverWithNothingToClearLetsTheDumarDriverGo) {
    const std::wstring dumar = Driver(L"Dum");
    List(L"DRIVER_00", L"Dum;Dumar Driver;UNINSTALL");
    const struct {
        const char* what;
        bool present;
        BOOL requestResult;
    } cases[] = {{"no Kovrel device", false, TRUE}, {"the request refused", true, FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world_.AddDevice(dumar);
        RegisterDriverUse(AppKey().c_str(), L"Dumar Driver");
        kovrel_.present = c.present;
        kovrel_.requestResult = c.requestResult;
        LoadAndRun(L"");
        EXPECT_EQ(set_->error->code, 0);
        EXPECT_EQ(world_.DevicesWithId(dumar), 0u);
    }
}

}  // namespace
