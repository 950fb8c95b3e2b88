#include "uninstaller/support/system/Paths.h"

#include "TestFolder.h"
#include "uninstaller/support/system/ParseNumber.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <string>

namespace {

TEST(ParseNumber, DigitsOfTheBaseOnly) {
    struct Case {
        const wchar_t* text;
        int base;
        int want;
    } cases[] = {
        {L"12", 10, 12},       {L"0", 10, 0},          {L"1a", 16, 26},     {L"FF", 16, 255},
        {L"ff", 16, 255},      {L"10", 2, 2},          {L"777", 8, 511},
        {L"1a", 10, -1},       // a is ten, not a digit of base 10
        {L"9", 9, -1},         {L"2", 2, -1},          {L"1b", 10, -1},     {L"g", 17, -1},
        {L"", 10, -1},         {nullptr, 10, -1},      {L"12", 0, -1},      {L"12", -3, -1},
        {L"-1", 10, -1},       {L" 1", 10, -1},        {L"1 ", 10, -1},
        {L"2147483647", 10, INT_MAX},
        {L"2147483648", 10, -1},  {L"99999999999999999999", 10, -1},  {L"80000000", 16, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseNumber(c.text, c.base), c.want) << (c.text ? c.text : L"(null)") << L" base " << c.base;
}

TEST(AppendPath, OneBackslashBetweenTheParts) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* name;
        size_t capacity;
        int length;
        const wchar_t* want;
    } cases[] = {
        {L"D:\\x\\", L"\\y", 260, 6, L"D:\\x\\y"},
        {L"D:\\x", L"y", 260, 6, L"D:\\x\\y"},
        {L"D:\\x\\", L"y", 260, 6, L"D:\\x\\y"},
        {L"D:\\x", L"\\y", 260, 6, L"D:\\x\\y"},
        {L"D:\\", L"Setup.txt", 260, 12, L"D:\\Setup.txt"},
        {L"abc", L"de", 7, 6, L"abc\\de"},  // 3 + 2 = capacity - 2: fits with backslash and terminator
        {L"abc", L"de", 6, -1, L"abc"},
        {L"abc\\", L"\\de", 7, -1, L"abc\\"},  // the lengths count as given
        {L"", L"y", 260, 1, L"y"},
        {L"D:\\x", L"", 260, 5, L"D:\\x\\"},
    };
    for (const auto& c : cases) {
        wchar_t folder[270];
        wcscpy(folder, c.folder);
        folder[c.capacity] = L'#';
        EXPECT_EQ(AppendPath(folder, c.capacity, c.name), c.length) << c.folder << L" + " << c.name;
        EXPECT_STREQ(folder, c.want);
        if (c.capacity < 270) {
            EXPECT_EQ(folder[c.capacity], L'#');  // nothing written past the capacity
        }
    }
    wchar_t folder[8] = L"a";
    EXPECT_EQ(AppendPath(folder, 1, L"b"), -1);
    EXPECT_EQ(AppendPath(nullptr, 8, L"b"), -1);
    EXPECT_EQ(AppendPath(folder, 8, nullptr), -1);
}

