#include "uninstaller/support/log/Log.h"

#include "TestFolder.h"
#include "base/DebugOut.h"
#include "base/Format.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/support/system/Paths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

void FixedClock(SYSTEMTIME* now) {
    *now = {};
    now->wYear = 2013;
    now->wMonth = 4;
    now->wDay = 5;
    now->wHour = 9;
    now->wMinute = 7;
    now->wSecond = 3;
}

std::wstring ExpandTemp(const std::wstring& tail) {
    wchar_t buffer[MAX_PATH];
    ::ExpandEnvironmentStringsW((L"%TEMP%\\" + tail).c_str(), buffer, MAX_PATH);
    return buffer;
}

std::vector<unsigned char> ReadBytes(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    unsigned char chunk[4096];
    DWORD read = 0;
    while (::ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0)
        bytes.insert(bytes.end(), chunk, chunk + read);
    ::CloseHandle(file);
    return bytes;
}

std::vector<unsigned char> Utf16Bytes(const std::wstring& text) {
    std::vector<unsigned char> bytes;
    for (wchar_t c : text) {
        bytes.push_back(static_cast<unsigned char>(c & 0xFF));
        bytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    return bytes;
}

std::wstring WindowsDriveRoot() {
    wchar_t root[MAX_PATH] = {};
    GetWindowsDriveRoot(root, MAX_PATH);
    return root;
}

// Folders a faulty HIDE could reach outside the test's own: their attributes are put back
// whatever a test did, since Wine keeps them in the prefix.
class KeptAttributes {
public:
    explicit KeptAttributes(std::vector<std::wstring> folders) : folders_(std::move(folders)) {
        for (const std::wstring& folder : folders_) attributes_.push_back(::GetFileAttributesW(folder.c_str()));
    }
    ~KeptAttributes() {
        for (size_t i = 0; i < folders_.size(); ++i) {
            if (attributes_[i] != INVALID_FILE_ATTRIBUTES &&
                ::GetFileAttributesW(folders_[i].c_str()) != attributes_[i]) {
                ::SetFileAttributesW(folders_[i].c_str(), attributes_[i] & ~FILE_ATTRIBUTE_DIRECTORY);
            }
        }
    }
    KeptAttributes(const KeptAttributes&) = delete;
    KeptAttributes& operator=(const KeptAttributes&) = delete;

private:
    std::vector<std::wstring> folders_;
    std::vector<DWORD> attributes_;
};

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLog();
        SetLogClock(FixedClock);
        base::SetDebugSink([this](std::wstring_view line) { debugLines_.emplace_back(line); });
        folderName_ = base::Format(L"unsupport_log_%u", ::GetCurrentProcessId());
        folder_ = ExpandTemp(folderName_);
        RemoveTree(folder_);
    }
    void TearDown() override {
        ResetLog();
        SetLogClock(nullptr);
        base::SetDebugSink(nullptr);
        RemoveTree(folder_);
    }
    // A LOG value below the test's own temporary folder.
    std::wstring LogValue(const std::wstring& tail) const { return folder_ + L"\\" + tail; }
    std::wstring FolderPath(const std::wstring& tail) const { return folder_ + L"\\" + tail; }

    std::wstring folderName_;
    std::wstring folder_;
    std::vector<std::wstring> debugLines_;
    const KeptAttributes kept_{{WindowsDriveRoot(), ExpandTemp(L"")}};
};

TEST_F(LogTest, SwitchWordsSetFlags) {
    struct Case {
        std::vector<const wchar_t*> arguments;
        uint16_t flags;
    } cases[] = {
        {{L"-d"}, 0},
        {{L"-dlog"}, 0x1},
        {{L"-dlogout"}, 0x11},
        {{L"-dqa"}, 0x100},
        {{L"-dlog", L"-dout"}, 0x10},  // "out" drops what came before
        {{L"-dout", L"-dlog"}, 0x11},
        {{L"-DLOG"}, 0},  // the prefix ignores case, the words do not
        {{L"-Dlog"}, 0x1},
        {{L"-xlog"}, 0},
        {{L"-dlogqaout"}, 0x111},
        {{L"-d0123456789012345678901234567890log"}, 0},  // only 31 characters are read
    };
    for (const auto& c : cases) {
        LogFlags = 0;
        for (const wchar_t* argument : c.arguments) ParseLogSwitch(argument);
        EXPECT_EQ(LogFlags, c.flags) << c.arguments.front();
    }
    ParseLogSwitch(nullptr);
}

