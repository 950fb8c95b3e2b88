#include "AppTestSupport.h"

#include "base/Format.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/app/startup/Startup.h"
#include "uninstaller/support/ini/MessageBoxes.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/system/OsKind.h"

#include <gtest/gtest.h>

namespace {

void WriteBytes(const std::wstring& path, const void* data, size_t size) {
    base::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file) << "cannot write " << base::WideToUtf8(path);
    DWORD written = 0;
    ::WriteFile(file.Get(), data, static_cast<DWORD>(size), &written, nullptr);
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, DWORD milliseconds) {
    const ULONGLONG end = ::GetTickCount64() + milliseconds;
    while (!condition()) {
        if (::GetTickCount64() > end) return false;
        ::Sleep(10);
    }
    return true;
}

void WriteIniFile(const std::wstring& path, std::wstring_view text) {
    std::wstring content(1, static_cast<wchar_t>(0xFEFF));
    content += text;
    WriteBytes(path, content.data(), content.size() * sizeof(wchar_t));
}

void WriteTextFile(const std::wstring& path, std::string_view text) { WriteBytes(path, text.data(), text.size()); }

bool FileExistsAt(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExistsAt(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

LogCapture::LogCapture() {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    static int serial = 0;
    path_ = base::Format(L"%sunapp_log_%u_%d.txt", temp, ::GetCurrentProcessId(), ++serial);
    ::DeleteFileW(path_.c_str());
    ResetLog();
    LogFlags = LOGFLAG_FILE;
    SetLogPath(path_.c_str());
}

LogCapture::~LogCapture() {
    ResetLog();
    ::DeleteFileW(path_.c_str());
}

std::vector<std::wstring> ReadLogLines(const std::wstring& path) {
    std::vector<std::wstring> lines;
    base::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    if (!file) return lines;
    std::wstring text;
    wchar_t chunk[4096];
    DWORD read = 0;
    while (::ReadFile(file.Get(), chunk, sizeof(chunk), &read, nullptr) && read > 0)
        text.append(chunk, read / sizeof(wchar_t));
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        // "yyyy/mm/dd hh:mm:ss  message"
        const std::wstring line = text.substr(start, end - start);
        lines.push_back(line.size() >= 21 ? line.substr(21) : line);
        start = end + 2;
    }
    return lines;
}

std::vector<std::wstring> LogCapture::Lines() const { return ReadLogLines(path_); }

bool LogCapture::Contains(std::wstring_view line) const { return Find(line) >= 0; }

int LogCapture::Find(std::wstring_view line, bool prefix) const {
    const std::vector<std::wstring> lines = Lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (prefix ? lines[i].rfind(line, 0) == 0 : lines[i] == line) return static_cast<int>(i);
    }
    return -1;
}

BoxRecorder::BoxRecorder(int answer) {
    SetMessageBoxFunction([this, answer](HINSTANCE, HWND, const wchar_t* text, const wchar_t* caption, UINT style) {
        boxes_.push_back({text ? text : L"", caption ? caption : L"", style});
        return answer;
    });
}

BoxRecorder::~BoxRecorder() { SetMessageBoxFunction(nullptr); }

void CreateKey(HKEY root, const std::wstring& path, REGSAM view, const wchar_t* shortcut) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr,
                                               &key, nullptr))
        << base::WideToUtf8(path);
    if (shortcut) {
        ::RegSetValueExW(key, L"Shortcut", 0, REG_SZ, reinterpret_cast<const BYTE*>(shortcut),
                         static_cast<DWORD>((wcslen(shortcut) + 1) * sizeof(wchar_t)));
    }
    ::RegCloseKey(key);
}

bool KeyExists(HKEY root, const std::wstring& path, REGSAM view) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

void DeleteTree(HKEY root, const std::wstring& path, REGSAM view) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS | view, &key) != ERROR_SUCCESS) return;
    ::RegDeleteTreeW(key, nullptr);
    ::RegCloseKey(key);
    ::RegDeleteKeyExW(root, path.c_str(), view, 0);
}

TestRegistryKey::TestRegistryKey(HKEY root, const wchar_t* name, REGSAM view)
    : root_(root), view_(view), path_(base::Format(L"Software\\%s_%u", name, ::GetCurrentProcessId())) {
    DeleteTree(root_, path_, view_);
    CreateKey(root_, path_, view_);
}

TestRegistryKey::~TestRegistryKey() { DeleteTree(root_, path_, view_); }

void TestRegistryKey::Create(const std::wstring& tail, const wchar_t* shortcut) const {
    CreateKey(root_, Path(tail), view_, shortcut);
}

bool TestRegistryKey::Exists(const std::wstring& tail) const { return KeyExists(root_, Path(tail), view_); }

TestState::TestState(const std::wstring& listIni, const std::wstring& uiIni, uint16_t runFlags) {
    DWORD flags = 0;
    state_.osKind = GetOsKind(&flags);
    state_.osFlags = flags;
    state_.runFlags = runFlags;
    state_.instance = ::GetModuleHandleW(nullptr);
    InitSectionNames(&state_);
    base::CopyText(state_.listIniPath, listIni);
    base::CopyText(state_.uiIniPath, uiIni);
}

TestState::~TestState() {
    FreeRecords(state_.sectionNames);
    state_.sectionNames = nullptr;
}
