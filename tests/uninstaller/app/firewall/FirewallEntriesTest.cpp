// The firewall step run against the real _Setup64.dll beside the test program: what it
// asks of the library is read from the library's call log, what it logs from the
// debugger copy of the log. "    --> False." follows each call that the library
// answered with 0, whatever the firewall of the machine did.
#include "uninstaller/app/firewall/FirewallEntries.h"

#include "TestFolder.h"
#include "base/DebugOut.h"
#include "tests/standins/setup/SetupCallLog.h"
#include "uninstaller/app/firewall/SetupLibrary.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/system/OsKind.h"
#include "uninstaller/support/system/Paths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using setup_test::CallLine;
using setup_test::ParseCallLine;

constexpr wchar_t kHeading[] = L"*** Firewall Information ***";
constexpr wchar_t kFalse[] = L"    --> False.";

std::wstring ProgramFolder() {
    wchar_t folder[MAX_PATH] = {};
    GetModuleFolder(folder, MAX_PATH);
    return folder;
}

class FirewallEntriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLog();
        LogFlags = LOGFLAG_DEBUGGER;
        base::SetDebugSink([this](std::wstring_view line) { logLines_.emplace_back(line); });
        callLog_ = folder_.Path(L"calls.log");
        ::SetEnvironmentVariableW(setup_test::kCallLogVariable, callLog_.c_str());
        removeFirewallPort = 1;
        state_.osKind = OS_WIN7;
        state_.osFlags = OSFLAG_SERVICE_PACK_LEVEL | OSFLAG_64BIT;
        ASSERT_TRUE(base::CopyText(state_.listIniPath, folder_.Path(L"Unflist.ini")));
    }
    void TearDown() override {
        SetSetupLibraryFolder(nullptr);
        ::SetEnvironmentVariableW(setup_test::kCallLogVariable, nullptr);
        removeFirewallPort = 1;
        base::SetDebugSink(nullptr);
        ResetLog();
    }

    void WriteIcf(const std::string& values) const { folder_.WriteFile(L"Unflist.ini", "[ICF]\r\n" + values); }

    // A folder holding copies of the real library under `names` only, so the step finds
    // a library only when it picks one of those names.
    std::wstring LibraryFolder(std::initializer_list<const wchar_t*> names) {
        const std::wstring folder = folder_.Path(base::Format(L"libraries%d", libraryFolders_++));
        ::CreateDirectoryW(folder.c_str(), nullptr);
        for (const wchar_t* name : names) {
            EXPECT_TRUE(::CopyFileW((ProgramFolder() + L"\\_Setup64.dll").c_str(), (folder + L"\\" + name).c_str(),
                                    FALSE));
        }
        return folder;
    }

    std::vector<CallLine> Calls() const {
        std::vector<CallLine> calls;
        for (const std::wstring& line : setup_test::ReadCallLog(callLog_)) calls.push_back(ParseCallLine(line));
        return calls;
    }
    std::vector<std::wstring> CallTexts() const {
        std::vector<std::wstring> texts;
        for (const CallLine& call : Calls()) texts.push_back(call.call);
        return texts;
    }
    // The log the step must write: the heading, each item line, and "--> False." after
    // each item whose call the library answered with 0.
    std::vector<std::wstring> ExpectedLog(const std::vector<std::wstring>& items) const {
        const std::vector<CallLine> calls = Calls();
        std::vector<std::wstring> lines = {kHeading};
        for (size_t i = 0; i < items.size(); ++i) {
            lines.push_back(items[i]);
            if (i < calls.size() && calls[i].result == 0) lines.push_back(kFalse);
        }
        return lines;
    }

    TestFolder folder_{L"firewall_entries"};
    std::wstring callLog_;
    std::vector<std::wstring> logLines_;
    UninstallState state_{};
    int libraryFolders_ = 0;
};

// Every rule of the lists in one run, on a Windows with rules.
constexpr char kAllLists[] =
    "DELFILE2_000=Tandrel;anything after\r\n"
    "DELFILE2_001=;;\r\n"
    "DELFILE2_002=;Tandrel Helper\r\n"
    "DELPORT2_000=Tandrel Port;19540;UDP\r\n"
    "DELPORT2_001=Tandrel Two Fields;80\r\n"
    "DELPORT2_002=Tandrel Web;8080;SCTP\r\n"
    "DELFILE_000=C:\\Program Files\\Corvell\\Tandrel\\Tandrel.exe\r\n"
    "DELFILE_001=C:\\Program Files\\Corvell\\Tandrel\\odd;name.exe\r\n"
    "DELPORT_000=  +443 ;tcp\r\n"
    "DELPORT_001=80;TCP\r\n"
    "DELPORT_002=19540;TCP\r\n"
    "DELPORT_003=7000\r\n"
    "DELPORT_004=abc;UDP\r\n"
    "DELPORT_005=;;53;;;BOGUS;;\r\n"
    "DELPORT_006=-5;TCP\r\n"
    "DELPORT_008=9999;TCP\r\n";