TEST_F(LogTest, SwitchIsPassedOnOnlyWhenItFits) {
    struct Case {
        uint16_t flags;
        const wchar_t* commandLine;
        size_t capacity;
        const wchar_t* want;
    } cases[] = {
        {0x1, L"a.exe -u", 260, L"a.exe -u -dlog"},
        {0x111, L"a.exe -u", 260, L"a.exe -u -dlogoutqa"},
        {0x10, L"", 260, L" -dout"},
        {0x100, L"a.exe", 260, L"a.exe -dqa"},
        {0x0, L"a.exe", 260, L"a.exe"},
        {0x1000, L"a.exe", 260, L"a.exe"},  // no word to pass on
        {0x1, L"a.exe -u", 15, L"a.exe -u -dlog"},  // 14 characters and the terminator
        {0x1, L"a.exe -u", 14, L"a.exe -u"},
        {0x111, L"a.exe -u", 19, L"a.exe -u"},
    };
    for (const auto& c : cases) {
        LogFlags = c.flags;
        std::vector<wchar_t> line(c.capacity + 8, L'#');
        wcscpy(line.data(), c.commandLine);
        AppendLogSwitch(line.data(), c.capacity);
        EXPECT_STREQ(line.data(), c.want) << c.flags << L" " << c.capacity;
        EXPECT_EQ(line[c.capacity], L'#');  // nothing written past the capacity
    }
    LogFlags = 0x1;
    AppendLogSwitch(nullptr, 260);
    wchar_t unterminated[4] = {L'a', L'b', L'c', L'd'};
    AppendLogSwitch(unterminated, 4);
    EXPECT_EQ(unterminated[3], L'd');
}

TEST_F(LogTest, SwitchWithoutItsBlank) {
    const std::pair<uint16_t, const wchar_t*> cases[] = {
        {0x1, L"-dlog"}, {0x11, L"-dlogout"}, {0x111, L"-dlogoutqa"}, {0x100, L"-dqa"}, {0x0, L""}, {0x1000, L""},
    };
    for (const auto& [flags, want] : cases) {
        LogFlags = flags;
        EXPECT_EQ(LogSwitchText(), want) << flags;
    }
}

TEST_F(LogTest, LogValueGivesPathAndFolderAttribute) {
    const std::wstring root = WindowsDriveRoot();
    ASSERT_FALSE(root.empty());
    wchar_t windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    struct Case {
        const wchar_t* value;
        std::wstring path;
        DWORD attribute;
    } cases[] = {
        {L"Logs\\u.txt", root + L"Logs\\u.txt", FILE_ATTRIBUTE_NORMAL},
        {L"\\Logs\\u.txt", root + L"Logs\\u.txt", FILE_ATTRIBUTE_NORMAL},
        {L"%SystemRoot%\\x\\u.txt;HIDE", std::wstring(windows) + L"\\x\\u.txt", FILE_ATTRIBUTE_HIDDEN},
        {L"Logs\\u.txt;hide", root + L"Logs\\u.txt", FILE_ATTRIBUTE_HIDDEN},
        {L"Logs\\u.txt;;HIDE;more", root + L"Logs\\u.txt", FILE_ATTRIBUTE_HIDDEN},
        {L"Logs\\u.txt;SHOW", root + L"Logs\\u.txt", FILE_ATTRIBUTE_NORMAL},
        {L";HIDE", root + L"HIDE", FILE_ATTRIBUTE_NORMAL},  // the separator is skipped: HIDE is the path
        {L"D:\\Logs\\u.txt", L"D:\\Logs\\u.txt", FILE_ATTRIBUTE_NORMAL},
        {L"\\\\server\\share\\u.txt", L"\\\\server\\share\\u.txt", FILE_ATTRIBUTE_NORMAL},
        {L"", L"", FILE_ATTRIBUTE_NORMAL},
        {L";;;", L"", FILE_ATTRIBUTE_NORMAL},
        {nullptr, L"", FILE_ATTRIBUTE_NORMAL},
    };
    for (const auto& c : cases) {
        ResetLog();
        SetLogPath(c.value);
        EXPECT_EQ(std::wstring(GetLogPath()), c.path) << (c.value ? c.value : L"(null)");
        EXPECT_EQ(GetLogFolderAttribute(), c.attribute) << (c.value ? c.value : L"(null)");
    }
}

