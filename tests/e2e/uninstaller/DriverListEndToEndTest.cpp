// The uninstaller with a product that lists a driver, under Wine, which loads no driver:
// what the real program shows is how it treats the driver's list, a missing INF and an
// INF that names a path for a file. Wine protects no file of its own (its
// SfcIsFileProtected says no to every one), so that Windows' own driver files stay is
// tested through the driver set-up's seam. run-e2e.sh runs the one phase, DriverList.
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

// Registers the driver for this product alone, so that it is the product's to remove;
// the application's key in the driver use registry.
std::wstring RegisterDriverUse() {
    RemoveDriverUse();
    const DWORD one = 1;
    const std::wstring application = std::wstring(kDriverUseKey) + L"\\UnappE2E2Product";
    EXPECT_EQ(ERROR_SUCCESS,
              ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, application.c_str(), kUseName, REG_DWORD, &one, sizeof(one)));
    EXPECT_EQ(ERROR_SUCCESS,
              ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kDriverUseKey, kUseName, REG_DWORD, &one, sizeof(one)));
    return application;
}

std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH] = {};
    ::GetSystemDirectoryW(folder, MAX_PATH);
    return folder;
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
    const std::wstring application = RegisterDriverUse();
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

TEST(DriverList, AnInfThatNamesAPathForAFileRefusesTheDriversRemovalAndLeavesAllOfIt) {
    // The INF copies the driver's image and names a second "file" that, joined to the
    // drivers folder, is another program's library in the system folder.
    const std::wstring application = RegisterDriverUse();
    const std::wstring product = InstallProductWithDriver(L"PATH=driver\nINFFILE=zve2e.inf\n");
    const std::wstring badName = L"zve2e.sys/../../zve2edecoy.dll";
    ::CreateDirectoryW((product + L"\\driver").c_str(), nullptr);
    WriteTextFile(product + L"\\driver\\zve2e.inf",
                  "[Version]\r\nSignature=\"$WINDOWS NT$\"\r\nClass=System\r\n"
                  "ClassGuid={4d36e97d-e325-11ce-bfc1-08002be10318}\r\nProvider=%Mfg%\r\n"
                  "DriverVer=04/05/2013,1.0.0.0\r\n"
                  "[Manufacturer]\r\n%Mfg%=Models\r\n[Models]\r\n%Dev%=Install,ROOT\\ZVE2E\r\n"
                  "[Install]\r\nCopyFiles=Files\r\n[Install.Services]\r\nAddService=zve2e,2,Svc\r\n"
                  "[Svc]\r\nServiceType=1\r\nStartType=3\r\nErrorControl=1\r\nServiceBinary=%12%\\zve2e.sys\r\n"
                  "[Files]\r\nzve2e.sys\r\n" + base::WideToUtf8(badName) + "\r\n"
                  "[DestinationDirs]\r\nDefaultDestDir=12\r\n[SourceDisksNames]\r\n1=%Disk%\r\n"
                  "[SourceDisksFiles]\r\nzve2e.sys=1\r\n" + base::WideToUtf8(badName) + "=1\r\n"
                  "[Strings]\r\nMfg=\"Corvell\"\r\nDev=\"Device\"\r\nDisk=\"Disk\"\r\n");
    const std::wstring image = SystemFolder() + L"\\drivers\\zve2e.sys";
    const std::wstring decoy = SystemFolder() + L"\\zve2edecoy.dll";
    WriteTextFile(image, "the driver's image");
    WriteTextFile(decoy, "another program's library");

    EXPECT_EQ(5u, RunUninstaller(product + L"\\Uninst.exe", L"-s -dlog", {}));
    EXPECT_TRUE(FileExistsAt(decoy));
    EXPECT_TRUE(FileExistsAt(image)) << "nothing of the driver goes";
    EXPECT_TRUE(FileExistsAt(product + L"\\file.txt"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kFailUninstallKey));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, application));
    const std::vector<std::wstring> log = ReadLogLines(kFailRoot + L"\\uninstall.log");
    EXPECT_EQ(1, CountLines(log, L"  Not a plain file name : " + badName));
    EXPECT_EQ(1, CountLines(log, L"  (UNINSTALL) dwLastCode:2"));
    EXPECT_EQ(1, CountLines(log, L"[MessageBox] : MESSAGE_10(Kvl)"));
    ::DeleteFileW(image.c_str());
    ::DeleteFileW(decoy.c_str());
    RemoveDriverUse();
    RemoveEverything();
}

}  // namespace
