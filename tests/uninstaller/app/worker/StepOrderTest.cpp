// The removal steps in their fixed order: which steps run for which INI contents, where a
// refusal or a failure stops the removal, and which box tells of it.
#include "AppTestSupport.h"
#include "FakeKovrelDevice.h"
#include "FakeSpooler.h"
#include "RecordedCreations.h"
#include "TestFileType.h"
#include "TestFolder.h"
#include "base/Format.h"
#include "base/Text.h"
#include "uninstaller/app/startup/PreChecks.h"
#include "uninstaller/app/worker/RemovalSteps.h"
#include "uninstaller/app/worker/StepPauses.h"
#include "uninstaller/support/log/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kMonitor[] = L"UnappStepMonitor";

// Headings of the steps, in their order.
const wchar_t* const kMonitorCheck = L"*** PortMonitor Check ***";
const wchar_t* const kPreStart = L"*** PreStart Check ***";
const wchar_t* const kMonitorRemoval = L"*** Get PortMonitor Information ***";
const wchar_t* const kComponents = L"*** Component Information ***";
const wchar_t* const kRegistry = L"*** Registry Information 2 ***";
const wchar_t* const kFirewall = L"*** Firewall Information ***";
const wchar_t* const kShortcuts = L"*** Delete Shortcut Information ***";
const wchar_t* const kFiles = L"*** Delete Files Information ***";
const wchar_t* const kFolders = L"*** Delete Folder Information ***";
const wchar_t* const kUninstallEntry = L"*** Delete Registry Information ***";

class StepWorld;
struct StepCase;
void PrintTo(const StepCase& c, std::ostream* out);

