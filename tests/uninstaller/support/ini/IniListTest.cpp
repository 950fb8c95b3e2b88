#include "uninstaller/support/ini/IniList.h"

#include "TempIniFile.h"
#include "base/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(SplitFields, RunsOfSeparatorsCountAsOne) {
    struct Case {
        const wchar_t* text;
        wchar_t separator;
        std::vector<std::wstring> want;
    } cases[] = {
        {L"a;b;c", L';', {L"a", L"b", L"c"}},
        {L";;a;;b;", L';', {L"a", L"b"}},
        {L"x;Class;12;RunName;extra", L';', {L"x", L"Class", L"12", L"RunName", L"extra"}},
        {L"abc", L';', {L"abc"}},
        {L"", L';', {}},
        {L";;;", L';', {}},
        {L"Tcpip,,Afd,", L',', {L"Tcpip", L"Afd"}},
        {L"a;b", L',', {L"a;b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::wstring> got;
        for (std::wstring_view field : SplitFields(c.text, c.separator)) got.emplace_back(field);
        EXPECT_EQ(got, c.want);
    }
}

TEST(VersionNumber, WeighsTheFirstThreeParts) {
    struct Case {
        const wchar_t* text;
        unsigned long long want;
    } cases[] = {
        {L"1.2.3.4", 123},     // a fourth part is ignored
        {L"1.2.3", 123},
        {L"1.10.0", 200},      // parts are not limited to one digit: 1.10 counts like 2.0
        {L"2.0.0", 200},
        {L"1.2.10", 130},
        {L"1.4", 140},
        {L"2", 200},
        {L"0.0.0.0", 0},
        {L"", 0},
        {L"1, 2, 3, 4", 100},  // a resource written with commas has one part
        {L"1.2b.3", 123},      // a part ends at its first non-digit
        {L"x.2.3", 23},
        {L"\xFF11.2.3", 23},   // a fullwidth digit is no digit of a version
    };
    for (const auto& c : cases) EXPECT_EQ(VersionNumber(c.text), c.want) << c.text;
    EXPECT_EQ(VersionNumber(nullptr), 0u);
}

// A [LIST] section with a gap after FILE_002, an empty value that ends DRIVER_ at 01, and
// a value longer than the readers' buffers.
TempIniFile ListFile() {
    return TempIniFile::Utf16(L"[LIST]\r\n"
                              L"FILE_000=first\r\n"
                              L"FILE_001=second;with;fields\r\n"
                              L"FILE_002=third\r\n"
                              L"FILE_004=after the gap\r\n"
                              L"FILE_00=two digits\r\n"
                              L"DRIVER_00=only\r\n"
                              L"DRIVER_01=\r\n"
                              L"DRIVER_02=never read\r\n"
                              L"LONG_00=0123456789\r\n");
}

using Visit = std::pair<int, std::wstring>;

std::vector<Visit> Walk(const wchar_t* ini, const wchar_t* keyFormat, bool highestFirst, int stopAfter = -1) {
    std::vector<Visit> seen;
    ForEachIniListValue(
        ini, L"LIST", keyFormat, 260,
        [&](int index, const wchar_t* value, DWORD length) {
            EXPECT_EQ(std::wstring(value).size(), length);
            seen.emplace_back(index, value);
            return static_cast<int>(seen.size()) != stopAfter;
        },
        highestFirst);
    return seen;
}

TEST(IniList, ReadsFromZeroUpToTheFirstEmptyValue) {
    const TempIniFile ini = ListFile();
    const std::vector<Visit> files = {{0, L"first"}, {1, L"second;with;fields"}, {2, L"third"}};
    EXPECT_EQ(Walk(ini.path(), L"FILE_%03d", false), files);
    EXPECT_EQ(CountIniListValues(ini.path(), L"LIST", L"FILE_%03d", 260), 3);
    // The key width is part of the name: FILE_00 is not FILE_000.
    EXPECT_EQ(Walk(ini.path(), L"FILE_%02d", false), (std::vector<Visit>{{0, L"two digits"}}));
    // An empty value is a missing one: it ends the list.
    EXPECT_EQ(Walk(ini.path(), L"DRIVER_%02d", false), (std::vector<Visit>{{0, L"only"}}));
    EXPECT_EQ(CountIniListValues(ini.path(), L"LIST", L"NONE_%02d", 260), 0);
    EXPECT_TRUE(Walk(ini.path(), L"NONE_%02d", false).empty());
}

TEST(IniList, WalksDownFromTheHighestIndex) {
    const TempIniFile ini = ListFile();
    const std::vector<Visit> reversed = {{2, L"third"}, {1, L"second;with;fields"}, {0, L"first"}};
    EXPECT_EQ(Walk(ini.path(), L"FILE_%03d", true), reversed);
    EXPECT_EQ(Walk(ini.path(), L"FILE_%03d", true, 2), (std::vector<Visit>(reversed.begin(), reversed.begin() + 2)));
    EXPECT_EQ(Walk(ini.path(), L"FILE_%03d", false, 1), (std::vector<Visit>{{0, L"first"}}));
}

TEST(IniList, ValuesAreCutToTheBufferAndTheCutIsVisible) {
    const TempIniFile ini = ListFile();
    wchar_t value[6];
    const DWORD length = ReadIniListValue(ini.path(), L"LIST", L"LONG_%02d", 0, value, 6);
    EXPECT_STREQ(value, L"01234");
    EXPECT_TRUE(IniValueFilledBuffer(length, 6));
    wchar_t roomy[32];
    const DWORD whole = ReadIniListValue(ini.path(), L"LIST", L"LONG_%02d", 0, roomy, 32);
    EXPECT_STREQ(roomy, L"0123456789");
    EXPECT_FALSE(IniValueFilledBuffer(whole, 32));

    wchar_t stale[8] = L"stale";
    EXPECT_EQ(ReadIniListValue(ini.path(), L"LIST", L"FILE_%03d", 3, stale, 8), 0u);
    EXPECT_STREQ(stale, L"");
    EXPECT_EQ(ReadIniListValue(nullptr, L"LIST", L"FILE_%03d", 0, stale, 8), 0u);
    EXPECT_EQ(ReadIniListValue(ini.path(), L"LIST", L"FILE_%03d", 0, nullptr, 8), 0u);
    EXPECT_EQ(ForEachIniListValue(ini.path(), L"LIST", L"FILE_%03d", 0, [](int, const wchar_t*, DWORD) { return true; }),
              0);
}

TEST(IniList, MissingFileHasNoValues) {
    EXPECT_EQ(CountIniListValues(L"C:\\no\\such\\folder\\list.ini", L"LIST", L"FILE_%03d", 260), 0);
}

}  // namespace

