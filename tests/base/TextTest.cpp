#include "base/Text.h"

#include <gtest/gtest.h>

TEST(Text, FieldStopsAtZeroOrFieldEnd) {
    const char terminated[8] = {'a', 'b', 0, 'c', 'd', 'e', 'f', 'g'};
    const char full[4] = {'w', 'x', 'y', 'z'};
    struct { const char* p; size_t n; std::string_view want; } cases[] = {
        {terminated, 8, "ab"}, {full, 4, "wxyz"}, {full, 2, "wx"}, {full, 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(base::FieldText(c.p, c.n), c.want);
    const wchar_t wide[3] = {L'p', L'q', L'r'};
    EXPECT_EQ(base::FieldText(wide), L"pqr");
}

TEST(Text, ConversionsRoundTrip) {
    EXPECT_EQ(base::AnsiToWide("USB Disk 2.0"), L"USB Disk 2.0");
    EXPECT_EQ(base::WideToAnsi(L"Printer"), "Printer");
    const std::wstring japanese = L"\u30c7\u30d0\u30a4\u30b9";
    EXPECT_EQ(base::Utf8ToWide(base::WideToUtf8(japanese)), japanese);
    EXPECT_EQ(base::AnsiToWide(""), L"");
}

TEST(Text, CopyTextCutsAndTerminates) {
    wchar_t buf[4];
    EXPECT_FALSE(base::CopyText(buf, L"abcdef"));
    EXPECT_STREQ(buf, L"abc");
    EXPECT_TRUE(base::CopyText(buf, L"ab"));
    EXPECT_STREQ(buf, L"ab");
    char narrow[3];
    EXPECT_FALSE(base::CopyText(narrow, "xyz"));
    EXPECT_STREQ(narrow, "xy");
}
