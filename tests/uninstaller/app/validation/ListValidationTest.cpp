#include "uninstaller/app/validation/ListValidation.h"

#include "AppTestSupport.h"
#include "TestFolder.h"

#include "base/Text.h"
#include "uninstaller/app/secondstage/SecondStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A product's INI files as they should be: every list in use, every value sound.
const wchar_t kSoundList[] =
    L"[UNINSTALL]\nREGISTKEY=Product\nLOG=%TEMP%\\u.txt;HIDE\n"
    L"[APPLICATION]\nCLASSNAME_00=ProductWindow;x\nTITLE_00=Product\n"
    L"REG_000=HLM;Software\\Vendor\\Product\\*.*\nREG_001=HCU;Software\\Vendor\\Product\n"
    L"REG_002=HCR;CLSID\\{01234567-89AB-CDEF-0123-456789ABCDEF}\\*.*\n"
    L"REG_003=HLM;@CPL:{01234567-89AB-CDEF-0123-456789ABCDEF}\nREG_004=hlm;Software\\*.*\n"
    L"[SHORTCUT]\nSHORTCUT_000=C:\\Users\\Public\\Desktop\\Product.lnk\n"
    L"[FILE]\nFILE_000=C:\\Program Files\\Vendor\\Product\\product.exe\nFILE_001=\\\\server\\share\\x.dat\n"
    L"[SHARED]\nSHAREDKEY=Vendor;Product\nFILE_000=C:\\Program Files\\Common Files\\Vendor\\shared.dll\n"
    L"[PATH]\nPATH_000=C:\\Program Files\\Vendor\\Product\nCOMMON_000=C:\\ProgramData\\Vendor\n"
    L"[ICF]\nDELFILE_000=C:\\Program Files\\Vendor\\Product\\product.exe\nDELPORT_000=19540;TCP\n"
    L"DELFILE2_000=Product rule\nDELPORT2_000=Product port;80;UDP\n"
    L"[INSTALL]\nPRESTART_00=C:\\Program Files\\Vendor\\Product\\stop.exe\n";

struct HostileCase {
    const char* name;
    const wchar_t* lines;   // written ahead of the sound list
    const wchar_t* reason;  // null: accepted
};

class ListValidationTest : public ::testing::TestWithParam<HostileCase> {
protected:
    ListValidationTest()
        : folder_(L"unapp_validation"), state_(folder_.Path(L"Unflist.ini"), folder_.Path(L"Uninst.ini")) {
        WriteIniFile(folder_.Path(L"Uninst.ini"), L"[INFO]\nCLASSNAME=Product Uninstaller\n");
    }
    TestFolder folder_;
    TestState state_;
};

TEST_F(ListValidationTest, ASoundProductPasses) {
    WriteIniFile(folder_.Path(L"Unflist.ini"), kSoundList);
    ListProblem problem;
    EXPECT_TRUE(ValidateRemovalLists(state_.get(), &problem)) << base::WideToUtf8(problem.key + L"=" + problem.value);
}

TEST_F(ListValidationTest, AClassNameThatNamesNoMutexTheSecondStageFindsIsRefused) {
    // Without the first stage's mutex another instance could run, and the second stage
    // would not wait for the first to end.
    const struct {
        std::wstring className;
        const wchar_t* reason;
    } cases[] = {{std::wstring(200, L'c'), L"too long"},
                 {std::wstring(CLASS_NAME_CHARS - 1, L'c'), L"too long"},
                 {L"Vendor\\Uninstaller", L"a backslash in a mutex name"}};
    for (const auto& c : cases) {
        WriteIniFile(folder_.Path(L"Uninst.ini"), L"[INFO]\nCLASSNAME=" + c.className + L"\n");
        WriteIniFile(folder_.Path(L"Unflist.ini"), kSoundList);
        ListProblem problem;
        ASSERT_FALSE(ValidateRemovalLists(state_.get(), &problem)) << base::WideToUtf8(c.className);
        EXPECT_EQ(L"CLASSNAME", problem.key);
        EXPECT_EQ(c.reason, problem.reason);
    }
}

TEST_F(ListValidationTest, TheLongestClassNameTheSecondStageReadsWholeIsAccepted) {
    WriteIniFile(folder_.Path(L"Uninst.ini"), L"[INFO]\nCLASSNAME=" + std::wstring(CLASS_NAME_CHARS - 2, L'c') + L"\n");
    WriteIniFile(folder_.Path(L"Unflist.ini"), kSoundList);
    ListProblem problem;
    EXPECT_TRUE(ValidateRemovalLists(state_.get(), &problem)) << base::WideToUtf8(problem.reason);
}