struct StepCase {
    const char* name;
    // Sections added to the ListIni; "%1" stands for the product's folder.
    std::wstring list;
    // The ComponentIni beside the ListIni ("%1" likewise); empty: none.
    std::wstring components;
    std::function<void(StepWorld&)> arrange;
    RemovalOutcome outcome;
    std::vector<std::wstring> boxes;
    std::vector<const wchar_t*> stepsRun;   // in this order
    std::vector<const wchar_t*> stepsSkipped;
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

std::wstring Filled(const std::wstring& text, const std::wstring& folder) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] == L'1') {
            out += folder;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

class StepWorld : public testing::TestWithParam<StepCase> {
public:
    StepWorld() : folder_(L"unapp_steps") {
        folder_.WriteFile(L"gone.txt", "x");
        folder_.WriteFile(L"keep.txt", "x");
        SetStepPausesEnabled(false);
    }
    ~StepWorld() override {
        SetStepPausesEnabled(true);
        if (mutex_ != nullptr) ::CloseHandle(mutex_);
    }

    FakeSpoolerWorld& Spooler() { return spooler_.world(); }
    // A Kovrel device with one of its devices in use.
    void DeviceInUse() {
        device_.present = true;
        device_.inUse = 1;
    }
    void HoldMutex(const wchar_t* name) { mutex_ = ::CreateMutexW(nullptr, FALSE, name); }
    const TestFolder& Folder() const { return folder_; }

protected:
    TestFolder folder_;
    FakeSpooler spooler_;
    FakeKovrelDevice device_;
    HANDLE mutex_ = nullptr;
};

TEST_P(StepWorld, RunsTheStepsThatApply) {
    const StepCase& c = GetParam();
    const std::wstring listIni = folder_.Path(L"Unflist.ini");
    const std::wstring uiIni = folder_.Path(L"Uninst.ini");
    WriteIniFile(uiIni, L"[ERROR]\r\nTITLE=Gadget\r\nMESSAGE_02=MESSAGE_02\r\nMESSAGE_04=MESSAGE_04\r\n"
                        L"MESSAGE_10=MESSAGE_10 %s\r\nMESSAGE_11=MESSAGE_11\r\n");
    WriteIniFile(listIni, base::Format(L"[FILE]\r\nFILE_000=%s\r\n", folder_.Path(L"gone.txt")) +
                              Filled(c.list, folder_.Path()));
    if (!c.components.empty()) WriteIniFile(folder_.Path(L"Components.ini"), Filled(c.components, folder_.Path()));
    if (c.arrange) c.arrange(*this);

    LogCapture log;
    BoxRecorder boxes(IDOK);
    TestState state(listIni, uiIni, 0);
    const RemovalOutcome outcome = RunRemovalSteps(nullptr, state.get());
    FreeComponentSet(state->sectionNames[0].componentSet);
    if (state->sectionNames[0].monitorInfo != nullptr) {
        FreeMonitorInfo(state->sectionNames[0].monitorInfo);
        FreeRecords(state->sectionNames[0].monitorInfo);
    }

    EXPECT_EQ(c.outcome, outcome);
    std::vector<std::wstring> shown;
    for (const RecordedBox& box : boxes.Boxes()) shown.push_back(box.text);
    EXPECT_EQ(c.boxes, shown);
    const std::vector<std::wstring> lines = log.Lines();
    auto next = lines.begin();
    for (const wchar_t* step : c.stepsRun) {
        next = std::find(next, lines.end(), step);
        EXPECT_NE(lines.end(), next) << "not logged in its place: " << base::WideToUtf8(step);
    }
    for (const wchar_t* step : c.stepsSkipped) EXPECT_EQ(-1, log.Find(step)) << base::WideToUtf8(step);
    // Only a removal that got past its checks touches the product, and then all of it.
    const bool removed = outcome == RemovalOutcome::Removed;
    EXPECT_EQ(!removed, FileExistsAt(folder_.Path(L"gone.txt")));
    EXPECT_TRUE(FileExistsAt(folder_.Path(L"keep.txt")));
}

const std::vector<const wchar_t*> kAllSteps = {kMonitorCheck, kPreStart, kMonitorRemoval, kComponents,
                                               kRegistry,     kShortcuts, kFiles,         kFolders,
                                               kUninstallEntry};

void ListMonitor(StepWorld& world) { world.Spooler().monitors = {L"Local Port", kMonitor}; }

const std::wstring kMonitorSection = base::Format(L"[MONITOR]\r\nOS_WINNT=%s\r\nDLLNAME=monitor.dll\r\n", kMonitor);

// A ComponentIni whose driver section comes after more section names (some 1,400
// characters) than a buffer of a page or less holds.
std::wstring ManySectionsThenKovrel(const wchar_t* inf) {
    std::wstring text;
    for (int i = 0; i < 40; ++i) text += base::Format(L"[SERVICE_AN_UNRELATED_COMPONENT_%02d]\r\nNAME=x\r\n", i);
    return text + base::Format(L"[DRIVER_KVL]\r\nNAME=Kovrel\r\nINFFILE=%s\r\n", inf);
}

const std::wstring kCmd = L"C:\\windows\\system32\\cmd.exe";
const std::wstring kHelperExit = L"  Application Exit Code(3010) : " + kCmd;

const StepCase kStepCases[] = {
    {"nothing but files", L"", L"", nullptr, RemovalOutcome::Removed, {}, kAllSteps, {}},
    {"firewall entries between registry and files", L"[ICF]\r\nDELPORT_000=40123;TCP\r\n", L"", nullptr,
     RemovalOutcome::Removed, {}, {kRegistry, kFirewall, kShortcuts}, {}},
    {"monitor busy: refused before anything is removed", kMonitorSection, L"",
     [](StepWorld& world) {
         ListMonitor(world);
         world.HoldMutex((std::wstring(L"Global\\Add ") + kMonitor).c_str());
     },
     RemovalOutcome::Refused, {L"MESSAGE_04"}, {kMonitorCheck, L"  Check Monitor Error."},
     {kPreStart, kMonitorRemoval}},
    {"monitor removed before the components", kMonitorSection, L"", ListMonitor, RemovalOutcome::Removed, {},
     {kMonitorRemoval, L"[Uninstall]", kComponents}, {}},
    {"monitor that cannot be deleted stops the removal", kMonitorSection, L"",
     [](StepWorld& world) {
         ListMonitor(world);
         world.Spooler().deleteMonitorError = ERROR_ACCESS_DENIED;
     },
     RemovalOutcome::Failed, {L"MESSAGE_02"}, {kMonitorRemoval, L"  Get Monitor Error."}, {kComponents, kRegistry}},
    {"Kovrel driver in use, its section past a short buffer of names",
     L"[COMPONENT]\r\nINIFILE=Components.ini\r\n", ManySectionsThenKovrel(L"kovrel.inf"),
     [](StepWorld& world) { world.DeviceInUse(); }, RemovalOutcome::Refused, {L"MESSAGE_11"},
     {kPreStart, L"  Component Error(1)."}, {kMonitorRemoval}},
    {"Kovrel device in use without the Kovrel driver listed", L"[COMPONENT]\r\nINIFILE=Components.ini\r\n",
     ManySectionsThenKovrel(L"other.inf"), [](StepWorld& world) { world.DeviceInUse(); },
     RemovalOutcome::Removed, {}, kAllSteps, {}},
    {"helper program that ends with a code of its own lets the removal go on",
     L"[COMPONENT]\r\nINIFILE=Components.ini\r\nFILE_00=Helper;;UNINSTALL\r\n",
     L"[FILE_Helper]\r\nNAME=Helper\r\nFILEPATH=" + kCmd + L"\r\nUNINSTALLCOMMAND=/c exit 3010\r\n", nullptr,
     RemovalOutcome::Removed, {}, {kComponents, kHelperExit.c_str(), kRegistry, kFiles},
     {L"  Component Error(2)."}},
    {"helper program without its program stops the removal",
     L"[COMPONENT]\r\nINIFILE=Components.ini\r\nFILE_00=Helper;;UNINSTALL\r\n", L"[FILE_Helper]\r\nNAME=Helper\r\n",
     nullptr, RemovalOutcome::Failed, {L"MESSAGE_10 Helper"}, {kComponents, L"  Component Error(2)."},
     {L"[File Start]", kRegistry}},
    {"component list that cannot be loaded stops the removal before any component runs",
     L"[COMPONENT]\r\nINIFILE=" + std::wstring(230, L'c') + L".ini\r\nFILE_00=Helper;;UNINSTALL\r\n", L"",
     nullptr, RemovalOutcome::Failed, {L"MESSAGE_10 " + std::wstring(63, L'c')},
     {kComponents, L"  Component Error(2)."}, {L"[File Start]", kRegistry, kFiles}},
};

INSTANTIATE_TEST_SUITE_P(Steps, StepWorld, testing::ValuesIn(kStepCases),
                         [](const testing::TestParamInfo<StepCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

// ---- What single steps do with the product's programs ----

class WorkerPrograms : public testing::Test {
protected:
    WorkerPrograms() : folder_(L"unapp_programs") {
        listIni_ = folder_.Path(L"Unflist.ini");
        uiIni_ = folder_.Path(L"Uninst.ini");
        WriteIniFile(uiIni_, L"[ERROR]\r\nTITLE=Gadget\r\n");
        SetStepPausesEnabled(false);
    }
    ~WorkerPrograms() override { SetStepPausesEnabled(true); }

    std::string Read(const wchar_t* name) const {
        std::string text;
        HANDLE file = ::CreateFileW(folder_.Path(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return text;
        char buffer[256];
        DWORD read = 0;
        if (::ReadFile(file, buffer, sizeof(buffer), &read, nullptr)) text.assign(buffer, read);
        ::CloseHandle(file);
        return text;
    }

    TestFolder folder_;
    std::wstring listIni_;
    std::wstring uiIni_;
    // Batch files open as Windows registers them in the machine's classes; this machine
    // may not.
    TestFileType batch_{HKEY_LOCAL_MACHINE, L".cmd", L"cmdfile", L"\"%1\" %*"};
};

TEST_F(WorkerPrograms, HelperListedToInstallRunsItsUninstallCommand) {
    const std::wstring out = folder_.Path(L"mode.txt");
    WriteIniFile(folder_.Path(L"Components.ini"),
                 base::Format(L"[FILE_Helper]\r\nNAME=Helper\r\nFILEPATH=%s\r\n"
                              L"INSTALLCOMMAND=/c echo install>%s\r\nUNINSTALLCOMMAND=/c echo uninstall>%s\r\n",
                              kCmd, out, out));
    WriteIniFile(listIni_, L"[COMPONENT]\r\nINIFILE=Components.ini\r\nFILE_00=Helper;;INSTALL\r\n");
    TestState state(listIni_, uiIni_, RUNFLAG_SILENT);
    EXPECT_EQ(RemovalOutcome::Removed, RunRemovalSteps(nullptr, state.get()));
    EXPECT_EQ(0u, Read(L"mode.txt").rfind("uninstall", 0)) << Read(L"mode.txt");
    FreeComponentSet(state->sectionNames[0].componentSet);
}

TEST_F(WorkerPrograms, PreStartProgramsRunInTurnAndMissingOnesArePassedOver) {
    folder_.WriteFile(L"prestart.cmd", "@echo ran %1>\"%~dp0ran.txt\"\r\n");
    WriteIniFile(listIni_, base::Format(L"[INSTALL]\r\nPRESTART_00=%s\r\nPRESTART_01=%s\r\n",
                                        folder_.Path(L"missing.cmd"), folder_.Path(L"prestart.cmd")));
    LogCapture log;
    TestState state(listIni_, uiIni_, RUNFLAG_SILENT);
    EXPECT_EQ(RemovalOutcome::Removed, RunRemovalSteps(nullptr, state.get()));
    EXPECT_EQ(0u, Read(L"ran.txt").rfind("ran -dlogout", 0)) << Read(L"ran.txt");
    const int started = log.Find(L"  Application(Execute) : " + folder_.Path(L"prestart.cmd"));
    ASSERT_GE(started, 0);
    EXPECT_EQ(started + 1, log.Find(L"  Application Waiting..."));
    EXPECT_EQ(-1, log.Find(L"  Application(Execute) : " + folder_.Path(L"missing.cmd")));
}

TEST_F(WorkerPrograms, PreStartProgramsStartThemselvesAndWhatOnlyTheUserOpensIsRefused) {
    // The user's unelevated programs may write the user's classes; the shell would take
    // the program for an .exe or a document from there and run it with our rights.
    const std::wstring decoy = folder_.Path(L"decoy.exe");
    const std::wstring userOnly = base::Format(L".zvw%u", ::GetCurrentProcessId());
    const TestFileType userExe(HKEY_CURRENT_USER, L".exe", L"exefile", L"\"" + decoy + L"\" \"%1\"");
    const TestFileType userType(HKEY_CURRENT_USER, userOnly, L"ZvUserOnly" + userOnly, L"\"" + decoy + L"\" \"%1\"");
    folder_.WriteFile(L"tool.exe", "tool");
    folder_.WriteFile(L"notes" + userOnly, "notes");
    WriteIniFile(listIni_, base::Format(L"[INSTALL]\r\nPRESTART_00=%s\r\nPRESTART_01=%s\r\n",
                                        folder_.Path(L"tool.exe"), folder_.Path(L"notes" + userOnly)));
    // Refused as for a file that is no program.
    const RecordedCreations creations(ERROR_BAD_EXE_FORMAT);
    LogCapture log;
    TestState state(listIni_, uiIni_, RUNFLAG_SILENT);
    EXPECT_EQ(1, RunPreStartApplications(nullptr, state.get()));

    const std::wstring tool = folder_.Path(L"tool.exe");
    ASSERT_EQ(1u, creations.Creations().size());
    EXPECT_EQ(tool, creations.Creations()[0].application);
    EXPECT_EQ(L"\"" + tool + L"\" -dlogout", creations.Creations()[0].commandLine);
    // A program that cannot start is logged without a box and not waited for.
    const int failed = log.Find(L"  Application(Execute) : " + tool);
    ASSERT_GE(failed, 0);
    EXPECT_EQ(failed + 1, log.Find(L"    --> Application Error: 0x000000c1"));
    EXPECT_EQ(-1, log.Find(L"  Application Waiting..."));
    const int refused = log.Find(L"  Application(Execute) : " + folder_.Path(L"notes" + userOnly));
    ASSERT_GE(refused, 0);
    EXPECT_EQ(refused + 1, log.Find(L"    --> Application Refused: a type the machine's classes do not know"));
}

// A program in a drive's root runs in that root, not in whatever folder is current on
// the drive (the test makes its own folder current there).
TEST_F(WorkerPrograms, PreStartProgramInADriveRootRunsInTheRoot) {
    ASSERT_EQ(0, _wcsnicmp(folder_.Path().c_str(), L"C:\\", 3)) << "the test's folder lies on drive C";
    const std::wstring program = base::Format(L"C:\\unapp_prestart_%u.cmd", ::GetCurrentProcessId());
    WriteTextFile(program, "@cd>\"" + base::WideToUtf8(folder_.Path(L"cwd.txt")) + "\"\r\n");
    WriteIniFile(listIni_, L"[INSTALL]\r\nPRESTART_00=" + program + L"\r\n");
    wchar_t current[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, current);
    ::SetCurrentDirectoryW(folder_.Path().c_str());
    TestState state(listIni_, uiIni_, RUNFLAG_SILENT);
    const RemovalOutcome outcome = RunRemovalSteps(nullptr, state.get());
    ::SetCurrentDirectoryW(current);
    ::DeleteFileW(program.c_str());
    EXPECT_EQ(RemovalOutcome::Removed, outcome);
    EXPECT_EQ("C:\\\r\n", Read(L"cwd.txt"));
}

}  // namespace