// The protocol of DELPORT2_000 is carried into the DELPORT list also when its entry is
// passed over, and a word that names no protocol keeps it.
TEST_F(FirewallEntriesTest, ListsAreRemovedInTheirOrderWithTheCarriedProtocol) {
    for (int keepDriverPort : {0, 1}) {
        SCOPED_TRACE(keepDriverPort ? "removeFirewallPort 0" : "removeFirewallPort 1");
        logLines_.clear();
        ::DeleteFileW(callLog_.c_str());
        removeFirewallPort = keepDriverPort ? 0 : 1;
        WriteIcf(kAllLists);

        EXPECT_EQ(RemoveFirewallEntries(nullptr, &state_), 1);

        std::vector<std::wstring> calls = {
            L"WindowsFirewallRemovePolicy Tandrel",
            L"WindowsFirewallRemovePolicy Tandrel Helper",
            L"WindowsFirewallRemovePolicy Tandrel Port",
            L"WindowsFirewallRemovePolicy Tandrel Web",
            L"WindowsFirewallRemoveApp C:\\Program Files\\Corvell\\Tandrel\\Tandrel.exe",
            L"WindowsFirewallRemoveApp C:\\Program Files\\Corvell\\Tandrel\\odd;name.exe",
            L"WindowsFirewallRemovePort 1 443",
            L"WindowsFirewallRemovePort 0 80",
            L"WindowsFirewallRemovePort 0 19540",
            L"WindowsFirewallRemovePort 1 0",
            L"WindowsFirewallRemovePort 1 53",
            L"WindowsFirewallRemovePort 0 -5",
        };
        std::vector<std::wstring> items = {
            L"  DeleteApp2 : Tandrel",
            L"  DeleteApp2 : Tandrel Helper",
            L"  DeletePort2 : Tandrel Port",
            L"  DeletePort2 : Tandrel Web",
            L"  DeleteApp : C:\\Program Files\\Corvell\\Tandrel\\Tandrel.exe",
            L"  DeleteApp : C:\\Program Files\\Corvell\\Tandrel\\odd;name.exe",
            L"  DeletePort : 1bb, Protocol : 1",
            L"  DeletePort : 50, Protocol : 0",
            L"  DeletePort : 4c54, Protocol : 0",
            L"  DeletePort : 0, Protocol : 1",
            L"  DeletePort : 35, Protocol : 1",
            L"  DeletePort : fffffffb, Protocol : 0",
        };
        if (keepDriverPort) {
            for (size_t index : {8u, 2u}) {
                calls.erase(calls.begin() + index);
                items.erase(items.begin() + index);
            }
        }
        EXPECT_EQ(CallTexts(), calls);
        EXPECT_EQ(logLines_, ExpectedLog(items));
    }
}

TEST_F(FirewallEntriesTest, LibraryIsUnloadedAfterTheStep) {
    WriteIcf("DELPORT_000=80;TCP\r\n");
    EXPECT_EQ(RemoveFirewallEntries(nullptr, &state_), 1);
    EXPECT_EQ(CallTexts(), std::vector<std::wstring>{L"WindowsFirewallRemovePort 0 80"});
    EXPECT_EQ(::GetModuleHandleW((ProgramFolder() + L"\\_Setup64.dll").c_str()), nullptr);
}