TEST_P(ListValidationTest, RefusesEveryHostileValue) {
    // The profile functions take the first of two equal keys, so each case writes its
    // section ahead of the sound one.
    WriteIniFile(folder_.Path(L"Unflist.ini"), std::wstring(GetParam().lines) + kSoundList);
    ListProblem problem;
    const bool sound = ValidateRemovalLists(state_.get(), &problem);
    if (GetParam().reason == nullptr) {
        EXPECT_TRUE(sound) << GetParam().name << ": " << base::WideToUtf8(problem.reason);
    } else {
        ASSERT_FALSE(sound) << GetParam().name;
        EXPECT_EQ(GetParam().reason, problem.reason) << GetParam().name;
    }
}

const std::wstring kLongPath = L"[FILE]\nFILE_000=C:\\" + std::wstring(300, L'x') + L"\n";
const std::wstring kLongKey = L"[APPLICATION]\nREG_000=HLM;Software\\" + std::wstring(300, L'x') + L"\n";
const std::wstring kLongClass = L"[APPLICATION]\nCLASSNAME_00=" + std::wstring(300, L'x') + L"\n";
const std::wstring kLongPort = L"[ICF]\nDELPORT_000=80;TCP" + std::wstring(1100, L' ') + L"x\n";

INSTANTIATE_TEST_SUITE_P(
    Values, ListValidationTest,
    ::testing::Values(
        HostileCase{"relative file", L"[FILE]\nFILE_000=product.exe\n", L"not a full path"},
        HostileCase{"drive-relative file", L"[FILE]\nFILE_000=C:product.exe\n", L"not a full path"},
        HostileCase{"rooted without drive", L"[FILE]\nFILE_000=\\Windows\\x.dll\n", L"not a full path"},
        HostileCase{"wildcard", L"[FILE]\nFILE_000=C:\\Program Files\\Vendor\\*.dll\n", L"wildcard"},
        HostileCase{"dot-dot", L"[FILE]\nFILE_000=C:\\Program Files\\Vendor\\..\\..\\Windows\\x.dll\n",
                    L"dots as a folder name"},
        HostileCase{"three dots", L"[FILE]\nFILE_000=C:\\Vendor\\...\\x.dll\n", L"dots as a folder name"},
        HostileCase{"forward-slash dot-dot", L"[FILE]\nFILE_000=C:/Vendor/../x.dll\n", L"dots as a folder name"},
        HostileCase{"stream", L"[FILE]\nFILE_000=C:\\Vendor\\x.dll:stream\n", L"stream or device name"},
        HostileCase{"device path", L"[FILE]\nFILE_000=\\\\?\\C:\\Vendor\\x.dll\n", L"stream or device name"},
        HostileCase{"cut path", kLongPath.c_str(), L"too long"},
        // The log is written with administrator rights; its path after its variables.
        HostileCase{"log up the tree", L"[UNINSTALL]\nLOG=%SystemRoot%\\..\\Config.Msi\\u.log\n",
                    L"dots as a folder name"},
        HostileCase{"log on a stream", L"[UNINSTALL]\nLOG=C:\\Windows\\win.ini:log\n", L"stream or device name"},
        HostileCase{"log on a device", L"[UNINSTALL]\nLOG=\\\\.\\PhysicalDrive0;HIDE\n", L"stream or device name"},
        HostileCase{"log with a wildcard", L"[UNINSTALL]\nLOG=Logs\\*.log\n", L"wildcard"},
        HostileCase{"log on a drive root", L"[UNINSTALL]\nLOG=%SystemDrive%\\\n", L"a drive root"},
        HostileCase{"log below the Windows drive's root", L"[UNINSTALL]\nLOG=Logs\\u.log;HIDE\n", nullptr},
        HostileCase{"log with a full path", L"[UNINSTALL]\nLOG=D:\\Logs\\u.log\n", nullptr},
        HostileCase{"relative shortcut", L"[SHORTCUT]\nSHORTCUT_000=Product.lnk\n", L"not a full path"},
        HostileCase{"relative pre-start program", L"[INSTALL]\nPRESTART_00=stop.exe\n", L"not a full path"},
        HostileCase{"pre-start program up the tree",
                    L"[INSTALL]\nPRESTART_00=C:\\Program Files\\Vendor\\..\\..\\Windows\\x.exe\n",
                    L"dots as a folder name"},
        HostileCase{"relative shared file", L"[SHARED]\nFILE_000=shared.dll\n", L"not a full path"},
        HostileCase{"shared key with a path", L"[SHARED]\nSHAREDKEY=Microsoft\\Windows;Product\n",
                    L"a company or product name with a backslash"},
        HostileCase{"shared key on the system's", L"[SHARED]\nSHAREDKEY=RegisteredApplications;x\n",
                    L"a company key that is not a vendor's"},
        HostileCase{"drive root", L"[PATH]\nPATH_000=C:\\\n", L"a drive root"},
        HostileCase{"share root", L"[PATH]\nCOMMON_000=\\\\server\\share\\\n", L"a drive root"},
        HostileCase{"drive alone", L"[PATH]\nPATH_000=D:\n", L"not a full path"},
        HostileCase{"root subtree", L"[APPLICATION]\nREG_000=HLM;*.*\n", L"the subtree of a protected key"},
        HostileCase{"software subtree", L"[APPLICATION]\nREG_000=HLM;Software\\*.*\n",
                    L"the subtree of a protected key"},
        HostileCase{"any first-level key", L"[APPLICATION]\nREG_000=HCU;Control Panel\\*.*\n",
                    L"the subtree of a protected key"},
        HostileCase{"Microsoft below", L"[APPLICATION]\nREG_000=HLM;SOFTWARE\\MICROSOFT\\Windows\\CurrentVersion\\Run\\*.*\n",
                    L"the subtree of a protected key"},
        HostileCase{"Uninstall key", L"[APPLICATION]\nREG_000=HLM;Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\*.*\n",
                    L"the subtree of a protected key"},
        HostileCase{"32-bit Microsoft", L"[APPLICATION]\nREG_000=HLM;Software\\Wow6432Node\\Microsoft\\x\\*.*\n",
                    L"the subtree of a protected key"},
        HostileCase{"Wow6432Node", L"[APPLICATION]\nREG_000=HLM;Software\\Wow6432Node\\*.*\n",
                    L"the subtree of a protected key"},
        HostileCase{"classes", L"[APPLICATION]\nREG_000=HLM;Software\\Classes\\*.*\n",
                    L"the subtree of a protected key"},
        HostileCase{"classes CLSID", L"[APPLICATION]\nREG_000=HCU;Software\\Classes\\CLSID\\*.*\n",
                    L"the subtree of a protected key"},
        HostileCase{"CLSID", L"[APPLICATION]\nREG_000=HCR;CLSID\\*.*\n", L"the subtree of a protected key"},
        HostileCase{"classes root", L"[APPLICATION]\nREG_000=HCR;\\*.*\n", L"the subtree of a protected key"},
        HostileCase{"system", L"[APPLICATION]\nREG_000=HLM;System\\CurrentControlSet\\Services\\Product\\*.*\n",
                    L"the subtree of a protected key"},
        HostileCase{"a user's hive", L"[APPLICATION]\nREG_000=HU;S-1-5-21-1-2-3-1000\\*.*\n",
                    L"the subtree of a protected key"},
        HostileCase{"a user's software", L"[APPLICATION]\nREG_000=HU;S-1-5-21-1-2-3-1000\\Software\\*.*\n",
                    L"the subtree of a protected key"},
        HostileCase{"a user's classes", L"[APPLICATION]\nREG_000=HU;S-1-5-21-1-2-3-1000_Classes\\Wow6432Node\\CLSID\\*.*\n",
                    L"the subtree of a protected key"},
        // A plain key goes with its values; these hold everyone's and often have no subkeys.
        HostileCase{"Run key", L"[APPLICATION]\nREG_000=HLM;Software\\Microsoft\\Windows\\CurrentVersion\\Run\n",
                    L"a key that holds other programs' values"},
        HostileCase{"32-bit RunOnce key",
                    L"[APPLICATION]\nREG_000=HCU;SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\RunOnce\n",
                    L"a key that holds other programs' values"},
        HostileCase{"a user's environment", L"[APPLICATION]\nREG_000=HCU;Environment\n",
                    L"a key that holds other programs' values"},
        HostileCase{"another user's environment", L"[APPLICATION]\nREG_000=HU;S-1-5-21-1-2-3-1000\\Environment\n",
                    L"a key that holds other programs' values"},
        HostileCase{"the system's environment",
                    L"[APPLICATION]\nREG_000=HLM;System\\ControlSet001\\Control\\Session Manager\\Environment\n",
                    L"a key that holds other programs' values"},
        HostileCase{"control-panel class with a path",
                    L"[APPLICATION]\nREG_000=HLM;@CPL:{01234567-89AB-CDEF-0123-456789ABCDEF}\\..\n",
                    L"not a class identifier"},
        HostileCase{"cut key", kLongKey.c_str(), L"too long"},
        HostileCase{"cut class name", kLongClass.c_str(), L"too long"},
        HostileCase{"product key with a path", L"[UNINSTALL]\nREGISTKEY=..\\Run\n", L"more than one key name"},
        HostileCase{"port zero", L"[ICF]\nDELPORT_000=0;TCP\n", L"not a valid firewall entry"},
        HostileCase{"port too high", L"[ICF]\nDELPORT_000=65536;UDP\n", L"not a valid firewall entry"},
        HostileCase{"port with a sign", L"[ICF]\nDELPORT_000=+80;TCP\n", L"not a valid firewall entry"},
        HostileCase{"port with garbage", L"[ICF]\nDELPORT_000=80x;TCP\n", L"not a valid firewall entry"},
        HostileCase{"protocol in lower case", L"[ICF]\nDELPORT_000=80;tcp\n", L"not a valid firewall entry"},
        HostileCase{"other protocol", L"[ICF]\nDELPORT_000=80;ICMP\n", L"not a valid firewall entry"},
        HostileCase{"policy port without protocol", L"[ICF]\nDELPORT2_000=Rule;80\n", L"not a valid firewall entry"},
        HostileCase{"relative firewall program", L"[ICF]\nDELFILE_000=product.exe\n", L"not a full path"},
        HostileCase{"cut port entry", kLongPort.c_str(), L"too long"},
        // Values past the end of a list are never read, and an unknown root is skipped.
        HostileCase{"past the end", L"[FILE]\nFILE_001=product.exe\n", nullptr},
        HostileCase{"unknown root", L"[APPLICATION]\nREG_000=HKLM;Software\\*.*\n", nullptr},
        HostileCase{"plain key", L"[APPLICATION]\nREG_000=HLM;Software\\Vendor\n", nullptr},
        HostileCase{"the product's own key beside the Run key",
                    L"[APPLICATION]\nREG_000=HLM;Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Product.exe\n"
                    L"REG_001=HLM;Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Product\n",
                    nullptr},
        HostileCase{"product subtree below classes", L"[APPLICATION]\nREG_000=HCR;Product.Document\\*.*\n", nullptr}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return "case" + std::to_string(info.index); });

