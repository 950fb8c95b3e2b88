// What the uninstaller program's tests share: INI files written as the product ships
// them, the log read back line by line, the message boxes recorded instead of shown,
// registry keys of the test's own, and a state block as start-up leaves it.
#pragma once

#include "uninstaller/support/UninstallRecords.h"

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// True once `condition` holds, polled every 10 ms for at most `milliseconds`.
bool WaitUntil(const std::function<bool()>& condition, DWORD milliseconds = 60000);

// Writes UTF-16 text with its byte-order mark, as the profile functions read it.
void WriteIniFile(const std::wstring& path, std::wstring_view text);
void WriteTextFile(const std::wstring& path, std::string_view text);
bool FileExistsAt(const std::wstring& path);
bool FolderExistsAt(const std::wstring& path);

// The messages of a log file, without their time stamps.
std::vector<std::wstring> ReadLogLines(const std::wstring& path);

// Logging into a file of the test's own for the life of the object.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The messages written so far, without their time stamps.
    std::vector<std::wstring> Lines() const;
    bool Contains(std::wstring_view line) const;
    // Index of the first line equal to `line` (or starting with it when `prefix`); -1.
    int Find(std::wstring_view line, bool prefix = false) const;

private:
    std::wstring path_;
};

struct RecordedBox {
    std::wstring text;
    std::wstring caption;
    UINT style;
};

// Every box of the support library is recorded and answered with `answer` instead.
class BoxRecorder {
public:
    explicit BoxRecorder(int answer = IDOK);
    ~BoxRecorder();
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;
    const std::vector<RecordedBox>& Boxes() const { return boxes_; }

private:
    std::vector<RecordedBox> boxes_;
};

// A key of the test's own, "Software\<name>_<pid>", under `root` in one view, with
// everything below it deleted at the end.
class TestRegistryKey {
public:
    TestRegistryKey(HKEY root, const wchar_t* name, REGSAM view = KEY_WOW64_64KEY);
    ~TestRegistryKey();
    TestRegistryKey(const TestRegistryKey&) = delete;
    TestRegistryKey& operator=(const TestRegistryKey&) = delete;

    // "Software\<name>_<pid>" and the same followed by a tail.
    const std::wstring& Path() const { return path_; }
    std::wstring Path(const std::wstring& tail) const { return path_ + L"\\" + tail; }
    void Create(const std::wstring& tail, const wchar_t* shortcut = nullptr) const;
    bool Exists(const std::wstring& tail) const;

private:
    HKEY root_;
    REGSAM view_;
    std::wstring path_;
};

// Creates or checks a key anywhere (in one view); `shortcut` adds a "Shortcut" value.
void CreateKey(HKEY root, const std::wstring& path, REGSAM view = KEY_WOW64_64KEY, const wchar_t* shortcut = nullptr);
bool KeyExists(HKEY root, const std::wstring& path, REGSAM view = KEY_WOW64_64KEY);
void DeleteTree(HKEY root, const std::wstring& path, REGSAM view = KEY_WOW64_64KEY);

// A state block with its section entry, pointing at the given INI files; freed at the end.
class TestState {
public:
    TestState(const std::wstring& listIni, const std::wstring& uiIni, uint16_t runFlags = RUNFLAG_SILENT);
    ~TestState();
    TestState(const TestState&) = delete;
    TestState& operator=(const TestState&) = delete;
    UninstallState* operator->() { return &state_; }
    UninstallState* get() { return &state_; }

private:
    UninstallState state_ = {};
};