// Which Windows runs the step, which library it loads and whether the rule lists are read.
TEST_F(FirewallEntriesTest, WindowsVersionDecidesTheStepTheLibraryAndTheRuleLists) {
    WriteIcf(
        "DELFILE2_000=Rule A\r\n"
        "DELPORT2_000=Rule B;1000;UDP\r\n"
        "DELFILE_000=C:\\App\\a.exe\r\n"
        "DELPORT_000=1000;BOGUS\r\n");
    const std::vector<std::wstring> none;
    const std::vector<std::wstring> appsAndPorts = {L"WindowsFirewallRemoveApp C:\\App\\a.exe",
                                                    L"WindowsFirewallRemovePort 0 1000"};
    const std::vector<std::wstring> everything = {
        L"WindowsFirewallRemovePolicy Rule A", L"WindowsFirewallRemovePolicy Rule B",
        L"WindowsFirewallRemoveApp C:\\App\\a.exe", L"WindowsFirewallRemovePort 1 1000"};
    struct Case {
        const char* name;
        uint16_t osKind;
        DWORD osFlags;
        const wchar_t* library;
        int result;
        const std::vector<std::wstring>& calls;
    } const cases[] = {
        {"unknown Windows", OS_UNKNOWN, 0x3, L"_Setup64.dll", 0, none},
        {"Windows 2000", OS_WIN2000, 0x1, L"_Setup.dll", 0, none},
        {"XP without service pack 2", OS_WINXP, 0x0, L"_Setup.dll", 0, none},
        {"XP with service pack 2", OS_WINXP, 0x1, L"_Setup.dll", 1, appsAndPorts},
        {"XP 64-bit", OS_WINXP, 0x2, L"_Setup64.dll", 1, appsAndPorts},
        {"2003 without service pack 1", OS_WIN2003, 0x0, L"_Setup.dll", 0, none},
        {"2003 64-bit with service pack 1", OS_WIN2003, 0x3, L"_Setup64.dll", 1, appsAndPorts},
        {"Vista 32-bit", OS_VISTA, 0x1, L"_Setup.dll", 1, everything},
        {"Windows 8 64-bit", OS_WIN8, 0x2, L"_Setup64.dll", 1, everything},
        {"Windows 2012", OS_WIN2012, 0x3, L"_Setup64.dll", 1, everything},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logLines_.clear();
        ::DeleteFileW(callLog_.c_str());
        SetSetupLibraryFolder(LibraryFolder({c.library}).c_str());
        state_.osKind = c.osKind;
        state_.osFlags = c.osFlags;
        EXPECT_EQ(RemoveFirewallEntries(nullptr, &state_), c.result);
        EXPECT_EQ(CallTexts(), c.calls);
        if (c.result == 0) EXPECT_TRUE(logLines_.empty());
        else EXPECT_EQ(logLines_.front(), kHeading);
    }
}

TEST_F(FirewallEntriesTest, NothingHappensWithoutAListOrAState) {
    // A list is looked at from its first value only.
    WriteIcf(
        "DELFILE2_001=Rule A\r\n"
        "DELPORT2_001=Rule B;1000;UDP\r\n"
        "DELFILE_001=C:\\App\\a.exe\r\n"
        "DELPORT_001=1000;TCP\r\n");
    SetSetupLibraryFolder(folder_.Path().c_str());
    EXPECT_EQ(RemoveFirewallEntries(nullptr, &state_), 0);
    EXPECT_EQ(RemoveFirewallEntries(nullptr, nullptr), 0);
    EXPECT_TRUE(logLines_.empty()) << "the library was looked for";
    EXPECT_TRUE(Calls().empty());
}

TEST_F(FirewallEntriesTest, MissingLibraryLeavesEveryEntryAndLogsOneLine) {
    WriteIcf("DELFILE_000=C:\\App\\a.exe\r\nDELPORT_000=80;TCP\r\n");
    SetSetupLibraryFolder(folder_.Path().c_str());
    EXPECT_EQ(RemoveFirewallEntries(nullptr, &state_), 0);
    EXPECT_EQ(logLines_, std::vector<std::wstring>{base::Format(L"  Firewall Library Error : %s\\_Setup64.dll (0x%08x)",
                                                                folder_.Path(), ERROR_MOD_NOT_FOUND)});
}

// An older library without rules serves Windows XP, where rules are never asked for, and
// is refused whole on later Windows.
TEST_F(FirewallEntriesTest, MissingExportEndsTheStepOnlyWhereItIsNeeded) {
    WriteIcf("DELFILE2_000=Rule A\r\nDELFILE_000=C:\\App\\a.exe\r\nDELPORT_000=80;TCP\r\n");
    const std::wstring partial = ProgramFolder() + L"\\partial-setup";
    SetSetupLibraryFolder(partial.c_str());

    EXPECT_EQ(RemoveFirewallEntries(nullptr, &state_), 1);
    EXPECT_EQ(logLines_, std::vector<std::wstring>{base::Format(
                             L"  Firewall Function Error : WindowsFirewallRemovePolicy (%s\\_Setup64.dll)", partial)});

    logLines_.clear();
    state_.osKind = OS_WINXP;
    EXPECT_EQ(RemoveFirewallEntries(nullptr, &state_), 1);
    EXPECT_EQ(logLines_, (std::vector<std::wstring>{kHeading, L"  DeleteApp : C:\\App\\a.exe",
                                                    L"  DeletePort : 50, Protocol : 0"}));
}

}  // namespace
