#include "base/Format.h"

#include <gtest/gtest.h>

#include <string>

using base::Format;
using base::FormatTo;

TEST(Format, ConversionsAsPrintfWritesThem) {
    struct Case { std::wstring got, want; } cases[] = {
        {Format(L"Server#%d %08lXh\n", 3, 0x0A0B0C0Du), L"Server#3 0A0B0C0Dh\n"},
        {Format(L"%02X:%02X", 0x5, 0xAB), L"05:AB"},
        {Format(L"%02d/%02d/%02d", 7, 12, 26), L"07/12/26"},
        {Format(L"[%5d|%-5d|%05d]", 42, 42, -42), L"[   42|42   |-0042]"},
        {Format(L"%u %x %X %o", 4294967295u, 255, 255, 8), L"4294967295 ff FF 10"},
        {Format(L"%u", -1), L"4294967295"},
        {Format(L"%lld", -9000000000LL), L"-9000000000"},
        {Format(L"%.3s|%5s|%-4s|", L"abcdef", L"ab", L"x"), L"abc|   ab|x   |"},
        {Format(L"%c%c", L'O', 'K'), L"OK"},
        {Format(L"100%%"), L"100%"},
        {Format(L"0x%08x", 0x2Au), L"0x0000002a"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, PercentSTakesWideAndNarrowText) {
    EXPECT_EQ(Format(L"Do you want to connect\r%s?", L"Disk"), L"Do you want to connect\rDisk?");
    EXPECT_EQ(Format(L"<%s>", "narrow"), L"<narrow>");
    EXPECT_EQ(Format("<%s>", L"wide"), "<wide>");
    EXPECT_EQ(Format(L"<%ls><%hs><%S>", L"a", "b", L"c"), L"<a><b><c>");
}

TEST(Format, MissingOrMismatchedArgumentsAreWrittenAsTheyStand) {
    EXPECT_EQ(Format(L"%s and %s", L"one"), L"one and %s");
    EXPECT_EQ(Format(L"%d", L"text"), L"%d");
    EXPECT_EQ(Format(L"%s", 5), L"%s");
    EXPECT_EQ(Format(L"%n %q %"), L"%n %q %");
    EXPECT_EQ(Format(L"%08"), L"%08");
}

TEST(Format, BoundedOutputIsAlwaysTerminated) {
    wchar_t buf[6];
    EXPECT_EQ(FormatTo(buf, L"%s", L"abcdefgh"), 5u);
    EXPECT_STREQ(buf, L"abcde");
    char small[4];
    EXPECT_EQ(FormatTo(small, "%d", 123456), 3u);
    EXPECT_STREQ(small, "123");
    wchar_t one[1] = {L'x'};
    EXPECT_EQ(FormatTo(one, L"abc"), 0u);
    EXPECT_EQ(one[0], L'\0');
    EXPECT_EQ(FormatTo(static_cast<wchar_t*>(nullptr), 0, L"abc"), 0u);
}
