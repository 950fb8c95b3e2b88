#include "uninstaller/app/startup/IniDiscovery.h"

#include "base/Format.h"
#include "base/Text.h"
#include "uninstaller/support/ini/IniList.h"

#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr DWORD kDefaultChars = 128;
constexpr DWORD kLanguageValueChars = 260;

}  // namespace

bool UiIniFileName(const wchar_t* programFile, wchar_t* name, size_t capacity) {
    if (programFile == nullptr || name == nullptr || capacity == 0) return false;
    name[0] = 0;
    const wchar_t* file = programFile;
    for (const wchar_t* p = programFile; *p; ++p) {
        if (*p == L'\\' || *p == L'/' || *p == L':') file = p + 1;
    }
    std::wstring base(file);
    const size_t dot = base.rfind(L'.');
    if (dot != std::wstring::npos) base.resize(dot);
    if (base.size() >= 2 && base[base.size() - 1] <= L'9' && base[base.size() - 2] <= L'9') base.resize(base.size() - 2);
    return base::CopyText(name, capacity, base + L".ini");
}

void LanguageCodes(LANGID language, wchar_t (&fullCode)[8], wchar_t (&shortCode)[8]) {
    const unsigned primary = language & 0x3FF;
    const unsigned sublanguage = language >> 10;
    base::FormatTo(fullCode, L"%02x%02x", primary, sublanguage);
    base::FormatTo(shortCode, L"%02x", primary);
}

bool PickLanguageFolder(const wchar_t* listIni, LANGID language, wchar_t* folder, size_t capacity) {
    if (folder == nullptr || capacity == 0) return false;
    folder[0] = 0;
    wchar_t sal[kDefaultChars] = {};
    wchar_t defaultFolder[kDefaultChars] = {};
    ::GetPrivateProfileStringW(L"UNINSTALL", L"SAL", L"", sal, kDefaultChars, listIni);
    const DWORD defaultLength =
        ::GetPrivateProfileStringW(L"LANGUAGE", L"DEFAULT", L"", defaultFolder, kDefaultChars, listIni);
    if (sal[0] == 0 || defaultFolder[0] == 0) return true;
    if (IniValueFilledBuffer(defaultLength, kDefaultChars)) return false;

    wchar_t fullCode[8];
    wchar_t shortCode[8];
    LanguageCodes(language, fullCode, shortCode);
    std::wstring chosen;
    bool readable = true;
    for (int pass = 1; pass <= 2 && chosen.empty() && readable; ++pass) {
        ForEachIniListValue(listIni, L"LANGUAGE", L"LANG_%02d", kLanguageValueChars,
                            [&](int, const wchar_t* value, DWORD length) {
                                if (IniValueFilledBuffer(length, kLanguageValueChars)) {
                                    readable = false;
                                    return false;
                                }
                                const std::vector<std::wstring_view> fields = SplitFields(value);
                                if (fields.size() < 3) return true;
                                const std::wstring code(fields[2]);
                                const bool match = _wcsicmp(code.c_str(), fullCode) == 0 ||
                                                   (pass == 2 && _wcsicmp(code.c_str(), shortCode) == 0);
                                if (match) chosen.assign(fields[1]);
                                return !match;
                            });
    }
    if (!readable) return false;
    return base::CopyText(folder, capacity, chosen.empty() ? std::wstring(defaultFolder) : chosen);
}
