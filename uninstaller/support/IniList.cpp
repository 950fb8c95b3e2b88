#include "uninstaller/support/IniList.h"

#include "base/Format.h"

#include <vector>

std::vector<std::wstring_view> SplitFields(std::wstring_view text, wchar_t separator) {
    std::vector<std::wstring_view> fields;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::wstring_view::npos) end = text.size();
        if (end > start) fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

DWORD ReadIniListValue(const wchar_t* iniPath, const wchar_t* section, const wchar_t* keyFormat, int index,
                       wchar_t* value, DWORD valueChars) {
    if (value == nullptr || valueChars == 0) return 0;
    value[0] = 0;
    if (iniPath == nullptr || section == nullptr || keyFormat == nullptr) return 0;
    wchar_t key[64];
    base::FormatTo(key, 64, keyFormat, index);
    return ::GetPrivateProfileStringW(section, key, L"", value, valueChars, iniPath);
}

int CountIniListValues(const wchar_t* iniPath, const wchar_t* section, const wchar_t* keyFormat, DWORD valueChars) {
    std::vector<wchar_t> value(valueChars ? valueChars : 1);
    int count = 0;
    while (ReadIniListValue(iniPath, section, keyFormat, count, value.data(), valueChars) > 0) ++count;
    return count;
}

int ForEachIniListValue(const wchar_t* iniPath, const wchar_t* section, const wchar_t* keyFormat,
                        DWORD valueChars, const IniListVisitor& visit, bool highestFirst) {
    std::vector<wchar_t> value(valueChars ? valueChars : 1);
    int visited = 0;
    if (!highestFirst) {
        for (int index = 0;; ++index) {
            const DWORD length = ReadIniListValue(iniPath, section, keyFormat, index, value.data(), valueChars);
            if (length == 0) break;
            ++visited;
            if (!visit(index, value.data(), length)) break;
        }
        return visited;
    }
    const int count = CountIniListValues(iniPath, section, keyFormat, valueChars);
    for (int index = count - 1; index >= 0; --index) {
        const DWORD length = ReadIniListValue(iniPath, section, keyFormat, index, value.data(), valueChars);
        if (length == 0) break;
        ++visited;
        if (!visit(index, value.data(), length)) break;
    }
    return visited;
}

unsigned long long VersionNumber(const wchar_t* text) {
    static const unsigned long long weights[] = {100, 10, 1};
    unsigned long long number = 0;
    if (text == nullptr) return 0;
    const wchar_t* p = text;
    for (unsigned long long weight : weights) {
        unsigned long long part = 0;
        // ASCII digits only: iswdigit also accepts other scripts' digits, whose values are not c - '0'.
        while (*p >= L'0' && *p <= L'9') part = part * 10 + static_cast<unsigned long long>(*p++ - L'0');
        number += part * weight;
        while (*p && *p != L'.') ++p;
        if (*p == L'.') ++p;
    }
    return number;
}
