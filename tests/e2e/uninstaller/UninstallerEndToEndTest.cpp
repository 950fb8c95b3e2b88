// The uninstaller removing a synthetic product under Wine, as a deployment tool runs
// it: "Uninst.exe -s -t -dlog" from the product's folder. run-e2e.sh runs the phases in
// order: SilentRun, a restart of the prefix, AfterRestart, FailedHandOver and Refusal.
#include "AppTestSupport.h"
#include "E2eProduct.h"
#include "base/Text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// ---- Phase 1: the removal and the second stage ----

TEST(SilentRun, RemovesExactlyTheListedItemsAndHandsOverToTheSecondStage) {
    InstallProduct();
    const DWORD code = RunUninstaller(kProduct + L"\\Uninst.exe", L"-s -t -dlog", {{L"SETUP64_CALL_LOG", kCallLog}});
    // The running service's program is left to the next start: a restart is due, and -t says
    // so in the exit code.
    EXPECT_EQ(2u, code);
    ASSERT_TRUE(WaitForSecondStage());

    ExpectProductRemoved();
    ExpectDecoysIntact();

    const std::vector<std::wstring> log = ReadLogLines(kLog);
    ExpectEachLoggedOnce(
        log, {L"*** Registry Information 2 ***", L"*** Firewall Information ***", L"  DeleteApp2 : UnappE2E rule",
              L"  DeletePort2 : UnappE2E port", L"  DeletePort : 4c54, Protocol : 0",
              L"*** Delete Files Information ***", L"    --> Error: 0x00000005", L"    --> Delete at restart.",
              L"*** Temp Information ***", L"         Uninstaller -- > Uninstaller", L"  Uninstall Start!!",
              L"  Finish !!", L"  Delete: " + kRoot + L"\\Service\\service.exe",
              L"  Delete " + kProduct + L"\\Uninst.exe"});
    EXPECT_EQ(0, CountLines(log, L"  Delete: " + kProduct + L"\\Uninst.exe"));
    EXPECT_EQ(1, CountLines(log, L"    --> Renamed: " + RenamedServiceProgram()));
    EXPECT_EQ(2, CountLines(log, L"*** return [2] ***"));

    const std::vector<std::string> calls = ReadCallLog();
    const std::vector<std::string> expected = {"CheckUserPrivilege 0 -> 1", "WindowsFirewallRemovePolicy UnappE2E rule",
                                               "WindowsFirewallRemovePolicy UnappE2E port",
                                               "WindowsFirewallRemoveApp " + base::WideToUtf8(kProduct) + "\\product.exe",
                                               "WindowsFirewallRemovePort 0 19540"};
    ASSERT_EQ(expected.size(), calls.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(0u, calls[i].rfind(expected[i], 0)) << calls[i];

    const std::wstring secondStage = SecondStageProgram();
    ASSERT_FALSE(secondStage.empty());
    EXPECT_TRUE(FileExistsAt(secondStage));
}

// ---- Phase 2, after the prefix's restart ----

TEST(AfterRestart, TheFilesLeftToTheNextStartAndTheSecondStageAreGone) {
    const std::wstring secondStage = SecondStageProgram();
    ASSERT_FALSE(secondStage.empty());
    EXPECT_FALSE(FileExistsAt(kRoot + L"\\Service\\service.exe"));
    EXPECT_TRUE(RenamedServiceProgram().empty());
    EXPECT_FALSE(FileExistsAt(secondStage));
    EXPECT_FALSE(FolderExistsAt(secondStage.substr(0, secondStage.rfind(L'\\'))));
    ExpectDecoysIntact();
    RemoveEverything();
}

// ---- Phase 3: a second stage that cannot start ----

TEST(FailedHandOver, KeepsTheIniFilesBesideTheProgramAndEndsWithFive) {
    const std::wstring product = InstallSmallProduct(L"");
    WriteTextFile(kFailRoot + L"\\not-a-folder", "a file where the temporary folder should be");

    const std::wstring temp = kFailRoot + L"\\not-a-folder";
    EXPECT_EQ(5u, RunUninstaller(product + L"\\Uninst.exe", L"-s -dlog", {{L"TMP", temp}, {L"TEMP", temp}}));
    EXPECT_FALSE(FileExistsAt(product + L"\\file.txt"));
    EXPECT_TRUE(FileExistsAt(product + L"\\Uninst.exe"));
    EXPECT_TRUE(FileExistsAt(product + L"\\Uninst.ini"));
    EXPECT_TRUE(FileExistsAt(product + L"\\Unflist.ini"));
    const std::vector<std::wstring> log = ReadLogLines(kFailRoot + L"\\uninstall.log");
    EXPECT_EQ(1, CountLines(log, L"*** return [5] ***"));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::wstring& line) {
        return line.rfind(L"  No folder of our own in ", 0) == 0;
    }));
    EXPECT_FALSE(AnyUninstallerRuns());
    RemoveEverything();
}

// ---- A list the program must refuse ----

TEST(Refusal, AHostileListRemovesNothingAndEndsWithFour) {
    const std::wstring product = InstallSmallProduct(L"FILE_001=..\\..\\Windows\\win.ini\n");

    EXPECT_EQ(4u, RunUninstaller(product + L"\\Uninst.exe", L"-s -dlog", {}));
    EXPECT_TRUE(FileExistsAt(product + L"\\file.txt"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kFailUninstallKey));
    const std::vector<std::wstring> log = ReadLogLines(kFailRoot + L"\\uninstall.log");
    EXPECT_EQ(1, CountLines(log, L"  Refused: " + product + L"\\Unflist.ini [FILE] FILE_001=..\\..\\Windows\\win.ini : not a full path"));
    EXPECT_EQ(1, CountLines(log, L"*** return [4] ***"));
    EXPECT_EQ(0, CountLines(log, L"*** Delete Files Information ***"));
    RemoveEverything();
}

}  // namespace
