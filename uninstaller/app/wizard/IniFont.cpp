#include "uninstaller/app/wizard/IniFont.h"

#include "base/Text.h"
#include "uninstaller/support/ini/IniList.h"
#include "uninstaller/support/system/OsKind.h"
#include "uninstaller/support/system/ParseNumber.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

// [FONT] values are read into this many characters.
constexpr DWORD FONT_VALUE_CHARS = 128;

struct NamedValue {
    const wchar_t* name;
    int value;
};

constexpr NamedValue CHARSETS[] = {
    {L"DEFAULT", DEFAULT_CHARSET},   {L"ANSI", ANSI_CHARSET},
    {L"SYMBOL", SYMBOL_CHARSET},     {L"SHIFTJIS", SHIFTJIS_CHARSET},
    {L"HANGEUL", HANGEUL_CHARSET},   {L"GB2312", GB2312_CHARSET},
    {L"CHINESEBIG5", CHINESEBIG5_CHARSET}, {L"OEM", OEM_CHARSET},
    {L"JOHAB", JOHAB_CHARSET},       {L"HEBREW", HEBREW_CHARSET},
    {L"ARABIC", ARABIC_CHARSET},     {L"GREEK", GREEK_CHARSET},
    {L"TURKISH", TURKISH_CHARSET},   {L"VIETNAMESE", VIETNAMESE_CHARSET},
    {L"THAI", THAI_CHARSET},         {L"EASTEUROPE", EASTEUROPE_CHARSET},
    {L"RUSSIAN", RUSSIAN_CHARSET},   {L"MAC", MAC_CHARSET},
    {L"BALTIC", BALTIC_CHARSET},
};

constexpr NamedValue WEIGHTS[] = {
    {L"DONTCARE", FW_DONTCARE},   {L"THIN", FW_THIN},         {L"EXTRALIGHT", FW_EXTRALIGHT},
    {L"ULTRALIGHT", FW_ULTRALIGHT}, {L"LIGHT", FW_LIGHT},     {L"NORMAL", FW_NORMAL},
    {L"REGULAR", FW_REGULAR},     {L"MEDIUM", FW_MEDIUM},     {L"SEMIBOLD", FW_SEMIBOLD},
    {L"DEMIBOLD", FW_DEMIBOLD},   {L"BOLD", FW_BOLD},         {L"EXTRABOLD", FW_EXTRABOLD},
    {L"ULTRABOLD", FW_ULTRABOLD}, {L"HEAVY", FW_HEAVY},       {L"BLACK", FW_BLACK},
};

template <size_t N>
bool FindNamed(const NamedValue (&table)[N], std::wstring_view name, int* value) {
    for (const NamedValue& entry : table) {
        if (name == entry.name) {
            *value = entry.value;
            return true;
        }
    }
    return false;
}

std::wstring_view TrimBlanks(std::wstring_view text) {
    size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring_view::npos) return {};
    size_t last = text.find_last_not_of(L" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

bool ParseIniFontValue(const wchar_t* value, IniFontFields* font) {
    if (value == nullptr || font == nullptr) return false;
    *font = {};
    std::vector<std::wstring_view> fields = SplitFields(value, L',');
    for (std::wstring_view& field : fields) field = TrimBlanks(field);
    if (fields.size() < 3 || fields[0].empty() || fields[1].empty() || fields[2].empty()) return false;
    // A longer face names no installed font; cutting it could name another one.
    if (!base::CopyText(font->face, fields[0])) return false;
    std::wstring size(fields[1]);
    font->size = ParseNumber(size.c_str(), 10);
    if (font->size < 0) return false;
    int charset = DEFAULT_CHARSET;
    FindNamed(CHARSETS, fields[2], &charset);
    font->charset = static_cast<BYTE>(charset);
    if (fields.size() > 3) FindNamed(WEIGHTS, fields[3], &font->weight);
    font->underline = fields.size() > 4 && fields[4] == L"UNDERLINE";
    return true;
}

const wchar_t* PickFontKey(const wchar_t* key, const wchar_t* vistaKey, const wchar_t* uiIniPath, bool allow,
                           uint16_t osKind) {
    if (!allow || vistaKey == nullptr || osKind <= OS_WIN2003) return key;
    wchar_t value[FONT_VALUE_CHARS];
    return ::GetPrivateProfileStringW(L"FONT", vistaKey, L"", value, FONT_VALUE_CHARS, uiIniPath) > 0 ? vistaKey : key;
}

HFONT CreateIniFont(HWND, const wchar_t* key, const wchar_t* uiIniPath) {
    if (key == nullptr) return nullptr;
    wchar_t value[FONT_VALUE_CHARS];
    if (::GetPrivateProfileStringW(L"FONT", key, L"", value, FONT_VALUE_CHARS, uiIniPath) == 0) return nullptr;
    IniFontFields font;
    if (!ParseIniFontValue(value, &font)) return nullptr;
    return ::CreateFontW(-font.size, 0, 0, 0, font.weight, FALSE, font.underline, FALSE, font.charset, 0, 0, 0, 0,
                         font.face);
}

HFONT CreateWizardFont(const wchar_t* key, const wchar_t* vistaKey, const wchar_t* uiIniPath, uint16_t osKind) {
    return CreateIniFont(nullptr, PickFontKey(key, vistaKey, uiIniPath, true, osKind), uiIniPath);
}
