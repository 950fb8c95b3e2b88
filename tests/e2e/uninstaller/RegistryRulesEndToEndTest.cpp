// The uninstaller's registry and file rules as the real program shows them under Wine:
// a list that names the system's keys is refused before anything is removed, a
// product's verbs, handlers, AppID and event source go while Windows' own and another
// product's beside them stay, a control-panel entry without its name-space key leaves
// another product's class alone,
// a user's shortcut record reaches no file outside the user's profile, a read-only listed
// file goes like any other, the folder walk stops at a profile on another drive, and a
// listed file in use is left to the next start under a name of its own while its
// neighbours stay.
#include "AppTestSupport.h"
#include "E2eProduct.h"
#include "PendingDeletes.h"
#include "base/Format.h"
#include "base/Text.h"
#include "uninstaller/app/startup/ExitCodes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// Windows' own monitor for local ports, which a list may not name.
constexpr wchar_t kLocalPortMonitor[] = L"System\\CurrentControlSet\\Control\\Print\\Monitors\\Local Port";

// The second stage removes the program and its INI files; the test waits for it to end
// before it looks.
bool WaitForUninstallersToEnd() {
    for (DWORD waited = 0; waited < kProcessWaitMs; waited += 100) {
        if (!AnyUninstallerRuns()) return true;
        ::Sleep(100);
    }
    return false;
}

// The outermost key of the path that does not exist yet; empty when the whole path does.
std::wstring OutermostMissingKey(HKEY root, const std::wstring& path) {
    for (size_t end = path.find(L'\\');; end = path.find(L'\\', end + 1)) {
        const std::wstring key = path.substr(0, end);
        if (!KeyExists(root, key)) return key;
        if (end == std::wstring::npos) return L"";
    }
}

