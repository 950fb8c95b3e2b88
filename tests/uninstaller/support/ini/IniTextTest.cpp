#include "uninstaller/support/ini/IniText.h"

#include "TempIniFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct IniTextCase {
    const char* value;         // the line's value as written in the INI file
    const wchar_t* argument;   // nullptr: read without an argument
    const wchar_t* want;
    int lines;
};

TEST(GetIniText, ResolvesEscapesAndFillsOneArgument) {
    const IniTextCase cases[] = {
        {"A\\nB", nullptr, L"A\r\nB", 2},
        {"one line", nullptr, L"one line", 1},
        {"x\\ty", nullptr, L"x\ty", 1},
        {"a\\nb\\nc\\td", nullptr, L"a\r\nb\r\nc\td", 3},
        {"C:\\new\\x", nullptr, L"C:\r\new\\x", 2},
        {"trailing\\", nullptr, L"trailing\\", 1},
        {"%s", L"D:\\Program Files\\Tool", L"D:\\Program Files\\Tool", 1},
        {"Deleting %s\\n...", L"a.txt", L"Deleting a.txt\r\n...", 2},
        // An INI value is never a format: only its first "%s" is filled.
        {"%d files in %s", L"X", L"%d files in X", 1},
        {"%s and %s", L"X", L"X and %s", 1},
        {"%n%x%ls %s", L"X", L"%n%x%ls X", 1},
        {"100%", L"X", L"100%", 1},
        {"50%% of %s", L"X", L"50% of X", 1},
        {"50%% of %s", nullptr, L"50%% of %s", 1},
    };
    std::string ini = "[LABEL]\r\n";
    for (size_t i = 0; i < std::size(cases); ++i) ini += "K" + std::to_string(i) + "=" + cases[i].value + "\r\n";
    TempIniFile file = TempIniFile::Ansi(ini);

    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].value);
        wchar_t out[260];
        std::wstring key = L"K" + std::to_wstring(i);
        EXPECT_EQ(GetIniText(file.path(), L"LABEL", key.c_str(), cases[i].argument, out, sizeof(out)),
                  cases[i].lines);
        EXPECT_STREQ(out, cases[i].want);
    }
}

TEST(GetIniText, MissingOrEmptyGivesZeroAndClearsTheBuffer) {
    TempIniFile file = TempIniFile::Ansi("[LABEL]\r\nEMPTY=\r\nTEXT=abc\r\n");
    const wchar_t* keys[] = {L"MISSING", L"EMPTY", L""};
    for (const wchar_t* key : keys) {
        SCOPED_TRACE(key);
        wchar_t out[16];
        std::memset(out, 0xCC, sizeof(out));
        EXPECT_EQ(GetIniText(file.path(), L"LABEL", key, nullptr, out, sizeof(out)), 0);
        for (wchar_t c : out) EXPECT_EQ(c, 0);
    }
    wchar_t out[16];
    EXPECT_EQ(GetIniText(file.path(), L"OTHER", L"TEXT", nullptr, out, sizeof(out)), 0);
    EXPECT_EQ(GetIniText(L"C:\\no such folder\\none.ini", L"LABEL", L"TEXT", nullptr, out, sizeof(out)), 0);
    EXPECT_EQ(GetIniText(file.path(), L"LABEL", nullptr, nullptr, out, sizeof(out)), 0);
}

TEST(GetIniText, CutsToTheBufferAndTerminates) {
    TempIniFile file = TempIniFile::Ansi("[LABEL]\r\nTEXT=abcdefghij\r\nARG=<%s>\r\n");
    wchar_t out[8];
    std::memset(out, 0xCC, sizeof(out));
    // 10 bytes hold four characters and the terminator; nothing behind them is touched.
    EXPECT_EQ(GetIniText(file.path(), L"LABEL", L"TEXT", nullptr, out, 10), 1);
    EXPECT_STREQ(out, L"abcd");
    EXPECT_EQ(out[5], 0xCCCC);
    EXPECT_EQ(GetIniText(file.path(), L"LABEL", L"ARG", L"0123456789", out, sizeof(out)), 1);
    EXPECT_STREQ(out, L"<012345");
}

