#include "uninstaller/support/log/Log.h"

#include "base/DebugOut.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/support/ini/IniList.h"
#include "uninstaller/support/system/MachineEnvironment.h"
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
// The identity of the log file once a line found it where its path says, as a plain
// file; later lines that open the same file need not look where it lies again.
struct VerifiedFile {
    bool known = false;
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
};
VerifiedFile g_verified;
LogClock g_clock = nullptr;
FinalPathCall g_finalPath = nullptr;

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

// A path as the file functions spell it, without a trailing backslash: "\\?\C:\x" is
// "C:\x", "\\?\UNC\server\share" is "\\server\share".
std::wstring WithoutPrefix(std::wstring path) {
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        path.erase(2, 6);
    else if (path.rfind(L"\\\\?\\", 0) == 0)
        path.erase(0, 4);
    while (path.size() > 1 && path.back() == L'\\') path.pop_back();
    return path;
}

// Whether an open file or folder is where `path` says, reached through no link: its
// final path is the long form of `path`. A junction, symbolic link or mount point
// anywhere on the way makes the two differ.
bool IsAtPath(HANDLE handle, const wchar_t* path) {
    const FinalPathCall finalPath = g_finalPath != nullptr ? g_finalPath : ::GetFinalPathNameByHandleW;
    std::vector<wchar_t> reached(MAX_PATH);
    DWORD length = finalPath(handle, reached.data(), static_cast<DWORD>(reached.size()),
                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length >= reached.size()) {
        // Too small: the length asked for counts the terminator.
        reached.assign(length + 1, 0);
        length = finalPath(handle, reached.data(), static_cast<DWORD>(reached.size()),
                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    if (length == 0 || length >= reached.size()) return false;
    std::vector<wchar_t> spelt(MAX_PATH);
    DWORD longLength = ::GetLongPathNameW(path, spelt.data(), static_cast<DWORD>(spelt.size()));
    if (longLength >= spelt.size()) {
        spelt.assign(longLength + 1, 0);
        longLength = ::GetLongPathNameW(path, spelt.data(), static_cast<DWORD>(spelt.size()));
    }
    if (longLength == 0 || longLength >= spelt.size()) return false;
    const std::wstring a = WithoutPrefix(std::wstring(reached.data(), length));
    const std::wstring b = WithoutPrefix(std::wstring(spelt.data(), longLength));
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The folder that holds `path`; a drive's or share's root keeps its backslash.
std::wstring HoldingFolder(const wchar_t* path) {
    const wchar_t* slash = wcsrchr(path, L'\\');
    if (slash == nullptr) return {};
    const size_t length = static_cast<size_t>(slash - path);
    return std::wstring(path, length <= PathRootLength(path) ? length + 1 : length);
}

// Opens an existing folder as itself (a link is not followed) when it is a plain folder
// where `folder` says. The handle shares no deletion, so the folder cannot be renamed or
// replaced by a link while it is held.
base::UniqueHandle OpenPlainFolder(const std::wstring& folder) {
    base::UniqueHandle handle(::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING,
                                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!handle || !::GetFileInformationByHandle(handle.Get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != FILE_ATTRIBUTE_DIRECTORY ||
        !IsAtPath(handle.Get(), folder.c_str()))
        return base::UniqueHandle();
    return handle;
}

// Append-only access makes every write land at the end, also against other processes (the
// second stage) that append to the same file. A link is opened as itself, and refused.
base::UniqueHandle OpenForAppending(const wchar_t* path, DWORD disposition) {
    return base::UniqueHandle(::CreateFileW(path, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// A file on a disk with one name, not a link: no device, folder or second name of
// another file.
bool IsPlainFile(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
    return ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, info) &&
           (info->dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
           info->nNumberOfLinks == 1;
}

// Opens the log file for appending, creating it when absent, only when it is a plain file
// where the path says, in a plain folder. The run has administrator rights and the path
// may lie where any user can create names first (the root of the Windows drive, the
// temporary folder): a link, a second name of another file (a hard link), a device or a
// folder there must not make us write to what it reaches. `created` tells whether this
// open made the file. Once a line has found the file so, the next ones only check that
// the path still reaches that same plain file.
base::UniqueHandle OpenLogFile(const wchar_t* path, bool* created) {
    *created = false;
    BY_HANDLE_FILE_INFORMATION info = {};
    if (g_verified.known) {
        base::UniqueHandle file = OpenForAppending(path, OPEN_EXISTING);
        if (file && IsPlainFile(file.Get(), &info) && info.dwVolumeSerialNumber == g_verified.volume &&
            info.nFileIndexHigh == g_verified.indexHigh && info.nFileIndexLow == g_verified.indexLow)
            return file;
        g_verified.known = false;
    }
    const base::UniqueHandle folder = OpenPlainFolder(HoldingFolder(path));
    if (!folder) return base::UniqueHandle();
    base::UniqueHandle file = OpenForAppending(path, OPEN_ALWAYS);
    if (!file) return base::UniqueHandle();
    *created = ::GetLastError() != ERROR_ALREADY_EXISTS;
    if (!IsPlainFile(file.Get(), &info) || !IsAtPath(file.Get(), path)) return base::UniqueHandle();
    g_verified = {true, info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return file;
}

// The deepest level of `folder` that exists; empty when none does.
std::wstring DeepestExisting(std::wstring folder) {
    while (!folder.empty() && ::GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const std::wstring parent = HoldingFolder(folder.c_str());
        if (parent.size() >= folder.size()) return {};
        folder = parent;
    }
    return folder;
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

void SetLogFinalPathCall(FinalPathCall call) { g_finalPath = call; }

bool ResolveLogPath(const wchar_t* value, std::wstring* path, bool* hide) {
    if (value == nullptr) return false;
    const std::vector<std::wstring_view> fields = SplitFields(value);
    if (fields.empty()) return false;
    *hide = fields.size() > 1 && fields[1].size() == 4 && _wcsnicmp(fields[1].data(), L"HIDE", 4) == 0;
    const std::wstring field(fields[0]);

    // A path that holds variables is used as expanded, with the machine's variables: the
    // user's own (TEMP among them) are set by programs without our rights, and would
    // choose where the elevated run writes. One that cannot be expanded counts as holding none.
    std::wstring expanded;
    if (ExpandMachineVariables(field.c_str(), &expanded) && _wcsicmp(expanded.c_str(), field.c_str()) != 0) {
        if (expanded.size() >= MAX_PATH) return false;
        *path = expanded;
        return true;
    }
    // A full path is used as it stands; anything else lies below the root of the Windows drive.
    if (IsAbsolutePath(field.c_str())) {
        if (field.size() >= MAX_PATH) return false;
        *path = field;
        return true;
    }
    wchar_t joined[MAX_PATH] = {};
    if (!GetWindowsDriveRoot(joined, MAX_PATH) || AppendPath(joined, MAX_PATH, field.c_str()) < 0) return false;
    *path = joined;
    return true;
}

void SetLogPath(const wchar_t* value) {
    std::wstring path;
    bool hide = false;
    if (!ResolveLogPath(value, &path, &hide)) return;
    std::lock_guard<std::mutex> lock(g_lineLock);
    if (hide) g_folderAttribute = FILE_ATTRIBUTE_HIDDEN;
    base::CopyText(g_logPath, path);
    g_verified = {};
}

const wchar_t* GetLogPath() { return g_logPath; }

DWORD GetLogFolderAttribute() { return g_folderAttribute; }

void ResetLog() {
    std::lock_guard<std::mutex> lock(g_lineLock);
    LogFlags = 0;
    g_logPath[0] = 0;
    g_folderAttribute = FILE_ATTRIBUTE_NORMAL;
    g_foldersCreated = 0;
    g_verified = {};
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
    bool created = false;
    const base::UniqueHandle file = OpenLogFile(g_logPath, &created);
    if (!file) return 0;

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
    // Nothing is created through a link: the levels that are there must be plain folders
    // where the path says.
    const std::wstring reached = DeepestExisting(HoldingFolder(logPath));
    if (reached.empty() || !OpenPlainFolder(reached)) return;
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