// A key that a case needs to exist: made when missing (with `value` as its default
// value), and what was made removed again at the end.
class KeyThatStays {
public:
    KeyThatStays(HKEY root, std::wstring path, const wchar_t* value = nullptr)
        : root_(root), path_(std::move(path)), made_(OutermostMissingKey(root_, path_)) {
        if (made_.empty()) return;
        CreateKey(root_, path_);
        if (value)
            ::RegSetKeyValueW(root_, path_.c_str(), nullptr, REG_EXPAND_SZ, value,
                              static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
    }
    ~KeyThatStays() {
        if (!made_.empty()) DeleteTree(root_, made_);
    }
    KeyThatStays(const KeyThatStays&) = delete;
    KeyThatStays& operator=(const KeyThatStays&) = delete;
    bool Stayed() const { return KeyExists(root_, path_); }

private:
    HKEY root_;
    std::wstring path_;
    std::wstring made_;
};

TEST(RegistryRefusal, ListsNamingTheSystemsKeysRemoveNothingAndEndWithFour) {
    const struct {
        const wchar_t* lines;
        const wchar_t* refused;  // the refusal's log line after the list's path
    } cases[] = {
        {L"[APPLICATION]\nREG_001=HCR;.exe\\*.*\n", L" [APPLICATION] REG_001=HCR;.exe\\*.* : the subtree of a protected key"},
        {L"[APPLICATION]\nREG_001=HCU;Control Panel\\Desktop\\*.*\n",
         L" [APPLICATION] REG_001=HCU;Control Panel\\Desktop\\*.* : the subtree of a protected key"},
        {L"[APPLICATION]\nREG_001=HLM;Software\\RegisteredApplications\n",
         L" [APPLICATION] REG_001=HLM;Software\\RegisteredApplications : a key that holds other programs' values"},
        {L"[APPLICATION]\nREG_001=HCR;http\\*.*\n", L" [APPLICATION] REG_001=HCR;http\\*.* : the subtree of a protected key"},
        {L"[APPLICATION]\nREG_001=HCU;Software\\AppDataLow\\*.*\n",
         L" [APPLICATION] REG_001=HCU;Software\\AppDataLow\\*.* : the subtree of a protected key"},
        // Windows' own class by its server, the Windows folder's shell32.dll.
        {L"[APPLICATION]\nREG_001=HCR;CLSID\\{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\*.*\n",
         L" [APPLICATION] REG_001=HCR;CLSID\\{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\*.* : a class or program of "
         L"Windows"},
        {L"[APPLICATION]\nREG_001=HCR;Directory\\shell\\find\\*.*\n",
         L" [APPLICATION] REG_001=HCR;Directory\\shell\\find\\*.* : the subtree of a protected key"},
        {L"[SHARED]\nSHAREDKEY=RegisteredApplications;UnappE2E\n",
         L" [SHARED] SHAREDKEY=RegisteredApplications;UnappE2E : a company key that is not a vendor's"},
        {L"[MONITOR]\nOS_WINNT=Local Port\nDLLNAME=localspl.dll\n",
         L" [MONITOR] OS_WINNT=Local Port : a port monitor of Windows"},
    };
    // Keys that every Windows has; a fresh prefix may lack some, and gets them for the test.
    const KeyThatStays windows[] = {
        {HKEY_LOCAL_MACHINE, L"Software\\RegisteredApplications"},
        {HKEY_CLASSES_ROOT, L".exe"},
        {HKEY_CURRENT_USER, L"Control Panel\\Desktop"},
        {HKEY_CLASSES_ROOT, L"http"},
        {HKEY_CURRENT_USER, L"Software\\AppDataLow"},
        {HKEY_CLASSES_ROOT, L"CLSID\\{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\InprocServer32",
         L"%SystemRoot%\\System32\\shell32.dll"},
        {HKEY_CLASSES_ROOT, L"Directory\\shell\\find"},
    };
    // The product's own key, listed first: a refusal removes it neither.
    const KeyThatStays product(HKEY_CLASSES_ROOT, L"UnappE2E.Refused\\shell");
    const bool hadLocalPort = KeyExists(HKEY_LOCAL_MACHINE, kLocalPortMonitor);
    for (const auto& c : cases) {
        SCOPED_TRACE(base::WideToUtf8(c.lines));
        const std::wstring list = c.lines[1] == L'A' ? L"[APPLICATION]\nREG_000=HCR;UnappE2E.Refused\\*.*\n" +
                                                           std::wstring(c.lines).substr(wcslen(L"[APPLICATION]\n"))
                                                     : c.lines;
        const std::wstring installed = InstallSmallProduct(list);
        EXPECT_EQ(4u, RunUninstaller(installed + L"\\Uninst.exe", L"-s -dlog", {}));
        EXPECT_TRUE(FileExistsAt(installed + L"\\file.txt"));
        for (const KeyThatStays& key : windows) EXPECT_TRUE(key.Stayed());
        EXPECT_TRUE(product.Stayed());
        EXPECT_EQ(hadLocalPort, KeyExists(HKEY_LOCAL_MACHINE, kLocalPortMonitor));
        const std::vector<std::wstring> log = ReadLogLines(kFailRoot + L"\\uninstall.log");
        EXPECT_EQ(1, CountLines(log, L"  Refused: " + installed + L"\\Unflist.ini" + c.refused));
        EXPECT_EQ(0, CountLines(log, L"*** Delete Files Information ***"));
    }
    RemoveEverything();
}

// A product's entries in the places every program adds to, each beside Windows' own
// entry and another product's in the same container.
TEST(RegistryRemoval, AProductsVerbsHandlersAppIdAndEventSourceGoWindowsAndAnotherProductsStay) {
    constexpr wchar_t kExplorer[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";
    constexpr wchar_t kEventLog[] = L"System\\CurrentControlSet\\Services\\EventLog\\Application\\";
    const struct {
        HKEY root;
        const wchar_t* prefix;
        std::wstring product;  // listed: goes
        bool withCommand;      // listed with its subtree, a shell\open\command below it
        std::wstring other;    // another product's beside it: stays
        std::wstring windows;  // Windows' own beside it: stays
    } entries[] = {
        {HKEY_CLASSES_ROOT, L"HCR", L"AppID\\UnappE2EGadget.exe", false, L"AppID\\UnappE2EOther.exe",
         L"AppID\\explorer.exe"},
        {HKEY_CLASSES_ROOT, L"HCR", L"Applications\\UnappE2EGadget.exe", true, L"Applications\\UnappE2EOther.exe",
         L"Applications\\notepad.exe"},
        {HKEY_CLASSES_ROOT, L"HCR", L"*\\shellex\\ContextMenuHandlers\\UnappE2EGadget", false,
         L"*\\shellex\\ContextMenuHandlers\\UnappE2EOther", L"*\\shellex\\ContextMenuHandlers\\Open With"},
        {HKEY_CLASSES_ROOT, L"HCR", L"Directory\\shell\\UnappE2EGadget", true, L"Directory\\shell\\UnappE2EOther",
         L"Directory\\shell\\find"},
        {HKEY_CLASSES_ROOT, L"HCR", L"Directory\\Background\\shell\\UnappE2EGadget", true,
         L"Directory\\Background\\shell\\UnappE2EOther", L"Directory\\Background\\shell\\cmd"},
        {HKEY_CLASSES_ROOT, L"HCR", L"SystemFileAssociations\\.jpg\\shell\\UnappE2EGadget", true,
         L"SystemFileAssociations\\.jpg\\shell\\UnappE2EOther",
         L"SystemFileAssociations\\.jpg\\shell\\setdesktopwallpaper"},
        {HKEY_LOCAL_MACHINE, L"HLM", std::wstring(kExplorer) + L"MyComputer\\NameSpace\\{0BADF00D-E2E0-4000-8000-0000000000A1}",
         false, std::wstring(kExplorer) + L"MyComputer\\NameSpace\\{0BADF00D-E2E0-4000-8000-0000000000A2}",
         std::wstring(kExplorer) + L"MyComputer\\NameSpace\\DelegateFolders"},
        {HKEY_LOCAL_MACHINE, L"HLM", std::wstring(kExplorer) + L"AutoplayHandlers\\Handlers\\UnappE2EGadgetArrival",
         false, std::wstring(kExplorer) + L"AutoplayHandlers\\Handlers\\UnappE2EOtherArrival",
         std::wstring(kExplorer) + L"AutoplayHandlers\\Handlers\\MSOpenFolder"},
        {HKEY_LOCAL_MACHINE, L"HLM", std::wstring(kEventLog) + L"UnappE2EGadget", false,
         std::wstring(kEventLog) + L"UnappE2EOther", std::wstring(kEventLog) + L"Application Error"},
    };
    std::wstring list = L"[APPLICATION]\n";
    // The keys this test makes where there were none, taken away again at the end.
    std::vector<std::pair<HKEY, std::wstring>> made;
    const auto make = [&](HKEY root, const std::wstring& path) {
        const std::wstring missing = OutermostMissingKey(root, path);
        if (!missing.empty()) made.emplace_back(root, missing);
        CreateKey(root, path);
    };
    for (size_t i = 0; i < std::size(entries); ++i) {
        const auto& entry = entries[i];
        list += base::Format(L"REG_%03u=%s;%s%s\n", static_cast<unsigned>(i), entry.prefix, entry.product,
                             entry.withCommand ? L"\\*.*" : L"");
        make(entry.root, entry.withCommand ? entry.product + L"\\shell\\open\\command" : entry.product);
        make(entry.root, entry.other);
        make(entry.root, entry.windows);
    }
    const std::wstring product = InstallSmallProduct(list);

    const DWORD code = RunUninstaller(product + L"\\Uninst.exe", L"-s -dlog", {});
    EXPECT_TRUE(WaitForUninstallersToEnd());
    const std::vector<std::wstring> log = ReadLogLines(kFailRoot + L"\\uninstall.log");
    std::wstring shown;
    for (const std::wstring& line : log) shown += line + L"\n";
    EXPECT_EQ(0u, code) << base::WideToUtf8(shown);
    for (const auto& entry : entries) {
        EXPECT_FALSE(KeyExists(entry.root, entry.product)) << base::WideToUtf8(entry.product);
        EXPECT_TRUE(KeyExists(entry.root, entry.other)) << base::WideToUtf8(entry.other);
        EXPECT_TRUE(KeyExists(entry.root, entry.windows)) << base::WideToUtf8(entry.windows);
    }
    for (auto key = made.rbegin(); key != made.rend(); ++key) DeleteTree(key->first, key->second);
    EXPECT_FALSE(FileExistsAt(product + L"\\file.txt"));
    RemoveEverything();
}

std::wstring UserProfile() {
    wchar_t path[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"USERPROFILE", path, MAX_PATH);
    return path;
}

TEST(RegistryRemoval, AProductsOwnKeysGoAnotherProductsClassAndFilesOutsideTheProfileStay) {
    const std::wstring gadget = L"UnappE2E.Gadget";
    const std::wstring otherClass = L"CLSID\\{0BADF00D-E2E0-4000-8000-0000000000C1}";
    const std::wstring links = L"Software\\UnappE2ELinks";
    const std::wstring product = InstallSmallProduct(
        L"FILE_001=" + kFailRoot + L"\\Product\\readonly.txt\n[APPLICATION]\nREG_000=HCR;" + gadget +
        L"\\*.*\nREG_001=HLM;@CPL:{0BADF00D-E2E0-4000-8000-0000000000C1}\nREG_002=HCU;" + links + L"\\*.*\n");
    // The user's records of shortcuts: one in the user's profile, one in the folder of
    // all users beside it.
    const std::wstring profile = UserProfile();
    ASSERT_FALSE(profile.empty());
    const std::wstring publicFolder = profile.substr(0, profile.rfind(L'\\')) + L"\\Public";
    ::CreateDirectoryW(publicFolder.c_str(), nullptr);
    const std::wstring inside = profile + L"\\UnappE2E-inside.lnk";
    const std::wstring outside = publicFolder + L"\\UnappE2E-outside.lnk";
    WriteTextFile(inside, "shortcut");
    WriteTextFile(outside, "shortcut");
    CreateKey(HKEY_CURRENT_USER, links + L"\\Inside", KEY_WOW64_64KEY, inside.c_str());
    CreateKey(HKEY_CURRENT_USER, links + L"\\Outside", KEY_WOW64_64KEY, outside.c_str());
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
    const bool insideLeft = FileExistsAt(inside);
    const bool outsideLeft = FileExistsAt(outside);
    ::DeleteFileW(inside.c_str());
    ::DeleteFileW(outside.c_str());
    DeleteTree(HKEY_CURRENT_USER, links);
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
    EXPECT_FALSE(insideLeft);
    EXPECT_TRUE(outsideLeft);
    EXPECT_EQ(1, CountLines(log, L"  Delete : " + inside));
    EXPECT_EQ(1, CountLines(log, L"  Shortcut kept (not inside the user's profile): " + outside));
    EXPECT_FALSE(FileExistsAt(readOnly));
    EXPECT_FALSE(FileExistsAt(product + L"\\file.txt"));
    EXPECT_EQ(1, CountLines(log, L"  HCR " + gadget + L"\\*.*"));
    EXPECT_EQ(1, CountLines(log, L"  Delete: " + readOnly));
    EXPECT_EQ(0, CountLines(log, L"    --> Delete at restart."));
    RemoveEverything();
}

// A copy of the hold program, running, holds its image open as any running program does.
class RunningCopy {
public:
    explicit RunningCopy(const std::wstring& path)
        : started_(::CreateEventW(nullptr, TRUE, FALSE, L"UnappE2EHoldStarted")),
          release_(::CreateEventW(nullptr, TRUE, FALSE, L"UnappE2EHoldRelease")) {
        ::ResetEvent(started_);
        ::ResetEvent(release_);
        if (!::CopyFileW(BesideTests(L"unapp_e2e_hold.exe").c_str(), path.c_str(), FALSE)) return;
        std::wstring commandLine = L"\"" + path + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION started = {};
        if (!::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &started))
            return;
        ::CloseHandle(started.hThread);
        process_ = started.hProcess;
    }
    ~RunningCopy() {
        ::SetEvent(release_);
        if (process_ != nullptr) {
            if (::WaitForSingleObject(process_, kProcessWaitMs) != WAIT_OBJECT_0) ::TerminateProcess(process_, 1);
            ::CloseHandle(process_);
        }
        ::CloseHandle(started_);
        ::CloseHandle(release_);
    }
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;
    bool Runs() const { return process_ != nullptr && ::WaitForSingleObject(started_, kProcessWaitMs) == WAIT_OBJECT_0; }

private:
    HANDLE started_;
    HANDLE release_;
    HANDLE process_ = nullptr;
};

// The files of `folder` whose names match `pattern`.
std::vector<std::wstring> FilesMatching(const std::wstring& folder, const wchar_t* pattern) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((folder + L"\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(folder + L"\\" + found.cFileName);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

TEST(FolderRemoval, AnEmptyShellFolderUnderItsShortNameStaysTheProductsEmptyFolderGoes) {
    // A shell folder of the user that Windows leaves empty, spelt as only its identity
    // tells: its short name.
    const std::wstring savedGames = UserProfile() + L"\\Saved Games";
    ::CreateDirectoryW(savedGames.c_str(), nullptr);
    wchar_t shortName[MAX_PATH] = {};
    ASSERT_NE(0u, ::GetShortPathNameW(savedGames.c_str(), shortName, MAX_PATH));
    ASSERT_NE(savedGames, std::wstring(shortName));
    const std::wstring product = InstallSmallProduct(L"[PATH]\nPATH_000=" + std::wstring(shortName) +
                                                     L"\nPATH_001=" + kFailRoot + L"\\Product\\empty\n");
    ASSERT_TRUE(::CreateDirectoryW((product + L"\\empty").c_str(), nullptr));
    ASSERT_EQ(2u, FilesMatching(savedGames, L"*").size()) << "only . and .., so that the rule alone keeps it";

    EXPECT_EQ(0u, RunUninstaller(product + L"\\Uninst.exe", L"-s -dlog", {}));
    EXPECT_TRUE(WaitForUninstallersToEnd());
    EXPECT_TRUE(FolderExistsAt(savedGames));
    EXPECT_FALSE(FolderExistsAt(product + L"\\empty"));
    RemoveEverything();
}

// A folder of the test's own on another drive than the Windows folder's: under Wine the
// drive of the Unix root, outside the prefix (a spelling of a C: folder through it would
// be another way to the same place, which the removal keeps as it keeps any link); the
// C: drive where there is none.
std::wstring FolderOnAnotherDrive(const wchar_t* name) {
    wchar_t prefix[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH) == 0 || prefix[0] != L'/')
        return kFailRoot + L"\\" + name;
    return base::Format(L"Z:\\tmp\\%s-%u", name, ::GetCurrentProcessId());
}

TEST(FolderRemoval, AUsersProfileOnAnotherDriveStopsTheWalk) {
    // A profile outside the profiles folder, on another drive: only ProfileList tells.
    const std::wstring profileList =
        L"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-1-2-3-4242";
    const std::wstring profiles = FolderOnAnotherDrive(L"unapp-profiles");
    const std::wstring profile = profiles + L"\\someone";
    const std::wstring product = InstallSmallProduct(L"[PATH]\nPATH_000=" + profile + L"\\Vendor\\Gadget\n");
    for (const wchar_t* tail : {L"", L"\\someone", L"\\someone\\Vendor", L"\\someone\\Vendor\\Gadget"})
        ASSERT_TRUE(::CreateDirectoryW((profiles + tail).c_str(), nullptr)) << base::WideToUtf8(profiles + tail);
    CreateKey(HKEY_LOCAL_MACHINE, profileList);
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, profileList.c_str(), L"ProfileImagePath",
                                               REG_EXPAND_SZ, profile.c_str(),
                                               static_cast<DWORD>((profile.size() + 1) * sizeof(wchar_t))));

