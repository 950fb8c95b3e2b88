// A standard user's links and records steer nothing the uninstaller deletes, as the real
// program shows under Wine: below the product's folder, Logs is a link to another
// product's folder, and the list names a file, a shortcut and a folder through it, and
// Logs itself; the user's own classes record a shortcut outside the user's profile. Each
// stays, the log says where the system went, and the product itself is removed.
#include "AppTestSupport.h"
#include "E2eProduct.h"
#include "TestFolder.h"
#include "base/Text.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

const std::wstring kLinkRoot = L"C:\\UnappE2ELink";
const std::wstring kLinkProduct = kLinkRoot + L"\\Product";
const std::wstring kLogs = kLinkProduct + L"\\Logs";
const std::wstring kOther = kLinkRoot + L"\\OtherProduct";
const std::wstring kLinkLog = kLinkRoot + L"\\uninstall.log";
const std::wstring kLinkKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\UnappE2ELinkProduct";
const std::wstring kUserClass = L"Software\\Classes\\UnappE2E.Linked";
constexpr DWORD kLinkWaitMs = 10000;

bool IsFolderLink(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool UnderWine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Starts a program of the host in `folder` (Wine starts a Unix program like any other)
// and waits, bounded, until `done` holds: Wine gives no handle to wait on for it.
bool RunOnHost(const wchar_t* program, std::wstring commandLine, const std::wstring& folder,
               bool (*done)(const std::wstring&), const std::wstring& path) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    if (!::CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                          &started))
        return false;
    if (started.hThread) ::CloseHandle(started.hThread);
    if (started.hProcess) ::CloseHandle(started.hProcess);
    for (DWORD waited = 0; waited < kLinkWaitMs; waited += 50) {
        if (done(path)) return true;
        ::Sleep(50);
    }
    return false;
}

bool IsGone(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES; }

// Logs as a link to the other product's folder, as a standard user can make one. Wine's
// CreateSymbolicLinkW reports success and makes nothing, and it makes no junction; but it
// shows a Unix symbolic link to a folder of the prefix to a Windows program as a folder
// with FILE_ATTRIBUTE_REPARSE_POINT, and paths through it reach the target.
bool MakeLogsLink() {
    if (!UnderWine()) return ::CreateSymbolicLinkW(kLogs.c_str(), L"..\\OtherProduct", SYMBOLIC_LINK_FLAG_DIRECTORY);
    return RunOnHost(L"Z:\\bin\\ln", L"ln -s ../OtherProduct Logs", kLinkProduct, IsFolderLink, kLogs);
}

// The link itself, never its target: under Wine RemoveDirectoryW would remove the target.
void RemoveLogsLink() {
    if (IsGone(kLogs)) return;
    if (UnderWine())
        RunOnHost(L"Z:\\bin\\rm", L"rm -f Logs", kLinkProduct, IsGone, kLogs);
    else
        ::RemoveDirectoryW(kLogs.c_str());
}

void RemoveLinkProduct() {
    RemoveLogsLink();
    ASSERT_TRUE(IsGone(kLogs)) << "the link must go before the tree, or the tree would be removed through it";
    RemoveTree(kLinkRoot);
    DeleteTree(HKEY_LOCAL_MACHINE, kLinkKey);
    DeleteTree(HKEY_CURRENT_USER, kUserClass);
}

