#include "E2eProduct.h"

#include "AppTestSupport.h"
#include "TestFolder.h"
#include "base/Format.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/support/system/Paths.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>

const std::wstring kRoot = L"C:\\UnappE2E";
const std::wstring kProduct = kRoot + L"\\Product";
const std::wstring kLog = kRoot + L"\\uninstall.log";
const std::wstring kCallLog = kRoot + L"\\setup-calls.log";
const std::wstring kCommonData = L"C:\\ProgramData\\UnappE2EVendor";

namespace {

const wchar_t kServiceName[] = L"UnappE2EService";
const wchar_t kControlPanelId[] = L"{0BADF00D-E2E0-4000-8000-000000000001}";

// A failed test prints the uninstaller's log: what the program did is the first thing to
// read, and the next test's run replaces the file.
class PrintLogOnFailure : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override {
        if (!test.result()->Failed()) return;
        std::printf("The uninstaller's log (%s):\n", base::WideToUtf8(kLog).c_str());
        for (const std::wstring& line : ReadLogLines(kLog)) std::printf("  %s\n", base::WideToUtf8(line).c_str());
    }
};

const bool g_printLogOnFailure = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new PrintLogOnFailure);
    return true;
}();

}  // namespace

const std::wstring kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\UnappE2EProduct";
const std::wstring kNameSpaceKey =
    std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace\\") + kControlPanelId;
const std::wstring kClassKey = std::wstring(L"CLSID\\") + kControlPanelId;
const std::wstring kFailRoot = L"C:\\UnappE2E2";
const std::wstring kFailUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\UnappE2E2Product";

namespace {

std::wstring ShellFolder(int id) {
    wchar_t path[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, id | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}
}  // namespace

std::wstring StartMenuFolder() { return ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\UnappE2E Product"; }
std::wstring StartMenuDecoy() { return ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\UnappE2E Product Old"; }
std::wstring DesktopLink() { return ShellFolder(CSIDL_DESKTOPDIRECTORY) + L"\\UnappE2E Product.lnk"; }

std::wstring BesideTests(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFolder(path, MAX_PATH);
    AppendPath(path, MAX_PATH, name);
    return path;
}

namespace {

void MakeFolders(const std::wstring& path) {
    const int result = ::SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
    ASSERT_TRUE(result == ERROR_SUCCESS || result == ERROR_ALREADY_EXISTS) << base::WideToUtf8(path);
}

void Copy(const wchar_t* built, const std::wstring& target) {
    ASSERT_TRUE(::CopyFileW(BesideTests(built).c_str(), target.c_str(), FALSE)) << base::WideToUtf8(target);
}

void SetString(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    ::RegSetKeyValueW(root, key.c_str(), name, REG_SZ, value.c_str(),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// ---- The test service, whose program is in use while it runs ----

void RemoveService() {
    SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) return;
    if (SC_HANDLE service = ::OpenServiceW(manager, kServiceName, SERVICE_ALL_ACCESS)) {
        SERVICE_STATUS status;
        ::ControlService(service, SERVICE_CONTROL_STOP, &status);
        for (int i = 0; i < 100 && ::QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED; ++i)
            ::Sleep(100);
        ::DeleteService(service);
        ::CloseServiceHandle(service);
    }
    ::CloseServiceHandle(manager);
}

void StartService(const std::wstring& program) {
    SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(nullptr, manager);
    const std::wstring command = L"\"" + program + L"\" /service";
    SC_HANDLE service = ::CreateServiceW(manager, kServiceName, kServiceName, SERVICE_ALL_ACCESS,
                                         SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                         command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, service);
    ASSERT_TRUE(::StartServiceW(service, 0, nullptr));
    SERVICE_STATUS status = {};
    for (int i = 0; i < 300 && ::QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_RUNNING; ++i)
        ::Sleep(100);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), status.dwCurrentState);
    ::CloseServiceHandle(service);
    ::CloseServiceHandle(manager);
}

}  // namespace

// ---- Leftovers of an earlier run, and the clean-up ----

void RemoveEverything() {
    RemoveService();
    RemoveTree(kRoot);
    RemoveTree(kFailRoot);
    RemoveTree(kCommonData);
    RemoveTree(StartMenuFolder());
    RemoveTree(StartMenuDecoy());
    ::DeleteFileW(DesktopLink().c_str());
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        DeleteTree(HKEY_LOCAL_MACHINE, L"Software\\UnappE2EVendor", view);
        DeleteTree(HKEY_LOCAL_MACHINE, L"Software\\UnappE2EDecoy", view);
    }
    DeleteTree(HKEY_CURRENT_USER, L"Software\\UnappE2EVendor");
    DeleteTree(HKEY_CLASSES_ROOT, L"UnappE2E.Document");
    DeleteTree(HKEY_CLASSES_ROOT, L"UnappE2E.DocumentOld");
    DeleteTree(HKEY_LOCAL_MACHINE, kNameSpaceKey);
    DeleteTree(HKEY_CLASSES_ROOT, kClassKey);
    DeleteTree(HKEY_LOCAL_MACHINE, kUninstallKey);
    DeleteTree(HKEY_LOCAL_MACHINE, kFailUninstallKey);
}

// ---- Running the program ----

HANDLE StartUninstaller(const std::wstring& program, const wchar_t* arguments, const Variables& variables) {
    Variables saved;
    for (const auto& [name, value] : variables) {
        wchar_t old[MAX_PATH] = {};
        const DWORD length = ::GetEnvironmentVariableW(name.c_str(), old, MAX_PATH);
        saved.emplace_back(name, length ? std::wstring(old) : std::wstring());
        ::SetEnvironmentVariableW(name.c_str(), value.c_str());
    }
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    const std::wstring folder = program.substr(0, program.rfind(L'\\'));
    const BOOL started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                          folder.c_str(), &startup, &process);
    for (const auto& [name, value] : saved)
        ::SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
    if (!started) return nullptr;
    ::CloseHandle(process.hThread);
    return process.hProcess;
}