namespace {

// A section read whole gives every value exactly as the profile function reads it alone:
// the lists are walked through the one and single values through the other.
TEST(IniSection, ReadsEveryValueAsTheProfileFunctionDoes) {
    for (bool utf16 : {true, false}) {
        SCOPED_TRACE(utf16 ? "UTF-16" : "ANSI");
        const std::wstring text =
            L"[OTHER]\r\nKEY=other\r\n"
            L"[LIST]\r\n"
            L"plain=C:\\Product\\a.dll\r\n"
            L"  Spaced  =   value with  inner blanks   \r\n"
            L"Tabbed\t=\tvalue\t\r\n"
            L"Quoted=\"C:\\Program Files\\x.dll\"\r\n"
            L"Single='quoted'\r\n"
            L"HalfQuoted=\"open\r\n"
            L"Mixed=\"a'\r\n"
            L"QuotedInside=a \"b\" c\r\n"
            L"Empty=\r\n"
            L"EmptyQuotes=\"\"\r\n"
            L"Blank=    \r\n"
            L"Equals=a=b=c\r\n"
            L"Twice=first\r\n"
            L"TWICE=second\r\n"
            L"Long=" + std::wstring(300, L'x') + L"\r\n"
            L";Comment=not a value\r\n"  // a comment line, not the key "Comment"
            L"NoEquals\r\n"
            L"[LIST]\r\nLater=in a second section of the same name\r\n";
        std::string ansi;
        for (wchar_t c : text) ansi += static_cast<char>(c);
        const TempIniFile file = utf16 ? TempIniFile::Utf16(text) : TempIniFile::Ansi(ansi);
        const IniSection section(file.path(), L"LIST");
        for (const wchar_t* key : {L"plain", L"PLAIN", L"Spaced", L"Tabbed", L"Quoted", L"Single", L"HalfQuoted",
                                   L"Mixed", L"QuotedInside", L"Empty", L"EmptyQuotes", L"Blank", L"Equals", L"Twice",
                                   L"Long", L"Comment", L"NoEquals", L"Later", L"KEY", L"Missing"}) {
            for (DWORD chars : {260u, 8u, 1u}) {
                SCOPED_TRACE(testing::Message() << base::WideToUtf8(key) << " in " << chars);
                wchar_t alone[300] = {};
                wchar_t whole[300] = {};
                const DWORD aloneLength = ::GetPrivateProfileStringW(L"LIST", key, L"", alone, chars, file.path());
                EXPECT_EQ(aloneLength, section.Read(key, whole, chars));
                EXPECT_STREQ(alone, whole);
            }
        }
    }
}

}  // namespace