class ComponentValidationTest : public ::testing::Test {
protected:
    ComponentValidationTest()
        : folder_(L"unapp_components"), state_(folder_.Path(L"Unflist.ini"), folder_.Path(L"Uninst.ini")) {
        WriteIniFile(folder_.Path(L"Unflist.ini"), L"[COMPONENT]\nINIFILE=" + folder_.Path(L"Component.ini") +
                                                       L"\nDRIVER_00=Kovrel;Kovrel Driver;UNINSTALL\n"
                                                       L"FILE_00=Helper;;INSTALL\nFILE_01=Tool;;UNINSTALL\n");
    }
    TestFolder folder_;
    TestState state_;
};

TEST_F(ComponentValidationTest, EveryFileComponentNeedsItsProgram) {
    WriteIniFile(folder_.Path(L"Component.ini"), L"[FILE_Helper]\nNAME=Helper\nFILEPATH=C:\\Product\\helper.exe\n"
                                                 L"[FILE_Tool]\nNAME=Tool\nFILEPATH=C:\\Product\\tool.exe\n");
    ListProblem problem;
    EXPECT_TRUE(ValidateRemovalLists(state_.get(), &problem)) << base::WideToUtf8(problem.reason);

    WriteIniFile(folder_.Path(L"Component.ini"), L"[FILE_Helper]\nNAME=Helper\nFILEPATH=C:\\Product\\helper.exe\n"
                                                 L"[FILE_Tool]\nNAME=Tool\n");
    ASSERT_FALSE(ValidateRemovalLists(state_.get(), &problem));
    EXPECT_EQ(L"FILE_01", problem.key);
    EXPECT_EQ(L"a FILE component without FILEPATH", problem.reason);
}