TEST(GetIniText, ValueLongerThanTheReadBufferIsCut) {
    std::string ini = "[LABEL]\r\nLONG=" + std::string(1500, 'v') + "\r\n";
    TempIniFile file = TempIniFile::Ansi(ini);
    wchar_t out[2048];
    EXPECT_EQ(GetIniText(file.path(), L"LABEL", L"LONG", nullptr, out, sizeof(out)), 1);
    EXPECT_EQ(std::wstring(out), std::wstring(1023, L'v'));
}

TEST(GetIniText, ReadsUtf16FileWithByteOrderMark) {
    TempIniFile file = TempIniFile::Utf16(
        L"[MESSAGE]\r\n"
        L"TITLE=\u30a2\u30f3\u30a4\u30f3\u30b9\u30c8\u30fc\u30eb\r\n"
        L"CHECK_00=\u524a\u9664\u3057\u307e\u3059\u304b\uff1f\\n%s\r\n");
    wchar_t out[260];
    EXPECT_EQ(GetIniText(file.path(), L"MESSAGE", L"TITLE", nullptr, out, sizeof(out)), 1);
    EXPECT_STREQ(out, L"\u30a2\u30f3\u30a4\u30f3\u30b9\u30c8\u30fc\u30eb");
    EXPECT_EQ(GetIniText(file.path(), L"MESSAGE", L"CHECK_00", L"\u88fd\u54c1", out, sizeof(out)), 2);
    EXPECT_STREQ(out, L"\u524a\u9664\u3057\u307e\u3059\u304b\uff1f\r\n\u88fd\u54c1");
}

TEST(FormatIniText, StaysInsideSmallBuffers) {
    wchar_t out[4];
    EXPECT_EQ(FormatIniText(out, 4, L"%s!", L"argument"), 3u);
    EXPECT_STREQ(out, L"arg");
    EXPECT_EQ(FormatIniText(out, 1, L"abc", nullptr), 0u);
    EXPECT_STREQ(out, L"");
}

TEST(UnescapeIniText, StopsAtTheGivenLength) {
    wchar_t text[] = {L'a', L'\\', L't', L'b', L'\\', L'n'};
    // The pair at the end lies outside the four characters given.
    EXPECT_EQ(UnescapeIniText(text, 4), 1);
    EXPECT_EQ(std::wstring(text, 3), L"a\tb");
    EXPECT_EQ(text[3], 0);
    EXPECT_EQ(text[4], L'\\');
}

struct PickCase {
    const wchar_t* text;
    int highest;
    int index;
    const wchar_t* want;  // nullptr: no field
};

TEST(PickToken, CountsFieldsByPosition) {
    const PickCase cases[] = {
        {L"a;b;c", 2, 0, L"a"},
        {L"a;b;c", 2, 1, L"b"},
        {L"a;b;c", 2, 2, L"c"},
        {L"a;b;c", 2, 3, nullptr},
        {L"a;;c", 2, 1, nullptr},
        {L"a;;c", 2, 2, L"c"},
        {L";b", 1, 0, L""},
        {L";b", 1, 1, L"b"},
        {L"abc", 1, 0, L"abc"},
        {L"abc", 1, 1, nullptr},
        {L"a;b;", 2, 2, nullptr},
        {L"a;b", 2, 2, nullptr},
        {L"a;b;c", 2, -1, nullptr},
        {L"a;b;c", 0, 0, nullptr},
        {L"", 2, 0, nullptr},
        // Sub-folder and target system of a driver entry: field 1 is the second field.
        {L"x64;NTamd64", 1, 0, L"x64"},
        {L"x64;NTamd64", 1, 1, L"NTamd64"},
        {L"DRIVER;SERVICE;FILE", 2, 2, L"FILE"},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.highest << " " << c.index);
        std::wstring copy = c.text;
        const wchar_t* got = PickToken(copy.data(), L";", c.highest, c.index);
        if (c.want) {
            ASSERT_NE(got, nullptr);
            EXPECT_STREQ(got, c.want);
        } else {
            EXPECT_EQ(got, nullptr);
        }
    }
    EXPECT_EQ(PickToken(nullptr, L";", 2, 0), nullptr);
}

}  // namespace