std::wstring ProfileFile(const wchar_t* name) {
    wchar_t profile[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
    return std::wstring(profile) + L"\\" + name;
}

std::wstring LinkList() {
    return L"[UNINSTALL]\nREGISTKEY=UnappE2ELinkProduct\nLOG=" + kLinkLog + L"\n[FILE]\nFILE_000=" + kLinkProduct +
           L"\\file.txt\nFILE_001=" + kLogs + L"\\run.log\n[SHORTCUT]\nSHORTCUT_000=" + kLogs +
           L"\\Other.lnk\n[PATH]\nPATH_000=" + kLinkProduct + L"\nPATH_001=" + kLogs + L"\nPATH_002=" + kLogs +
           L"\\Archive\n[APPLICATION]\nREG_000=HCR;UnappE2E.Linked\\*.*\n";
}

TEST(LinkedFolder, WhatALinkOrTheUsersClassesReachStaysAndTheProductGoes) {
    RemoveLinkProduct();
    for (const std::wstring& folder : {kLinkProduct, kOther + L"\\Archive"})
        ASSERT_EQ(ERROR_SUCCESS, ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr));
    ASSERT_TRUE(::CopyFileW(BesideTests(L"Uninst.exe").c_str(), (kLinkProduct + L"\\Uninst.exe").c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW(BesideTests(L"_Setup64.dll").c_str(), (kLinkProduct + L"\\_Setup64.dll").c_str(), FALSE));
    WriteIniFile(kLinkProduct + L"\\Uninst.ini", kUiIni);
    WriteIniFile(kLinkProduct + L"\\Unflist.ini", LinkList());
    WriteTextFile(kLinkProduct + L"\\file.txt", "product");
    const std::wstring inside = ProfileFile(L"UnappE2E-linked.lnk");
    const std::vector<std::wstring> othersFiles = {kOther + L"\\run.log", kOther + L"\\Other.lnk",
                                                   kOther + L"\\Decoy.lnk"};
    for (const std::wstring& file : othersFiles) WriteTextFile(file, "another product's");
    WriteTextFile(inside, "the user's shortcut");
    CreateKey(HKEY_CURRENT_USER, kUserClass + L"\\Inside", KEY_WOW64_64KEY, inside.c_str());
    CreateKey(HKEY_CURRENT_USER, kUserClass + L"\\Outside", KEY_WOW64_64KEY, othersFiles[2].c_str());
    CreateKey(HKEY_LOCAL_MACHINE, kLinkKey);
    ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kLinkKey.c_str(), L"InstallLocation", REG_SZ, kLinkProduct.c_str(),
                      static_cast<DWORD>((kLinkProduct.size() + 1) * sizeof(wchar_t)));
    ASSERT_TRUE(MakeLogsLink());
    ASSERT_TRUE(FileExistsAt(kLogs + L"\\run.log")) << "the link reaches the other product's folder";

    const DWORD code = RunUninstaller(kLinkProduct + L"\\Uninst.exe", L"-s -dlog", {});
    bool ended = false;
    for (DWORD waited = 0; waited < kProcessWaitMs && !ended; waited += 100) {
        ended = !AnyUninstallerRuns();
        if (!ended) ::Sleep(100);
    }
    const std::vector<std::wstring> log = ReadLogLines(kLinkLog);
    const bool insideGone = !FileExistsAt(inside);
    ::DeleteFileW(inside.c_str());

    std::wstring shown;
    for (const std::wstring& line : log) shown += line + L"\n";
    EXPECT_EQ(0u, code) << base::WideToUtf8(shown);
    EXPECT_TRUE(ended);
    for (const std::wstring& file : othersFiles) EXPECT_TRUE(FileExistsAt(file)) << base::WideToUtf8(file);
    EXPECT_TRUE(FolderExistsAt(kOther + L"\\Archive"));
    EXPECT_TRUE(IsFolderLink(kLogs));
    EXPECT_FALSE(FileExistsAt(kLinkProduct + L"\\file.txt"));
    EXPECT_FALSE(FileExistsAt(kLinkProduct + L"\\Uninst.exe"));
    EXPECT_TRUE(insideGone);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kLinkKey));
    ExpectEachLoggedOnce(log, {L"  Delete: " + kLogs + L"\\run.log",
                               L"    --> Reached through a link: " + kOther + L"\\run.log",
                               L"  Delete: " + kLogs + L"\\Other.lnk",
                               L"    --> Reached through a link: " + kOther + L"\\Other.lnk",
                               L"  Shortcut kept (not inside the user's profile): " + othersFiles[2],
                               L"  Delete : " + inside});
    // The folders, by both stages.
    EXPECT_EQ(2, CountLines(log, L"    --> Reached through a link: " + kOther + L"\\Archive"));
    EXPECT_EQ(2, CountLines(log, L"    --> Reached through a link: " + kOther));
    RemoveLinkProduct();
}

}  // namespace