struct ComponentCase {
    const char* name;
    const wchar_t* list;        // the ListIni
    const wchar_t* components;  // the ComponentIni, beside it
    const wchar_t* key;         // where the refusal points; null: accepted
    const wchar_t* reason;
};

class ComponentCases : public ComponentValidationTest, public ::testing::WithParamInterface<ComponentCase> {};

// The lists the removal worker reads besides the ones above: the component lists with
// the sections they name, and the monitors. A bare INIFILE name is the file beside the
// ListIni, as the component runner reads it.
TEST_P(ComponentCases, EveryValueTheWorkerReadsIsChecked) {
    const ComponentCase& c = GetParam();
    WriteIniFile(folder_.Path(L"Unflist.ini"), c.list);
    WriteIniFile(folder_.Path(L"Component.ini"), c.components);
    ListProblem problem;
    const bool sound = ValidateRemovalLists(state_.get(), &problem);
    if (c.key == nullptr) {
        EXPECT_TRUE(sound) << c.name << ": " << base::WideToUtf8(problem.key + L" " + problem.reason);
        return;
    }
    ASSERT_FALSE(sound) << c.name;
    EXPECT_EQ(c.key, problem.key) << c.name;
    EXPECT_EQ(c.reason, problem.reason) << c.name;
}

const std::wstring kLongName(64, L'n');
const std::wstring kLongComponentLine =
    L"[COMPONENT]\nINIFILE=Component.ini\nSERVICE_00=" + kLongName + L";x;UNINSTALL\n";
