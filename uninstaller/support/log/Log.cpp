#include "uninstaller/support/log/Log.h"

#include "base/DebugOut.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/support/ini/IniList.h"
#include "uninstaller/support/system/Paths.h"

#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

uint16_t LogFlags = 0;

namespace {

// The user-interface thread and the removal worker both write lines; one line at a time
// keeps the byte-order mark first and lines whole.
std::mutex g_lineLock;
wchar_t g_logPath[MAX_PATH] = {};
DWORD g_folderAttribute = FILE_ATTRIBUTE_NORMAL;
int g_foldersCreated = 0;
LogClock g_clock = nullptr;

constexpr size_t kMessageChars = 1024;

bool IsAbsolutePath(const wchar_t* path) {
    return (PathRootLength(path) == 2 && path[2] == L'\\') || (path[0] == L'\\' && path[1] == L'\\');
}

// Appends of two processes to one file are not atomic everywhere (Wine loses lines), and the
// first and the second stage write one log: a mutex named after the file serialises them.
// File names ignore case, so the name is made from the upper-cased path; a hash keeps it
// short and free of backslashes.
std::wstring LogMutexName(const wchar_t* path) {
    std::wstring upper(path);
    if (!upper.empty()) ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    unsigned long long hash = 14695981039346656037ull;
    for (wchar_t c : upper) {
        hash ^= static_cast<unsigned long long>(c);
        hash *= 1099511628211ull;
    }
    return base::Format(L"ZvUninstallerLog_%016llx", hash);
}

// Holds the log's mutex for one line. A holder that died leaves it abandoned, which hands it
// over; one that hangs is waited for only so long, and the line is then written regardless.
class LogFileLock {
public:
    explicit LogFileLock(const wchar_t* path) : mutex_(::CreateMutexW(nullptr, FALSE, LogMutexName(path).c_str())) {
        if (!mutex_) return;
        const DWORD waited = ::WaitForSingleObject(mutex_.Get(), kWaitMs);
        owned_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
    ~LogFileLock() {
        if (owned_) ::ReleaseMutex(mutex_.Get());
    }
    LogFileLock(const LogFileLock&) = delete;
    LogFileLock& operator=(const LogFileLock&) = delete;

private:
    static constexpr DWORD kWaitMs = 10000;
    base::UniqueHandle mutex_;
    bool owned_ = false;
};

void SetDefaultLogPath() {
    wchar_t path[MAX_PATH] = {};
    if (GetWindowsDriveRoot(path, MAX_PATH) && AppendPath(path, MAX_PATH, L"Setup.txt") >= 0)
        base::CopyText(g_logPath, path);
}

}  // namespace

void ParseLogSwitch(const wchar_t* argument) {
    if (argument == nullptr) return;
    wchar_t text[32];
    base::CopyText(text, argument);
    if (wcslen(text) < 3 || _wcsnicmp(text, L"-d", 2) != 0) return;
    // "out" alone replaces what earlier switches asked for; the words are case-sensitive.
    if (wcsstr(text, L"out")) LogFlags = LOGFLAG_DEBUGGER;
    if (wcsstr(text, L"log")) LogFlags |= LOGFLAG_FILE;
    if (wcsstr(text, L"qa")) LogFlags |= LOGFLAG_QA;
}

std::wstring LogSwitchText() {
    std::wstring words;
    if (LogFlags & LOGFLAG_FILE) words += L"log";
    if (LogFlags & LOGFLAG_DEBUGGER) words += L"out";
    if (LogFlags & LOGFLAG_QA) words += L"qa";
    return words.empty() ? words : L"-d" + words;
}

void AppendLogSwitch(wchar_t* commandLine, size_t capacity) {
    if (commandLine == nullptr) return;
    const std::wstring word = LogSwitchText();
    if (word.empty()) return;
    const std::wstring switchText = L" " + word;
    const size_t length = wcsnlen(commandLine, capacity);
    if (length + switchText.size() >= capacity) return;
    wmemcpy(commandLine + length, switchText.c_str(), switchText.size() + 1);
}

void SetLogPath(const wchar_t* value) {
    if (value == nullptr) return;
    wchar_t text[264];
    base::CopyText(text, value);
    const std::vector<std::wstring_view> fields = SplitFields(text);
    if (fields.empty()) return;
    if (fields.size() > 1 && fields[1].size() == 4 && _wcsnicmp(fields[1].data(), L"HIDE", 4) == 0)
        g_folderAttribute = FILE_ATTRIBUTE_HIDDEN;
    const std::wstring path(fields[0]);

    // A path that holds variables is used as expanded; one that cannot be expanded counts as
    // holding none.
    wchar_t expanded[MAX_PATH] = {};
    const DWORD needed = ::ExpandEnvironmentStringsW(path.c_str(), expanded, MAX_PATH);
    if (needed > 0 && needed <= MAX_PATH && _wcsicmp(expanded, path.c_str()) != 0) {
        base::CopyText(g_logPath, expanded);
        return;
    }
    // A full path is used as it stands; anything else lies below the root of the Windows drive.
    if (IsAbsolutePath(path.c_str())) {
        if (path.size() < MAX_PATH) base::CopyText(g_logPath, path);
        return;
    }
    wchar_t joined[MAX_PATH] = {};
    if (GetWindowsDriveRoot(joined, MAX_PATH) && AppendPath(joined, MAX_PATH, path.c_str()) >= 0)
        base::CopyText(g_logPath, joined);
}

const wchar_t* GetLogPath() { return g_logPath; }

DWORD GetLogFolderAttribute() { return g_folderAttribute; }

void ResetLog() {
    std::lock_guard<std::mutex> lock(g_lineLock);
    LogFlags = 0;
    g_logPath[0] = 0;
    g_folderAttribute = FILE_ATTRIBUTE_NORMAL;
    g_foldersCreated = 0;
}

void SetLogClock(LogClock clock) { g_clock = clock; }

int LogPrintArgs(std::wstring_view format, const base::FormatArg* args, size_t count) {
    if (LogFlags == 0) return 0;
    wchar_t message[kMessageChars];
    base::FormatArgsTo(message, kMessageChars, format, args, count);
    if (LogFlags & LOGFLAG_FILE) AppendLogLine(message);
    if (LogFlags & LOGFLAG_DEBUGGER) base::DebugOut(message);
    return 1;
}

int AppendLogLine(const wchar_t* message) {
    std::lock_guard<std::mutex> lock(g_lineLock);
    if (g_logPath[0] == 0) SetDefaultLogPath();
    if (!g_foldersCreated) {
        CreateLogFolders(g_logPath);
        g_foldersCreated = 1;
    }
    const LogFileLock fileLock(g_logPath);
    // Append-only access makes every write land at the end, also against other processes
    // (the second stage) that append to the same file.
    base::UniqueHandle file(::CreateFileW(g_logPath, FILE_APPEND_DATA | SYNCHRONIZE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 0;
    const bool created = ::GetLastError() != ERROR_ALREADY_EXISTS;

    SYSTEMTIME now = {};
    if (g_clock)
        g_clock(&now);
    else
        ::GetLocalTime(&now);
    const std::wstring line = base::Format(L"%02d/%02d/%02d %02d:%02d:%02d  %s\r\n", now.wYear, now.wMonth, now.wDay,
                                           now.wHour, now.wMinute, now.wSecond, message ? message : L"");
    // The byte-order mark goes out in the same write as the first line.
    std::vector<BYTE> bytes;
    if (created) bytes = {0xFF, 0xFE};
    const auto* text = reinterpret_cast<const BYTE*>(line.data());
    bytes.insert(bytes.end(), text, text + line.size() * sizeof(wchar_t));
    DWORD written = 0;
    const BOOL wrote = ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return wrote && written == bytes.size() ? 1 : 0;
}

void CreateLogFolders(const wchar_t* logPath) {
    if (logPath == nullptr) return;
    const wchar_t* lastSlash = wcsrchr(logPath, L'\\');
    if (lastSlash == nullptr) return;
    const std::wstring folder(logPath, lastSlash);
    const bool existed = ::GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES;
    CreateDirectoryChain(folder.c_str(), nullptr);
    // Unlike the first line resetting the holding folder to normal attributes, only a "HIDE"
    // request changes it, only by adding the hidden bit, and only when this run created it: a
    // folder that was there before (the Windows folder, the user's Temp, a drive or share root)
    // belongs to someone else.
    if (g_folderAttribute != FILE_ATTRIBUTE_HIDDEN || existed || folder.size() <= PathRootLength(folder.c_str()))
        return;
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    ::SetFileAttributesW(folder.c_str(), (attributes & ~FILE_ATTRIBUTE_DIRECTORY) | FILE_ATTRIBUTE_HIDDEN);
}