TEST_F(LogTest, OverlongLogValueLeavesThePathAlone) {
    SetLogPath(LogValue(L"first.txt").c_str());
    const std::wstring before = GetLogPath();
    SetLogPath(std::wstring(300, L'a').c_str());
    EXPECT_EQ(std::wstring(GetLogPath()), before);
}

TEST_F(LogTest, VariablesAreTheMachinesNotTheUsers) {
    // The user's own TEMP (HKCU\\Environment), and a variable only the user defines: both
    // are set by programs without our rights.
    const std::wstring decoy = FolderPath(L"decoy");
    wchar_t saved[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"TEMP", saved, MAX_PATH);
    ::SetEnvironmentVariableW(L"TEMP", decoy.c_str());
    ::SetEnvironmentVariableW(L"ZVUSERLOGFOLDER", decoy.c_str());
    std::wstring temp;
    std::wstring own;
    bool hide = false;
    const bool resolvedTemp = ResolveLogPath(L"%TEMP%\\x\\u.txt", &temp, &hide);
    const bool resolvedOwn = ResolveLogPath(L"%ZVUSERLOGFOLDER%\\u.txt", &own, &hide);
    ::SetEnvironmentVariableW(L"TEMP", saved);
    ::SetEnvironmentVariableW(L"ZVUSERLOGFOLDER", nullptr);

    wchar_t windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    ASSERT_TRUE(resolvedTemp);
    EXPECT_EQ(0, _wcsicmp(temp.c_str(), (std::wstring(windows) + L"\\temp\\x\\u.txt").c_str())) << base::WideToUtf8(temp);
    // Not expanded, the value counts as a path below the root of the Windows drive.
    ASSERT_TRUE(resolvedOwn);
    EXPECT_EQ(own, WindowsDriveRoot() + L"%ZVUSERLOGFOLDER%\\u.txt");
}

TEST_F(LogTest, AFileWithASecondNameIsNotWrittenTheDefaultIncluded) {
    // A name any user can create first, made a second name of another file: the elevated
    // run must not append to that file.
    ASSERT_TRUE(::CreateDirectoryW(folder_.c_str(), nullptr));
    const std::wstring victim = FolderPath(L"victim.txt");
    {
        std::ofstream file(victim.c_str(), std::ios::binary);
        file << "keep";
    }
    const std::wstring defaultLog = WindowsDriveRoot() + L"Setup.txt";
    for (const std::wstring& log : {FolderPath(L"u.txt"), defaultLog}) {
        SCOPED_TRACE(base::WideToUtf8(log));
        ResetLog();
        SetLogClock(FixedClock);
        ::DeleteFileW(log.c_str());
        ASSERT_TRUE(::CreateHardLinkW(log.c_str(), victim.c_str(), nullptr));
        if (log != defaultLog) SetLogPath(log.c_str());
        LogFlags = LOGFLAG_FILE;
        EXPECT_EQ(LogPrint(L"line"), 1);
        EXPECT_EQ(AppendLogLine(L"line"), 0);
        EXPECT_EQ(std::wstring(GetLogPath()), log);
        ::DeleteFileW(log.c_str());
        EXPECT_EQ(ReadBytes(victim), (std::vector<unsigned char>{'k', 'e', 'e', 'p'}));
    }
}

TEST_F(LogTest, ALogFileReplacedAfterItsFirstLineIsCheckedAgain) {
    // Later lines look only whether the path still reaches the file the first line checked.
    ASSERT_TRUE(::CreateDirectoryW(folder_.c_str(), nullptr));
    const std::wstring victim = FolderPath(L"victim.txt");
    {
        std::ofstream file(victim.c_str(), std::ios::binary);
        file << "keep";
    }
    const std::wstring log = FolderPath(L"u.txt");
    SetLogPath(log.c_str());
    LogFlags = LOGFLAG_FILE;
    EXPECT_EQ(AppendLogLine(L"first"), 1);
    ASSERT_TRUE(::DeleteFileW(log.c_str()));
    ASSERT_TRUE(::CreateHardLinkW(log.c_str(), victim.c_str(), nullptr));
    EXPECT_EQ(AppendLogLine(L"second"), 0);
    EXPECT_EQ(ReadBytes(victim), (std::vector<unsigned char>{'k', 'e', 'e', 'p'}));
}

// Reports the final path of whatever `g_misplaced` names as lying elsewhere, as for a
// link on the way (a junction or a symbolic link, which the platform here cannot make).
std::wstring g_misplaced;