DWORD WaitForExitCode(HANDLE process) {
    if (process == nullptr) return static_cast<DWORD>(-1);
    DWORD code = static_cast<DWORD>(-2);
    if (::WaitForSingleObject(process, kProcessWaitMs) == WAIT_OBJECT_0) ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    return code;
}

DWORD RunUninstaller(const std::wstring& program, const wchar_t* arguments, const Variables& variables) {
    return WaitForExitCode(StartUninstaller(program, arguments, variables));
}

std::vector<DWORD> UninstallerProcessIds() {
    std::vector<DWORD> ids;
    base::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more; more = ::Process32NextW(snapshot.Get(), &entry)) {
        if (_wcsicmp(entry.szExeFile, L"Uninst.exe") == 0) ids.push_back(entry.th32ProcessID);
    }
    return ids;
}

bool AnyUninstallerRuns() { return !UninstallerProcessIds().empty(); }

int CountLines(const std::vector<std::wstring>& lines, const std::wstring& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

void ExpectEachLoggedOnce(const std::vector<std::wstring>& log, std::initializer_list<std::wstring> expected) {
    for (const std::wstring& line : expected) EXPECT_EQ(1, CountLines(log, line)) << base::WideToUtf8(line);
}

bool WaitForSecondStage() {
    for (DWORD waited = 0; waited < kProcessWaitMs; waited += 100) {
        const std::vector<std::wstring> lines = ReadLogLines(kLog);
        if (CountLines(lines, L"  Finish !!") == 1 && !AnyUninstallerRuns()) return true;
        ::Sleep(100);
    }
    return false;
}

std::vector<std::string> ReadCallLog() {
    std::vector<std::string> lines;
    base::UniqueHandle file(::CreateFileW(kCallLog.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    if (!file) return lines;
    std::string text(1 << 16, '\0');
    DWORD read = 0;
    ::ReadFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
    text.resize(read);
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::wstring SecondStageProgram() {
    for (const std::wstring& line : ReadLogLines(kLog)) {
        const size_t at = line.find(L"\\Uninst.exe -u");
        if (line.rfind(L"  ", 0) == 0 && at != std::wstring::npos) return line.substr(2, at + 11 - 2);
    }
    return L"";
}

// ---- The synthetic product ----

const wchar_t kUiIni[] =
    L"[INFO]\nUNINSTLOG=Unflist.ini\nCLASSNAME=UnappE2E Uninstaller\n[TITLE]\nTITLE=UnappE2E Product\n"
    L"[ERROR]\nTITLE=UnappE2E Product\n";

namespace {

std::wstring ListIni() {
    return L"[UNINSTALL]\nREGISTKEY=UnappE2EProduct\nLOG=" + kLog +
           L"\n[APPLICATION]\nCLASSNAME_00=UnappE2EProductWindow;x\n"
           L"REG_000=HLM;Software\\UnappE2EVendor\\Product\\*.*\n"
           L"REG_001=HCU;Software\\UnappE2EVendor\\Product\\*.*\n"
           L"REG_002=HCR;UnappE2E.Document\\*.*\n"
           L"REG_003=HLM;@CPL:" + std::wstring(kControlPanelId) +
           L"\n[SHORTCUT]\nSHORTCUT_000=" + StartMenuFolder() + L"\\Product.lnk\n"
           L"[FILE]\nFILE_000=" + kProduct + L"\\product.exe\nFILE_001=" + kProduct + L"\\readme.txt\n"
           L"FILE_002=" + kProduct + L"\\bin\\lib.dll\nFILE_003=" + kProduct + L"\\data\\data.dat\n"
           L"FILE_004=" + kRoot + L"\\Service\\service.exe\nFILE_005=" + kCommonData + L"\\Product\\settings.ini\n"
           L"FILE_006=" + kProduct + L"\\Uninst.exe\nFILE_007=" + kProduct + L"\\Unflist.ini\n"
           L"FILE_008=" + kProduct + L"\\Uninst.ini\nFILE_009=" + kProduct + L"\\_Setup64.dll\n"
           L"[SHARED]\nSHAREDKEY=UnappE2EVendor;Product\nFILE_000=" + kRoot + L"\\Common\\shared.dll\n"
           L"[PATH]\nPATH_000=" + kProduct + L"\nPATH_001=" + kProduct + L"\\bin\nPATH_002=" + kProduct +
           L"\\data\nCOMMON_000=" + kCommonData + L"\\Product\nCOMMON_001=" + StartMenuFolder() +
           L"\n[ICF]\nDELFILE_000=" + kProduct + L"\\product.exe\nDELPORT_000=19540;TCP\n"
           L"DELFILE2_000=UnappE2E rule\nDELPORT2_000=UnappE2E port;8080;UDP\n";
}

}  // namespace

std::vector<std::wstring> Decoys() {
    return {kRoot + L"\\Product.txt", kRoot + L"\\ProductOld\\product.exe", kRoot + L"\\Product2\\readme.txt",
            kRoot + L"\\Common\\shared.dll", StartMenuDecoy() + L"\\Product.lnk"};
}

void InstallProduct(const std::wstring& uiIni, const std::wstring& moreList) {
    RemoveEverything();
    for (const std::wstring& folder : {kProduct + L"\\bin", kProduct + L"\\data", kRoot + L"\\Service",
                                       kRoot + L"\\ProductOld", kRoot + L"\\Product2", kRoot + L"\\Common",
                                       kCommonData + L"\\Product", StartMenuFolder(), StartMenuDecoy()})
        MakeFolders(folder);
    Copy(L"Uninst.exe", kProduct + L"\\Uninst.exe");
    Copy(L"_Setup64.dll", kProduct + L"\\_Setup64.dll");
    Copy(L"unsupport_test_service.exe", kRoot + L"\\Service\\service.exe");
    WriteIniFile(kProduct + L"\\Uninst.ini", uiIni);
    WriteIniFile(kProduct + L"\\Unflist.ini", ListIni() + moreList);
    for (const std::wstring& file : {kProduct + L"\\product.exe", kProduct + L"\\readme.txt",
                                     kProduct + L"\\bin\\lib.dll", kProduct + L"\\data\\data.dat",
                                     kCommonData + L"\\Product\\settings.ini", StartMenuFolder() + L"\\Product.lnk",
                                     DesktopLink()})
        WriteTextFile(file, "product");
    for (const std::wstring& decoy : Decoys()) WriteTextFile(decoy, "decoy");

    CreateKey(HKEY_LOCAL_MACHINE, L"Software\\UnappE2EVendor\\Product\\Settings");
    CreateKey(HKEY_LOCAL_MACHINE, L"Software\\UnappE2EVendor\\Product\\Settings", KEY_WOW64_32KEY);
    CreateKey(HKEY_LOCAL_MACHINE, L"Software\\UnappE2EDecoy\\Product");
    CreateKey(HKEY_CURRENT_USER, L"Software\\UnappE2EVendor\\Product\\Desktop", KEY_WOW64_64KEY, DesktopLink().c_str());
    CreateKey(HKEY_CURRENT_USER, L"Software\\UnappE2EVendor\\Other");
    CreateKey(HKEY_CLASSES_ROOT, L"UnappE2E.Document\\shell\\open\\command");
    CreateKey(HKEY_CLASSES_ROOT, L"UnappE2E.DocumentOld\\shell\\open\\command");
    CreateKey(HKEY_LOCAL_MACHINE, kNameSpaceKey);
    CreateKey(HKEY_CLASSES_ROOT, kClassKey + L"\\DefaultIcon");
    CreateKey(HKEY_CLASSES_ROOT, kClassKey + L"\\ShellFolder");
    CreateKey(HKEY_LOCAL_MACHINE, kUninstallKey);
    SetString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", kProduct);
    SetString(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", kProduct + L"\\Uninst.exe");
    StartService(kRoot + L"\\Service\\service.exe");
}

void ExpectDecoysIntact() {
    for (const std::wstring& decoy : Decoys()) EXPECT_TRUE(FileExistsAt(decoy)) << base::WideToUtf8(decoy);
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\UnappE2EVendor\\Product\\Settings", KEY_WOW64_32KEY));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\UnappE2EDecoy\\Product"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Software\\UnappE2EVendor\\Other"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"UnappE2E.DocumentOld\\shell\\open\\command"));
}

void ExpectProductRemoved() {
    for (const std::wstring& gone : {kProduct, kCommonData, StartMenuFolder(), DesktopLink()})
        EXPECT_FALSE(::GetFileAttributesW(gone.c_str()) != INVALID_FILE_ATTRIBUTES) << base::WideToUtf8(gone);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\UnappE2EVendor\\Product"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\UnappE2EVendor\\Product"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"UnappE2E.Document"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kNameSpaceKey));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClassKey));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    // The 32-bit product of the same company keeps the shared file, and the service's
    // program, in use, goes at the next start under a name of its own, so that its own
    // name is free for a product installed before then.
    EXPECT_TRUE(FileExistsAt(kRoot + L"\\Common\\shared.dll"));
    EXPECT_FALSE(FileExistsAt(kRoot + L"\\Service\\service.exe"));
    EXPECT_FALSE(RenamedServiceProgram().empty());
}

std::wstring RenamedServiceProgram() {
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((kRoot + L"\\Service\\service.exe.*.del").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return L"";
    ::FindClose(search);
    return kRoot + L"\\Service\\" + found.cFileName;
}

void ExpectProductIntact() {
    for (const std::wstring& file : {kProduct + L"\\product.exe", kProduct + L"\\bin\\lib.dll",
                                     kProduct + L"\\Uninst.exe", kProduct + L"\\Uninst.ini",
                                     kProduct + L"\\Unflist.ini", StartMenuFolder() + L"\\Product.lnk", DesktopLink()})
        EXPECT_TRUE(FileExistsAt(file)) << base::WideToUtf8(file);
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\UnappE2EVendor\\Product\\Settings"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"UnappE2E.Document"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

std::wstring InstallSmallProduct(const std::wstring& moreFiles, const std::wstring& uiIni) {
    RemoveEverything();
    const std::wstring product = kFailRoot + L"\\Product";
    MakeFolders(product);
    Copy(L"Uninst.exe", product + L"\\Uninst.exe");
    Copy(L"_Setup64.dll", product + L"\\_Setup64.dll");
    WriteIniFile(product + L"\\Uninst.ini", uiIni);
    WriteIniFile(product + L"\\Unflist.ini", L"[UNINSTALL]\nREGISTKEY=UnappE2E2Product\nLOG=" + kFailRoot +
                                                 L"\\uninstall.log\n[FILE]\nFILE_000=" + product + L"\\file.txt\n" +
                                                 moreFiles);
    WriteTextFile(product + L"\\file.txt", "product");
    CreateKey(HKEY_LOCAL_MACHINE, kFailUninstallKey);
    SetString(HKEY_LOCAL_MACHINE, kFailUninstallKey, L"InstallLocation", product);
    return product;
}