    const DWORD code = RunUninstaller(product + L"\\Uninst.exe", L"-s -dlog", {});
    EXPECT_TRUE(WaitForUninstallersToEnd());
    DeleteTree(HKEY_LOCAL_MACHINE, profileList);
    EXPECT_EQ(0u, code);
    EXPECT_FALSE(FolderExistsAt(profile + L"\\Vendor"));
    EXPECT_TRUE(FolderExistsAt(profile));
    ::RemoveDirectoryW(profile.c_str());
    ::RemoveDirectoryW(profiles.c_str());
    RemoveEverything();
}

TEST(FileInUse, AListedProgramThatRunsIsRenamedAndLeftToTheNextStartItsNeighboursStay) {
    const std::wstring product = InstallSmallProduct(L"FILE_001=" + kFailRoot + L"\\Product\\tool.exe\n");
    const std::wstring tool = product + L"\\tool.exe";
    // Named as the program itself and as its renamed copy would be, but not listed.
    const std::wstring neighbours[] = {product + L"\\tool.exe.old", product + L"\\tool.exe.1-2-3.del",
                                       product + L"\\tool.ex"};
    for (const std::wstring& neighbour : neighbours) WriteTextFile(neighbour, "neighbour");
    std::vector<std::wstring> renamed;
    {
        RunningCopy running(tool);
        ASSERT_TRUE(running.Runs());
        // Without a restart, which would carry out the deletion the test looks for.
        EXPECT_EQ(static_cast<DWORD>(EXIT_RESTART_DUE), RunUninstaller(product + L"\\Uninst.exe", L"-s -t -dlog", {}));
        EXPECT_TRUE(WaitForUninstallersToEnd());
        renamed = FilesMatching(product, L"tool.exe.*-*-*.del");
    }
    const std::vector<std::wstring> log = ReadLogLines(kFailRoot + L"\\uninstall.log");
    EXPECT_FALSE(FileExistsAt(tool));
    for (const std::wstring& neighbour : neighbours) EXPECT_TRUE(FileExistsAt(neighbour)) << base::WideToUtf8(neighbour);
    renamed.erase(std::remove(renamed.begin(), renamed.end(), neighbours[1]), renamed.end());
    ASSERT_EQ(1u, renamed.size());
    EXPECT_EQ(1, CountLines(log, L"  Delete: " + tool));
    EXPECT_EQ(1, CountLines(log, L"    --> Renamed: " + renamed[0]));
    EXPECT_EQ(1, CountLines(log, L"    --> Delete at restart."));
    // Windows deletes at its next start what is recorded, the renamed copy alone.
    std::wstring pending;
    for (const std::wstring& path : PendingDeletes()) pending += path + L"\n";
    EXPECT_TRUE(IsPendingDelete(renamed[0])) << base::WideToUtf8(pending);
    for (const std::wstring& neighbour : neighbours) EXPECT_FALSE(IsPendingDelete(neighbour)) << base::WideToUtf8(neighbour);
    ForgetPendingDelete(renamed[0]);
    for (const std::wstring& left : renamed) ::DeleteFileW(left.c_str());
    RemoveEverything();
}

}  // namespace