TEST(PathRootLength, DriveOrShare) {
    struct Case {
        const wchar_t* path;
        size_t length;
    } cases[] = {
        {L"D:\\a\\b", 2},        {L"d:", 2},         {L"\\\\server\\share\\a\\b", 14},
        {L"\\\\server\\share", 14}, {L"\\\\server", 8}, {L"a\\b", 0},
        {L"\\a", 0},             {L"", 0},           {nullptr, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(PathRootLength(c.path), c.length) << (c.path ? c.path : L"(null)");
}

TEST(CreateDirectoryChain, CreatesEveryLevel) {
    TestFolder folder(L"unsupport_chain");
    DWORD error = 99;
    const std::wstring deep = folder.Path(L"a\\\\b\\c");
    EXPECT_EQ(CreateDirectoryChain(deep.c_str(), &error), 1);
    EXPECT_EQ(error, 0u);
    EXPECT_TRUE(::GetFileAttributesW(folder.Path(L"a\\b\\c").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(CreateDirectoryChain((deep + L"\\").c_str(), &error), 1);  // all there already
    EXPECT_EQ(CreateDirectoryChain(L"", &error), 1);
    EXPECT_EQ(CreateDirectoryChain(L"C:", nullptr), 1);
}

TEST(CreateDirectoryChain, FileInTheWay) {
    TestFolder folder(L"unsupport_chainfile");
    folder.WriteFile(L"f", "x");
    DWORD error = 0;
    EXPECT_EQ(CreateDirectoryChain(folder.Path(L"f\\b\\c").c_str(), &error), 0);
    EXPECT_NE(error, 0u);
    EXPECT_EQ(::GetFileAttributesW(folder.Path(L"f\\b").c_str()), INVALID_FILE_ATTRIBUTES);
    // A file where the last folder should be is no folder either.
    error = 0;
    EXPECT_EQ(CreateDirectoryChain(folder.Path(L"f").c_str(), &error), 0);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(CreateDirectoryChain(folder.Path(L"g\\f\\x").c_str(), nullptr), 1);
}

TEST(FileExists, OnlyAnExistingFile) {
    TestFolder folder(L"unsupport_exists");
    folder.WriteFile(L"a.txt", "x");
    ::CreateDirectoryW(folder.Path(L"sub").c_str(), nullptr);
    EXPECT_EQ(FileExists(folder.Path(L"a.txt").c_str()), 1);
    EXPECT_EQ(FileExists(folder.Path(L"b.txt").c_str()), 0);
    EXPECT_EQ(FileExists(folder.Path(L"*.txt").c_str()), 0);
    EXPECT_EQ(FileExists(folder.Path(L"?.txt").c_str()), 0);
    EXPECT_EQ(FileExists(folder.Path(L"sub").c_str()), 0);
    EXPECT_EQ(FileExists(L""), 0);
    EXPECT_EQ(FileExists(nullptr), 0);
}

// Sets or clears an environment variable for one test and restores it afterwards.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
        wchar_t old[1024];
        const DWORD length = ::GetEnvironmentVariableW(name, old, 1024);
        had_ = length > 0 && length < 1024;
        if (had_) old_ = old;
        ::SetEnvironmentVariableW(name, value);
    }
    ~ScopedVariable() { ::SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const wchar_t* name_;
    bool had_ = false;
    std::wstring old_;
};

TEST(GetTempFolder, TmpThenTempThenWindows) {
    wchar_t windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring longValue(300, L'x');
    struct Case {
        const wchar_t* tmp;
        const wchar_t* temp;
        size_t maxLength;
        int result;
        std::wstring want;
    } cases[] = {
        {L"C:\\tmpdir", L"C:\\tempdir", 260, 1, L"C:\\tmpdir"},
        {nullptr, L"C:\\tempdir", 260, 1, L"C:\\tempdir"},
        {L"C:\\a-rather-long-tmp-folder", L"C:\\t", 20, 1, windows},  // TEMP is not tried after TMP
        {longValue.c_str(), L"C:\\t", 260, 1, windows},
        {nullptr, nullptr, 260, 1, windows},
        {L"C:\\tmpdir", nullptr, 10, 1, L"C:\\tmpdir"},
        {L"C:\\tmpdir", nullptr, 9, 0, L""},  // neither fits
    };
    for (const auto& c : cases) {
        if (c.want == windows && wcslen(windows) >= c.maxLength) continue;
        ScopedVariable tmp(L"TMP", c.tmp);
        ScopedVariable temp(L"TEMP", c.temp);
        wchar_t folder[MAX_PATH] = {};
        EXPECT_EQ(GetTempFolder(c.maxLength, folder), c.result) << (c.tmp ? c.tmp : L"-");
        EXPECT_EQ(std::wstring(folder), c.want) << (c.tmp ? c.tmp : L"-");
    }
}

TEST(SystemFolders, WindowsFolderRootAndModule) {
    wchar_t windows[MAX_PATH] = {};
    ASSERT_GT(::GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    wchar_t folder[MAX_PATH] = {};
    EXPECT_EQ(GetSystemWindowsFolder(folder, MAX_PATH), wcslen(windows));
    EXPECT_STREQ(folder, windows);
    EXPECT_EQ(GetSystemWindowsFolder(folder, 3), 0u);  // does not fit: nothing is written
    EXPECT_EQ(GetSystemWindowsFolder(nullptr, MAX_PATH), 0u);
    EXPECT_EQ(GetSystemWindowsFolder(folder, 0), 0u);

    wchar_t root[MAX_PATH] = {};
    ASSERT_EQ(GetWindowsDriveRoot(root, MAX_PATH), 1);
    EXPECT_EQ(std::wstring(root), std::wstring(windows, 3));

    wchar_t module[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, module, MAX_PATH);
    *wcsrchr(module, L'\\') = 0;
    wchar_t moduleFolder[MAX_PATH] = {};
    ASSERT_EQ(GetModuleFolder(moduleFolder, MAX_PATH), 1);
    EXPECT_STREQ(moduleFolder, module);
    EXPECT_EQ(GetModuleFolder(moduleFolder, 3), 0);
}

}  // namespace