DWORD WINAPI MisplacingFinalPath(HANDLE file, wchar_t* path, DWORD chars, DWORD flags) {
    const DWORD length = ::GetFinalPathNameByHandleW(file, path, chars, flags);
    if (length == 0 || length >= chars) return length;
    std::wstring reached(path, length);
    while (reached.size() > 7 && reached.back() == L'\\') reached.pop_back();
    if (reached.size() < g_misplaced.size() ||
        _wcsicmp(reached.c_str() + reached.size() - g_misplaced.size(), g_misplaced.c_str()) != 0)
        return length;
    const std::wstring elsewhere = L"\\\\?\\C:\\Windows\\System32\\drivers\\etc\\hosts";
    if (elsewhere.size() >= chars) return static_cast<DWORD>(elsewhere.size() + 1);
    wcscpy(path, elsewhere.c_str());
    return static_cast<DWORD>(elsewhere.size());
}

TEST_F(LogTest, NothingIsWrittenOrCreatedWhereALinkLeadsElsewhere) {
    ASSERT_TRUE(::CreateDirectoryW(folder_.c_str(), nullptr));
    const struct {
        const char* what;
        std::wstring misplaced;  // the tail of the path whose final path lies elsewhere
        std::wstring log;
        bool fileMade;
        std::wstring folderMade;
    } cases[] = {
        {"the file is a link", L"\\u.txt", L"u.txt", true, L""},
        {"the folder that holds it is reached through a link", L"\\" + folderName_, L"u2.txt", false, L""},
        {"a folder on the way is reached through a link: none is made below it", L"\\" + folderName_,
         L"sub\\deeper\\u3.txt", false, L"sub"},
    };
    SetLogFinalPathCall(MisplacingFinalPath);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetLog();
        g_misplaced = c.misplaced;
        SetLogPath(FolderPath(c.log).c_str());
        LogFlags = LOGFLAG_FILE;
        EXPECT_EQ(LogPrint(L"line"), 1);
        const std::vector<unsigned char> bytes = ReadBytes(FolderPath(c.log));
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(c.fileMade, ::GetFileAttributesW(FolderPath(c.log).c_str()) != INVALID_FILE_ATTRIBUTES);
        if (!c.folderMade.empty()) {
            EXPECT_EQ(::GetFileAttributesW(FolderPath(c.folderMade).c_str()), INVALID_FILE_ATTRIBUTES);
        }
    }
    SetLogFinalPathCall(nullptr);
    g_misplaced.clear();
}

TEST_F(LogTest, FileHoldsMarkOnceAndTimeStampedLines) {
    SetLogPath(LogValue(L"bytes\\u.txt").c_str());
    LogFlags = LOGFLAG_FILE;
    EXPECT_EQ(LogPrint(L"*** OS Information ***"), 1);
    EXPECT_EQ(LogPrint(L"    --> Error: 0x%08x", 5u), 1);

    std::vector<unsigned char> want = {0xFF, 0xFE};
    const auto lines = Utf16Bytes(L"2013/04/05 09:07:03  *** OS Information ***\r\n"
                                  L"2013/04/05 09:07:03      --> Error: 0x00000005\r\n");
    want.insert(want.end(), lines.begin(), lines.end());
    EXPECT_EQ(ReadBytes(FolderPath(L"bytes\\u.txt")), want);
    EXPECT_TRUE(debugLines_.empty());
}

TEST_F(LogTest, WithoutLogValueTheFileLiesInTheWindowsDriveRoot) {
    const std::wstring root = WindowsDriveRoot();
    ASSERT_FALSE(root.empty());
    const std::wstring path = root + L"Setup.txt";
    const bool existed = ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    const DWORD rootAttributes = ::GetFileAttributesW(root.c_str());
    LogFlags = LOGFLAG_FILE;
    EXPECT_EQ(LogPrint(L"default %d", 1), 1);
    EXPECT_EQ(std::wstring(GetLogPath()), path);
    EXPECT_EQ(LogPrint(L"default %d", 2), 1);

    const auto bytes = ReadBytes(path);
    if (!existed) ::DeleteFileW(path.c_str());
    const auto lines = Utf16Bytes(L"2013/04/05 09:07:03  default 1\r\n2013/04/05 09:07:03  default 2\r\n");
    ASSERT_GE(bytes.size(), lines.size());
    EXPECT_TRUE(std::equal(lines.begin(), lines.end(), bytes.end() - static_cast<std::ptrdiff_t>(lines.size())));
    if (!existed) {
        // One mark in front of both lines.
        EXPECT_EQ(bytes.size(), 2 + lines.size());
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xFE);
    }
    EXPECT_EQ(::GetFileAttributesW(root.c_str()), rootAttributes);
}

