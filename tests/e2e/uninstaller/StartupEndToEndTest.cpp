// The uninstaller's start and hand-over end to end, on small products of their own:
// one INI file in both roles, read-only INI files and program under a temporary folder
// spelt in short names, a pre-start program that cannot start in a silent run, a helper
// program that ends with a code of its own, and a log whose name another file's second
// name took first. Each run ends with its second stage.
#include "AppTestSupport.h"
#include "E2eProduct.h"
#include "TestFolder.h"
#include "base/Handle.h"
#include "base/Text.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::wstring kStartRoot = L"C:\\UnappE2EStart";
const std::wstring kStartProduct = kStartRoot + L"\\Product";
const std::wstring kStartLog = kStartRoot + L"\\uninstall.log";
const std::wstring kStartKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\UnappE2EStartProduct";
// Long enough that its short spelling differs.
const std::wstring kLongTemp = kStartRoot + L"\\Temporary Files Of The User";
constexpr DWORD kRunWaitMs = 60000;

// `info` is added to its [INFO] section.
std::wstring StartUiIni(const std::wstring& info = L"") {
    return L"[INFO]\nCLASSNAME=UnappE2EStart Uninstaller\n" + info +
           L"[TITLE]\nTITLE=UnappE2EStart Product\n[ERROR]\nTITLE=UnappE2EStart Product\n";
}

std::wstring StartList(const std::wstring& more) {
    return L"[UNINSTALL]\nREGISTKEY=UnappE2EStartProduct\nLOG=" + kStartLog + L"\n[FILE]\nFILE_000=" +
           kStartProduct + L"\\file.txt\n" + more;
}

void RemoveStartProduct() {
    for (const std::wstring& file : {kStartProduct + L"\\Uninst.exe", kStartProduct + L"\\Uninst.ini",
                                     kStartProduct + L"\\Unflist.ini"})
        ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveTree(kStartRoot);
    DeleteTree(HKEY_LOCAL_MACHINE, kStartKey);
}

// The product: the program, `uiIni` as its UiIni, `listIni` as its ListIni unless empty,
// and file.txt, the one listed file.
void InstallStartProduct(const std::wstring& uiIni, const std::wstring& listIni) {
    RemoveStartProduct();
    ASSERT_EQ(ERROR_SUCCESS, ::SHCreateDirectoryExW(nullptr, kStartProduct.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(kLongTemp.c_str(), nullptr));
    ASSERT_TRUE(::CopyFileW(BesideTests(L"Uninst.exe").c_str(), (kStartProduct + L"\\Uninst.exe").c_str(), FALSE));
    ASSERT_TRUE(
        ::CopyFileW(BesideTests(L"_Setup64.dll").c_str(), (kStartProduct + L"\\_Setup64.dll").c_str(), FALSE));
    WriteIniFile(kStartProduct + L"\\Uninst.ini", uiIni);
    if (!listIni.empty()) WriteIniFile(kStartProduct + L"\\Unflist.ini", listIni);
    WriteTextFile(kStartProduct + L"\\file.txt", "product");
    CreateKey(HKEY_LOCAL_MACHINE, kStartKey);
    const std::wstring location = kStartProduct;
    ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kStartKey.c_str(), L"InstallLocation", REG_SZ, location.c_str(),
                      static_cast<DWORD>((location.size() + 1) * sizeof(wchar_t)));
}

std::wstring ShortTemp() {
    wchar_t path[MAX_PATH] = {};
    ::GetShortPathNameW(kLongTemp.c_str(), path, MAX_PATH);
    return path;
}

// The second stage has ended once it has written its last line and its process is gone.
bool WaitForStartSecondStage() {
    for (DWORD waited = 0; waited < kProcessWaitMs; waited += 100) {
        const std::vector<std::wstring> lines = ReadLogLines(kStartLog);
        if (CountLines(lines, L"  Finish !!") == 1 && !AnyUninstallerRuns()) return true;
        ::Sleep(100);
    }
    return false;
}

