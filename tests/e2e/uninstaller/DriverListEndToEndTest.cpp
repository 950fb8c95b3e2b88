// The uninstaller with a product that lists a driver, under Wine, which loads no driver:
// what the real program shows is how it treats the driver's list and a missing INF.
// run-e2e.sh runs the one phase, DriverList.
#include "AppTestSupport.h"
#include "E2eProduct.h"
#include "base/Text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// The driver use registry, as the installer leaves it for this product alone.
constexpr wchar_t kDriverUseKey[] = L"Software\\Kovrel Driver";
constexpr wchar_t kUseName[] = L"Zv Test Driver";

// The small product with one driver of `useName`, whose section in Components.ini
// beside the lists holds `driverLines`.
std::wstring InstallProductWithDriver(const std::wstring& driverLines) {
    const std::wstring product =
        InstallSmallProduct(std::wstring(L"[COMPONENT]\nINIFILE=Components.ini\nDRIVER_00=Kvl;") + kUseName +
                            L";UNINSTALL\n");
    WriteIniFile(product + L"\\Components.ini", L"[DRIVER_Kvl]\nNAME=Kovrel\n" + driverLines);
    return product;
}

void RemoveDriverUse() {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) DeleteTree(HKEY_LOCAL_MACHINE, kDriverUseKey, view);
}

TEST(DriverList, AnInfOrFolderOutsideTheProductRefusesTheRun) {
    const struct {
        const wchar_t* line;
        const wchar_t* key;
        const wchar_t* reason;
    } cases[] = {
        {L"INFFILE=..\\..\\windows\\inf\\machine.inf", L"INFFILE", L"dots as a folder name"},
        {L"INFFILE=C:\\windows\\inf\\machine.inf", L"INFFILE", L"not a relative name"},
        {L"PATH=..\\..\\windows;NTamd64\nINFFILE=machine.inf", L"PATH", L"dots as a folder name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(base::WideToUtf8(c.line));
        const std::wstring product = InstallProductWithDriver(std::wstring(c.line) + L"\n");
        EXPECT_EQ(4u, RunUninstaller(product + L"\\Uninst.exe", L"-s -dlog", {}));
        EXPECT_TRUE(FileExistsAt(product + L"\\file.txt"));
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kFailUninstallKey));
        const std::vector<std::wstring> log = ReadLogLines(kFailRoot + L"\\uninstall.log");
        const std::wstring line = c.line;
        const std::wstring value = line.substr(line.find(L'=') + 1, line.find(L'\n') - line.find(L'=') - 1);
        EXPECT_EQ(1, CountLines(log, L"  Refused: " + product + L"\\Components.ini [DRIVER_Kvl] " + c.key + L"=" +
                                         value + L" : " + c.reason));
        EXPECT_EQ(0, CountLines(log, L"*** Component Information ***"));
    }
    RemoveEverything();
}

TEST(DriverList, AMissingInfStopsTheRemovalBeforeTheProductsFiles) {
    // Registered for this product alone, so the driver is the product's to remove.
    RemoveDriverUse();
    const DWORD one = 1;
    const std::wstring application = std::wstring(kDriverUseKey) + L"\\UnappE2E2Product";
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, application.c_str(), kUseName, REG_DWORD, &one, sizeof(one)));
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kDriverUseKey, kUseName, REG_DWORD, &one, sizeof(one)));
    const std::wstring product = InstallProductWithDriver(L"PATH=driver;NTamd64\nINFFILE=kovrel.inf\n");

    EXPECT_EQ(5u, RunUninstaller(product + L"\\Uninst.exe", L"-s -dlog", {}));
    EXPECT_TRUE(FileExistsAt(product + L"\\file.txt"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kFailUninstallKey));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, application)) << "a driver not removed keeps its registration";
    const std::vector<std::wstring> log = ReadLogLines(kFailRoot + L"\\uninstall.log");
    EXPECT_EQ(1, CountLines(log, L"  Inf File is not found : " + product + L"\\driver\\kovrel.inf"));
    EXPECT_EQ(1, CountLines(log, L"  (UNINSTALL) dwLastCode:2"));
    EXPECT_EQ(1, CountLines(log, L"[MessageBox] : MESSAGE_10(Kvl)"));
    EXPECT_EQ(0, CountLines(log, L"*** Delete Files Information ***"));
    RemoveDriverUse();
    RemoveEverything();
}

}  // namespace