const std::wstring kLongServiceName = L"[SERVICE_Svc]\nNAME=" + kLongName + L"\n";
const std::wstring kLongMonitor = L"[MONITOR]\nOS_WINNT=" + std::wstring(200, L'm') + L"\n";
const std::wstring kLongRunValue = L"[APPLICATION]\nMONITOR_00=x;Class;1;" + std::wstring(300, L'r') + L"\n";
const wchar_t kServiceList[] = L"[COMPONENT]\nINIFILE=Component.ini\nSERVICE_00=Svc;Svc;UNINSTALL\n";
const wchar_t kFileList[] = L"[COMPONENT]\nINIFILE=Component.ini\nFILE_00=Tool;;UNINSTALL\n";

INSTANTIATE_TEST_SUITE_P(
    Values, ComponentCases,
    ::testing::Values(
        ComponentCase{"sound", kServiceList, L"[SERVICE_Svc]\nNAME=ProductService\nCMDLINE=-service\n", nullptr,
                      nullptr},
        ComponentCase{"cut component name", kLongComponentLine.c_str(), L"", L"SERVICE_00",
                      L"a component name longer than 63 characters"},
        ComponentCase{"service without its use name",
                      L"[COMPONENT]\nINIFILE=Component.ini\nSERVICE_00=Svc;;UNINSTALL\n", L"[SERVICE_Svc]\nNAME=Svc\n",
                      L"SERVICE_00", L"a component without a mode"},
        ComponentCase{"driver with an unknown mode",
                      L"[COMPONENT]\nINIFILE=Component.ini\nDRIVER_00=Kvl;Kovrel Driver;REMOVE\n", L"",
                      L"DRIVER_00", L"a component without a mode"},
        ComponentCase{"cut service name", kServiceList, kLongServiceName.c_str(), L"NAME", L"too long"},
        ComponentCase{"cut command line", kServiceList,
                      L"[SERVICE_Svc]\nNAME=Svc\nCMDLINE=" L"0123456789012345678901234567890123456789"
                      L"0123456789012345678901234567890123456789012345678901234567890123456789"
                      L"0123456789012345678901234567890123456789\n",
                      L"CMDLINE", L"too long"},
        ComponentCase{"relative program", kFileList, L"[FILE_Tool]\nFILEPATH=tool.exe\n", L"FILEPATH",
                      L"not a full path"},
        ComponentCase{"program beside the list", kFileList, L"[FILE_Tool]\nFILEPATH=C:\\Product\\tool.exe\n",
                      nullptr, nullptr},
        ComponentCase{"no program beside the list", kFileList, L"[FILE_Tool]\nNAME=Tool\n", L"FILE_00",
                      L"a FILE component without FILEPATH"},
        ComponentCase{"cut monitor name", kLongMonitor.c_str(), L"", L"OS_WINNT", L"too long"},
        ComponentCase{"the product's own monitor", L"[MONITOR]\nOS_WINNT=Gadget Port\nDLLNAME=gadgetmon.dll\n", L"",
                      nullptr, nullptr},
        ComponentCase{"Windows' network printer monitor",
                      L"[MONITOR]\nOS_WINNT=standard tcp/ip port\nDLLNAME=tcpmon.dll\n", L"", L"OS_WINNT",
                      L"a port monitor of Windows"},
        ComponentCase{"Windows' local ports, kept but emptied", L"[MONITOR]\nOS_WINNT=Local Port\n", L"", L"OS_WINNT",
                      L"a port monitor of Windows"},
        ComponentCase{"Windows' USB monitor on Windows 9x", L"[MONITOR]\nOS_WIN9x=USB Monitor\n", L"", L"OS_WIN9x",
                      L"a port monitor of Windows"},
        ComponentCase{"cut Run value of a status monitor", kLongRunValue.c_str(), L"", L"MONITOR_00",
                      L"too long"}),
    [](const ::testing::TestParamInfo<ComponentCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(ComponentValidationTest, DriverFilesAndFoldersStayBelowTheComponentList) {
    const struct {
        const wchar_t* line;  // in [DRIVER_Kovrel]
        const wchar_t* key;   // where the refusal points; null: accepted
        const wchar_t* reason;
    } cases[] = {
        {L"INFFILE=kovrel.inf", nullptr, nullptr},
        {L"INFFILE=drivers\\kovrel.inf", nullptr, nullptr},
        {L"PATH=x64;NTamd64", nullptr, nullptr},
        {L"PATH_XP64=x64\\xp;NTamd64", nullptr, nullptr},
        {L"PACKAGE=difx\\x64", nullptr, nullptr},
        {L"INFFILE=..\\..\\Windows\\inf\\oem1.inf", L"INFFILE", L"dots as a folder name"},
        {L"INFFILE=C:\\Windows\\inf\\oem1.inf", L"INFFILE", L"not a relative name"},
        {L"INFFILE=\\Windows\\inf\\oem1.inf", L"INFFILE", L"not a relative name"},
        {L"INFFILE=\\\\server\\share\\driver.inf", L"INFFILE", L"not a relative name"},
        {L"INFFILE=oem*.inf", L"INFFILE", L"wildcard"},
        {L"PATH=..;NTamd64", L"PATH", L"dots as a folder name"},
        {L"PATH_WIN7=x64\\..\\..\\..;NTamd64", L"PATH_WIN7", L"dots as a folder name"},
        {L"PATH=D:\\drivers", L"PATH", L"not a relative name"},
        {L"PATH=\\;NTamd64", L"PATH", L"not a relative name"},
        {L"PATH=x?4", L"PATH", L"wildcard"},
        {L"PACKAGE=..\\elsewhere", L"PACKAGE", L"dots as a folder name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(base::WideToUtf8(c.line));
        WriteIniFile(folder_.Path(L"Component.ini"), std::wstring(L"[DRIVER_Kovrel]\nNAME=Kovrel\n") + c.line +
                                                         L"\n[FILE_Helper]\nFILEPATH=C:\\Product\\helper.exe\n"
                                                         L"[FILE_Tool]\nFILEPATH=C:\\Product\\tool.exe\n");
        ListProblem problem;
        const bool sound = ValidateRemovalLists(state_.get(), &problem);
        if (c.key == nullptr) {
            EXPECT_TRUE(sound) << base::WideToUtf8(problem.key + L" " + problem.reason);
            continue;
        }
        ASSERT_FALSE(sound);
        EXPECT_EQ(c.key, problem.key);
        EXPECT_EQ(c.reason, problem.reason);
    }
}

TEST_F(ComponentValidationTest, ARefusalIsLoggedAndShownOnlyWhenNotSilent) {
    ListProblem problem{L"List.ini", L"FILE", L"FILE_000", L"x.exe", L"not a full path"};
    LogCapture log;
    {
        BoxRecorder boxes;
        state_->runFlags = 0;
        ReportRefusedRun(state_.get(), problem);
        ASSERT_EQ(1u, boxes.Boxes().size());
        EXPECT_NE(std::wstring::npos, boxes.Boxes()[0].text.find(L"[FILE] FILE_000=x.exe"));
    }
    BoxRecorder boxes;
    state_->runFlags = RUNFLAG_SILENT;
    ReportRefusedRun(state_.get(), problem);
    EXPECT_TRUE(boxes.Boxes().empty());
    const std::vector<std::wstring> lines = log.Lines();
    EXPECT_EQ(2, std::count(lines.begin(), lines.end(), L"  Refused: List.ini [FILE] FILE_000=x.exe : not a full path"));
}

}  // namespace
