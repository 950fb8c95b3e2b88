// [FONT] values: "face,size,CHARSET[,WEIGHT[,UNDERLINE]]", names compared with case.
#include "AppTestSupport.h"
#include "TestFolder.h"
#include "base/Text.h"
#include "uninstaller/app/wizard/IniFont.h"
#include "uninstaller/support/system/OsKind.h"

#include <gtest/gtest.h>

namespace {

struct FontCase {
    const wchar_t* value;
    bool parses;
    const wchar_t* face;
    int size;
    int charset;
    int weight;
    bool underline;
};

const FontCase kFontCases[] = {
    {L"Arial,12,ANSI,BOLD", true, L"Arial", 12, ANSI_CHARSET, FW_BOLD, false},
    {L"Arial,12,ANSI", true, L"Arial", 12, ANSI_CHARSET, 0, false},
    {L"Arial,12,ANSI,BOLD,UNDERLINE", true, L"Arial", 12, ANSI_CHARSET, FW_BOLD, true},
    {L"Arial,,12,,ANSI,,BOLD", true, L"Arial", 12, ANSI_CHARSET, FW_BOLD, false},
    {L"MS UI Gothic, 9, SHIFTJIS, HEAVY", true, L"MS UI Gothic", 9, SHIFTJIS_CHARSET, FW_HEAVY, false},
    {L"Tahoma,8,ARABIC,SEMIBOLD", true, L"Tahoma", 8, ARABIC_CHARSET, FW_SEMIBOLD, false},
    // Names are compared with case; an unknown CHARSET is the default one, an unknown
    // weight none, and the fifth field alone underlines.
    {L"Arial,12,shiftjis", true, L"Arial", 12, DEFAULT_CHARSET, 0, false},
    {L"Arial,12,ANSI,bold,underline", true, L"Arial", 12, ANSI_CHARSET, 0, false},
    {L"Arial,12,ANSI,UNDERLINE", true, L"Arial", 12, ANSI_CHARSET, 0, false},
    {L"Arial,12", false, nullptr, 0, 0, 0, false},
    {L",12,ANSI", false, nullptr, 0, 0, 0, false},
    {L"Arial,twelve,ANSI", false, nullptr, 0, 0, 0, false},
    {L"Arial,-3,ANSI", false, nullptr, 0, 0, 0, false},
    {L"A face name far longer than any font has,12,ANSI", false, nullptr, 0, 0, 0, false},
    {L"", false, nullptr, 0, 0, 0, false},
};

class IniFontValues : public testing::TestWithParam<FontCase> {};

TEST_P(IniFontValues, Parse) {
    const FontCase& c = GetParam();
    IniFontFields fields;
    ASSERT_EQ(c.parses, ParseIniFontValue(c.value, &fields)) << base::WideToUtf8(c.value);
    if (!c.parses) return;
    EXPECT_STREQ(c.face, fields.face);
    EXPECT_EQ(c.size, fields.size);
    EXPECT_EQ(c.charset, fields.charset);
    EXPECT_EQ(c.weight, fields.weight);
    EXPECT_EQ(c.underline, fields.underline != FALSE);
}

INSTANTIATE_TEST_SUITE_P(Values, IniFontValues, testing::ValuesIn(kFontCases));

class IniFontFile : public testing::Test {
protected:
    IniFontFile() : folder_(L"unapp_fonts"), ini_(folder_.Path(L"Uninst.ini")) {
        WriteIniFile(ini_, L"[FONT]\r\nSTANDARD=Arial,12,ANSI,BOLD,UNDERLINE\r\nTITLE=Arial,12\r\n"
                           L"INFORMATION=Tahoma,10,ANSI\r\nINFORMATION_VISTA=Segoe UI,11,ANSI\r\n"
                           L"STANDARD_VISTA=\r\n");
    }
    TestFolder folder_;
    std::wstring ini_;
};

TEST_F(IniFontFile, CreatesTheFontTheValueDescribes) {
    HFONT font = CreateIniFont(nullptr, L"STANDARD", ini_.c_str());
    ASSERT_NE(nullptr, font);
    LOGFONTW logFont = {};
    ASSERT_NE(0, ::GetObjectW(font, sizeof(logFont), &logFont));
    EXPECT_EQ(-12, logFont.lfHeight);
    EXPECT_EQ(FW_BOLD, logFont.lfWeight);
    EXPECT_TRUE(logFont.lfUnderline);
    EXPECT_FALSE(logFont.lfItalic);
    EXPECT_EQ(ANSI_CHARSET, logFont.lfCharSet);
    EXPECT_STREQ(L"Arial", logFont.lfFaceName);
    ::DeleteObject(font);
    // Missing keys and incomplete values leave the dialog's own font.
    EXPECT_EQ(nullptr, CreateIniFont(nullptr, L"TITLE", ini_.c_str()));
    EXPECT_EQ(nullptr, CreateIniFont(nullptr, L"MISSING", ini_.c_str()));
}

TEST_F(IniFontFile, VistaFormsAreUsedFromVistaOnWhenSet) {
    const wchar_t* path = ini_.c_str();
    EXPECT_STREQ(L"INFORMATION_VISTA", PickFontKey(L"INFORMATION", L"INFORMATION_VISTA", path, true, OS_VISTA));
    EXPECT_STREQ(L"INFORMATION_VISTA", PickFontKey(L"INFORMATION", L"INFORMATION_VISTA", path, true, OS_WIN8));
    EXPECT_STREQ(L"INFORMATION", PickFontKey(L"INFORMATION", L"INFORMATION_VISTA", path, true, OS_WIN2003));
    EXPECT_STREQ(L"INFORMATION", PickFontKey(L"INFORMATION", L"INFORMATION_VISTA", path, false, OS_WIN7));
    // An empty "_VISTA" form falls back to the plain key.
    EXPECT_STREQ(L"STANDARD", PickFontKey(L"STANDARD", L"STANDARD_VISTA", path, true, OS_WIN7));
}

}  // namespace