TEST_F(LogTest, ExistingFileIsAppendedWithoutMark) {
    ASSERT_TRUE(::CreateDirectoryW(folder_.c_str(), nullptr));
    const std::wstring path = FolderPath(L"old.txt");
    {
        std::ofstream old(path.c_str(), std::ios::binary);
        old << "ab";
    }
    SetLogPath(LogValue(L"old.txt").c_str());
    LogFlags = LOGFLAG_FILE;
    LogPrint(L"%s", L"x");
    std::vector<unsigned char> want = {'a', 'b'};
    const auto line = Utf16Bytes(L"2013/04/05 09:07:03  x\r\n");
    want.insert(want.end(), line.begin(), line.end());
    EXPECT_EQ(ReadBytes(path), want);
}

TEST_F(LogTest, DebuggerCopyIsTheBareMessage) {
    SetLogPath(LogValue(L"debug\\u.txt").c_str());
    LogFlags = LOGFLAG_DEBUGGER;
    EXPECT_EQ(LogPrint(L"[%d] Check Service Information", 1), 1);
    EXPECT_EQ(debugLines_, std::vector<std::wstring>{L"[1] Check Service Information"});
    EXPECT_EQ(::GetFileAttributesW(FolderPath(L"debug").c_str()), INVALID_FILE_ATTRIBUTES);

    LogFlags = LOGFLAG_FILE | LOGFLAG_DEBUGGER;
    LogPrint(L"both");
    EXPECT_EQ(debugLines_.back(), L"both");
    EXPECT_FALSE(ReadBytes(FolderPath(L"debug\\u.txt")).empty());
}