// The folder the first stage made for its second stage under the temporary folder.
std::wstring SecondStageFolder() {
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((kLongTemp + L"\\Uninst-*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return L"";
    ::FindClose(search);
    return kLongTemp + L"\\" + found.cFileName;
}

// Runs the program silently with the temporary folder spelt short; the exit code, or -2
// when it has not ended within the bound (it is ended then).
DWORD RunSilently() {
    const std::wstring temp = ShortTemp();
    EXPECT_NE(kLongTemp, temp);
    HANDLE process = StartUninstaller(kStartProduct + L"\\Uninst.exe", L"-s -dlog", {{L"TMP", temp}, {L"TEMP", temp}});
    if (process == nullptr) return static_cast<DWORD>(-1);
    DWORD code = static_cast<DWORD>(-2);
    if (::WaitForSingleObject(process, kRunWaitMs) == WAIT_OBJECT_0) {
        ::GetExitCodeProcess(process, &code);
    } else {
        ::TerminateProcess(process, 99);
        ::WaitForSingleObject(process, 5000);
    }
    ::CloseHandle(process);
    return code;
}

// Everything of the product went: its file, its program and INI files (the first stage's
// by the second stage), and the INI copies of the second stage.
void ExpectRemovedWithItsSecondStage() {
    ASSERT_TRUE(WaitForStartSecondStage());
    EXPECT_FALSE(FileExistsAt(kStartProduct + L"\\file.txt"));
    for (const wchar_t* name : {L"Uninst.exe", L"Uninst.ini", L"Unflist.ini"})
        EXPECT_FALSE(FileExistsAt(kStartProduct + L"\\" + name)) << base::WideToUtf8(name);
    const std::wstring copies = SecondStageFolder();
    ASSERT_FALSE(copies.empty());
    EXPECT_FALSE(FileExistsAt(copies + L"\\Uninst.ini"));
    EXPECT_FALSE(FileExistsAt(copies + L"\\Unflist.ini"));
    const std::vector<std::wstring> log = ReadLogLines(kStartLog);
    EXPECT_EQ(1, CountLines(log, L"*** return [0] ***"));
    EXPECT_EQ(1, CountLines(log, L"*** return [1] ***"));
    EXPECT_EQ(0, CountLines(log, L"  Not a copy of the first stage: " + copies + L"\\Uninst.exe"));
}

TEST(StartupRun, OneIniInBothRolesIsCopiedOnceAndTheRunEndsWithZero) {
    InstallStartProduct(StartUiIni(L"UNINSTLOG=Uninst.ini\n") + StartList(L""), L"");
    ASSERT_EQ(0u, RunSilently());
    ExpectRemovedWithItsSecondStage();
    RemoveStartProduct();
}

TEST(StartupRun, ReadOnlyIniFilesAndProgramGoLikeAnyOther) {
    InstallStartProduct(StartUiIni(), StartList(L""));
    for (const wchar_t* name : {L"Uninst.exe", L"Uninst.ini", L"Unflist.ini"})
        ASSERT_TRUE(::SetFileAttributesW((kStartProduct + L"\\" + name).c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(0u, RunSilently());
    ExpectRemovedWithItsSecondStage();
    RemoveStartProduct();
}

TEST(StartupRun, APreStartProgramThatCannotStartIsLoggedAndTheSilentRunGoesOn) {
    InstallStartProduct(StartUiIni(), StartList(L"[INSTALL]\nPRESTART_00=" + kStartProduct + L"\\broken.exe\n"));
    WriteTextFile(kStartProduct + L"\\broken.exe", "not a program");
    ASSERT_EQ(0u, RunSilently());
    ExpectRemovedWithItsSecondStage();
    const std::vector<std::wstring> log = ReadLogLines(kStartLog);
    const auto started =
        std::find(log.begin(), log.end(), L"  Application(Execute) : " + kStartProduct + L"\\broken.exe");
    ASSERT_NE(log.end(), started);
    ASSERT_NE(log.end(), started + 1);
    EXPECT_EQ(0u, (started + 1)->rfind(L"    --> Application Error: 0x", 0)) << base::WideToUtf8(*(started + 1));
    RemoveStartProduct();
}

TEST(StartupRun, AHelperThatEndsWithACodeOfItsOwnLetsTheRemovalFinish) {
    const std::wstring cmd = L"C:\\windows\\system32\\cmd.exe";
    InstallStartProduct(StartUiIni(),
                        StartList(L"[COMPONENT]\nINIFILE=Components.ini\nFILE_00=Helper;;UNINSTALL\n"));
    WriteIniFile(kStartProduct + L"\\Components.ini",
                 L"[FILE_Helper]\nNAME=Helper\nFILEPATH=" + cmd + L"\nUNINSTALLCOMMAND=/c exit 3010\n");
    ASSERT_EQ(0u, RunSilently());
    ASSERT_TRUE(WaitForStartSecondStage());
    EXPECT_FALSE(FileExistsAt(kStartProduct + L"\\file.txt"));
    const std::vector<std::wstring> log = ReadLogLines(kStartLog);
    EXPECT_EQ(1, CountLines(log, L"  Application Exit Code(3010) : " + cmd));
    EXPECT_EQ(0, CountLines(log, L"  Component Error(2)."));
    RemoveStartProduct();
}

TEST(StartupRun, ALogThatIsASecondNameOfAnotherFileIsNotWrittenAndTheRunGoesOn) {
    // Anyone may create the log's name first, as a hard link to a file the elevated run
    // must not append to.
    InstallStartProduct(StartUiIni(), StartList(L""));
    const std::wstring victim = kStartRoot + L"\\victim.txt";
    WriteTextFile(victim, "keep");
    ASSERT_TRUE(::CreateHardLinkW(kStartLog.c_str(), victim.c_str(), nullptr));
    ASSERT_EQ(0u, RunSilently());
    // Without a log to read, the second stage has ended once the first stage's program is
    // gone and no uninstaller runs.
    bool ended = false;
    for (DWORD waited = 0; waited < kProcessWaitMs && !ended; waited += 100) {
        ended = !FileExistsAt(kStartProduct + L"\\Uninst.exe") && !AnyUninstallerRuns();
        if (!ended) ::Sleep(100);
    }
    EXPECT_TRUE(ended);
    EXPECT_FALSE(FileExistsAt(kStartProduct + L"\\file.txt"));
    base::UniqueHandle file(::CreateFileW(victim.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    char bytes[16] = {};
    DWORD read = 0;
    ASSERT_TRUE(file && ::ReadFile(file.Get(), bytes, sizeof(bytes), &read, nullptr));
    EXPECT_EQ("keep", std::string(bytes, read));
    file.Close();
    RemoveStartProduct();
}

}  // namespace
