// The uninstaller's registry and file rules as the real program shows them under Wine:
// a list that names the system's keys is refused before anything is removed, a
// control-panel entry without its name-space key leaves another product's class alone,
// and a read-only listed file goes like any other.
#include "AppTestSupport.h"
#include "E2eProduct.h"
#include "base/Text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// The second stage removes the program and its INI files; the test waits for it to end
// before it looks.
bool WaitForUninstallersToEnd() {
    for (DWORD waited = 0; waited < kProcessWaitMs; waited += 100) {
        if (!AnyUninstallerRuns()) return true;
        ::Sleep(100);
    }
    return false;
}

TEST(RegistryRefusal, ListsNamingTheSystemsKeysRemoveNothingAndEndWithFour) {
    const struct {
        const wchar_t* lines;
        const wchar_t* refused;  // the refusal's log line after the list's path
    } cases[] = {
        {L"[APPLICATION]\nREG_000=HCR;.exe\\*.*\n", L" [APPLICATION] REG_000=HCR;.exe\\*.* : the subtree of a protected key"},
        {L"[APPLICATION]\nREG_000=HCU;Control Panel\\Desktop\\*.*\n",
         L" [APPLICATION] REG_000=HCU;Control Panel\\Desktop\\*.* : the subtree of a protected key"},
        {L"[APPLICATION]\nREG_000=HLM;Software\\RegisteredApplications\n",
         L" [APPLICATION] REG_000=HLM;Software\\RegisteredApplications : a key that holds other programs' values"},
        {L"[SHARED]\nSHAREDKEY=RegisteredApplications;UnappE2E\n",
         L" [SHARED] SHAREDKEY=RegisteredApplications;UnappE2E : a company key that is not a vendor's"},
    };
    // Keys that every Windows has; a fresh prefix may lack some, and gets them for the test.
    const bool hadRegistered = KeyExists(HKEY_LOCAL_MACHINE, L"Software\\RegisteredApplications");
    const bool hadExe = KeyExists(HKEY_CLASSES_ROOT, L".exe");
    CreateKey(HKEY_LOCAL_MACHINE, L"Software\\RegisteredApplications");
    CreateKey(HKEY_CLASSES_ROOT, L".exe");
    CreateKey(HKEY_CURRENT_USER, L"Control Panel\\Desktop");
    for (const auto& c : cases) {
        SCOPED_TRACE(base::WideToUtf8(c.lines));
        const std::wstring product = InstallSmallProduct(c.lines);
        EXPECT_EQ(4u, RunUninstaller(product + L"\\Uninst.exe", L"-s -dlog", {}));
        EXPECT_TRUE(FileExistsAt(product + L"\\file.txt"));
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L".exe"));
        EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Control Panel\\Desktop"));
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\RegisteredApplications"));
        const std::vector<std::wstring> log = ReadLogLines(kFailRoot + L"\\uninstall.log");
        EXPECT_EQ(1, CountLines(log, L"  Refused: " + product + L"\\Unflist.ini" + c.refused));
        EXPECT_EQ(0, CountLines(log, L"*** Delete Files Information ***"));
    }
    if (!hadRegistered) DeleteTree(HKEY_LOCAL_MACHINE, L"Software\\RegisteredApplications");
    if (!hadExe) DeleteTree(HKEY_CLASSES_ROOT, L".exe");
    RemoveEverything();
}

TEST(RegistryRemoval, AProductsOwnClassGoesAnotherProductsControlPanelClassStays) {
    const std::wstring gadget = L"UnappE2E.Gadget";
    const std::wstring otherClass = L"CLSID\\{0BADF00D-E2E0-4000-8000-0000000000C1}";
    const std::wstring product = InstallSmallProduct(
        L"FILE_001=" + kFailRoot + L"\\Product\\readonly.txt\n[APPLICATION]\nREG_000=HCR;" + gadget +
        L"\\*.*\nREG_001=HLM;@CPL:{0BADF00D-E2E0-4000-8000-0000000000C1}\n");
    const std::wstring readOnly = product + L"\\readonly.txt";
    WriteTextFile(readOnly, "read-only");
    ASSERT_TRUE(::SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    CreateKey(HKEY_CLASSES_ROOT, gadget + L"\\shell\\open\\command");
    CreateKey(HKEY_CLASSES_ROOT, gadget + L"X");
    CreateKey(HKEY_CLASSES_ROOT, otherClass + L"\\DefaultIcon");
    CreateKey(HKEY_CLASSES_ROOT, otherClass + L"\\ShellFolder");

    const DWORD code = RunUninstaller(product + L"\\Uninst.exe", L"-s -dlog", {});
    const bool ended = WaitForUninstallersToEnd();
    const std::vector<std::wstring> log = ReadLogLines(kFailRoot + L"\\uninstall.log");
    const bool gadgetLeft = KeyExists(HKEY_CLASSES_ROOT, gadget);
    const bool decoyLeft = KeyExists(HKEY_CLASSES_ROOT, gadget + L"X");
    const bool otherIconLeft = KeyExists(HKEY_CLASSES_ROOT, otherClass + L"\\DefaultIcon");
    const bool otherFolderLeft = KeyExists(HKEY_CLASSES_ROOT, otherClass + L"\\ShellFolder");
    DeleteTree(HKEY_CLASSES_ROOT, gadget);
    DeleteTree(HKEY_CLASSES_ROOT, gadget + L"X");
    DeleteTree(HKEY_CLASSES_ROOT, otherClass);

    std::wstring shown;
    for (const std::wstring& line : log) shown += line + L"\n";
    EXPECT_EQ(0u, code) << base::WideToUtf8(shown);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(gadgetLeft);
    EXPECT_TRUE(decoyLeft);
    EXPECT_TRUE(otherIconLeft);
    EXPECT_TRUE(otherFolderLeft);
    EXPECT_FALSE(FileExistsAt(readOnly));
    EXPECT_FALSE(FileExistsAt(product + L"\\file.txt"));
    EXPECT_EQ(1, CountLines(log, L"  HCR " + gadget + L"\\*.*"));
    EXPECT_EQ(1, CountLines(log, L"  Delete: " + readOnly));
    EXPECT_EQ(0, CountLines(log, L"    --> Delete at restart."));
    RemoveEverything();
}

}  // namespace