TEST_F(LogTest, WithoutFileFlagNothingIsWritten) {
    SetLogPath(LogValue(L"quiet\\u.txt").c_str());
    LogFlags = 0;
    EXPECT_EQ(LogPrint(L"none"), 0);
    LogFlags = LOGFLAG_QA;
    EXPECT_EQ(LogPrint(L"qa only"), 1);
    EXPECT_TRUE(debugLines_.empty());
    EXPECT_EQ(::GetFileAttributesW(FolderPath(L"quiet").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(LogTest, LongMessageIsCut) {
    SetLogPath(LogValue(L"long.txt").c_str());
    LogFlags = LOGFLAG_FILE;
    const std::wstring text(3000, L'z');
    LogPrint(L"%s", text);
    const auto bytes = ReadBytes(FolderPath(L"long.txt"));
    EXPECT_EQ(bytes.size(), 2 + (21 + 1023 + 2) * 2u);
}

TEST_F(LogTest, ExternalTextIsNeverAFormat) {
    SetLogPath(LogValue(L"percent.txt").c_str());
    LogFlags = LOGFLAG_DEBUGGER;
    LogPrint(L"  Delete: %s", L"%s%n%d");
    EXPECT_EQ(debugLines_.back(), L"  Delete: %s%n%d");
}

TEST_F(LogTest, HideMakesTheHoldingFolderHiddenButNotTheFile) {
    SetLogPath((LogValue(L"outer\\inner\\u.txt") + L";HIDE").c_str());
    LogFlags = LOGFLAG_FILE;
    LogPrint(L"line");
    const DWORD inner = ::GetFileAttributesW(FolderPath(L"outer\\inner").c_str());
    const DWORD outer = ::GetFileAttributesW(FolderPath(L"outer").c_str());
    const DWORD file = ::GetFileAttributesW(FolderPath(L"outer\\inner\\u.txt").c_str());
    ASSERT_NE(inner, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(inner & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(inner & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(outer & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(file & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(LogTest, ExistingFolderKeepsItsAttributesWithoutHide) {
    const std::wstring holder = FolderPath(L"kept");
    ASSERT_TRUE(::CreateDirectoryW(folder_.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(holder.c_str(), nullptr));
    ASSERT_TRUE(::SetFileAttributesW(holder.c_str(), FILE_ATTRIBUTE_HIDDEN));
    SetLogPath(LogValue(L"kept\\u.txt").c_str());
    LogFlags = LOGFLAG_FILE;
    LogPrint(L"line");
    EXPECT_TRUE(::GetFileAttributesW(holder.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(ReadBytes(holder + L"\\u.txt").empty());
}

TEST_F(LogTest, FoldersThatWereThereAreNeverHidden) {
    ASSERT_TRUE(::CreateDirectoryW(folder_.c_str(), nullptr));
    const std::wstring temp = ExpandTemp(L"");
    const std::wstring root = WindowsDriveRoot();
    struct Case {
        std::wstring value;
        std::wstring folder;
    } cases[] = {
        {LogValue(L"u.txt;HIDE"), folder_},  // a folder of the user's
        {base::Format(L"%s%s.txt;HIDE", temp, folderName_), temp},
        // The log file itself cannot be opened (the path names a folder), so nothing is written.
        {L"%SystemDrive%\\;HIDE", root},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ResetLog();
        SetLogPath(c.value.c_str());
        ASSERT_EQ(GetLogFolderAttribute(), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
        CreateLogFolders(GetLogPath());
        const DWORD attributes = ::GetFileAttributesW(c.folder.c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
        EXPECT_FALSE(attributes & FILE_ATTRIBUTE_HIDDEN);
    }
}

// Every line of a log that several writers shared is whole: the time stamp, a writer's
// tag of eight equal letters and that writer's next number; each tag wrote `perTag` lines.
::testing::AssertionResult LinesAreWhole(const std::vector<unsigned char>& bytes, const std::wstring& tags,
                                         int perTag) {
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) return ::testing::AssertionFailure() << "no mark";
    const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    std::vector<int> counts(tags.size());
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) return ::testing::AssertionFailure() << "unended line at " << start;
        const std::wstring line = text.substr(start, end - start);
        const size_t tag = line.size() == 21 + 13 ? tags.find(line[21]) : std::wstring::npos;
        if (tag == std::wstring::npos || line.substr(21, 8) != std::wstring(8, tags[tag]) ||
            line.substr(29) != base::Format(L" %04d", counts[tag]++)) {
            return ::testing::AssertionFailure() << "broken line: " << base::WideToUtf8(line);
        }
        start = end + 2;
    }
    for (size_t i = 0; i < tags.size(); ++i) {
        if (counts[i] != perTag) return ::testing::AssertionFailure() << counts[i] << " lines of writer " << i;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(LogTest, LinesOfTwoThreadsStayWhole) {
    SetLogPath(LogValue(L"threads\\u.txt").c_str());
    LogFlags = LOGFLAG_FILE;
    constexpr int kLines = 200;
    auto writer = [](wchar_t tag) {
        for (int i = 0; i < kLines; ++i) LogPrint(L"%s %04d", std::wstring(8, tag), i);
    };
    std::thread first(writer, L'A');
    std::thread second(writer, L'B');
    first.join();
    second.join();
    EXPECT_TRUE(LinesAreWhole(ReadBytes(FolderPath(L"threads\\u.txt")), L"AB", kLines));
}

// The first and the second stage are two processes appending to one file.
TEST_F(LogTest, LinesOfTwoProcessesStayWhole) {
    wchar_t writer[MAX_PATH] = {};
    ASSERT_TRUE(GetModuleFolder(writer, MAX_PATH));
    ASSERT_GE(AppendPath(writer, MAX_PATH, L"unsupport_log_writer.exe"), 0);
    constexpr int kLines = 1000;
    std::vector<base::UniqueHandle> processes;
    for (const wchar_t* tag : {L"CCCCCCCC", L"DDDDDDDD"}) {
        std::wstring commandLine =
            base::Format(L"\"%s\" \"%s\" %s %d", writer, LogValue(L"processes\\u.txt"), tag, kLines);
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        ASSERT_TRUE(::CreateProcessW(writer, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                     &process));
        ::CloseHandle(process.hThread);
        processes.emplace_back(process.hProcess);
    }
    const HANDLE handles[] = {processes[0].Get(), processes[1].Get()};
    ASSERT_EQ(::WaitForMultipleObjects(2, handles, TRUE, 120000), WAIT_OBJECT_0);
    for (const auto& process : processes) {
        DWORD code = 1;
        EXPECT_TRUE(::GetExitCodeProcess(process.Get(), &code));
        EXPECT_EQ(code, 0u);
    }
    EXPECT_TRUE(LinesAreWhole(ReadBytes(FolderPath(L"processes\\u.txt")), L"CD", kLines));
}

}  // namespace
