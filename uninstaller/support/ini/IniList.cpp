#include "uninstaller/support/ini/IniList.h"

#include "base/Format.h"

#include <algorithm>
#include <cwchar>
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

namespace {

std::wstring_view TrimBlanks(std::wstring_view text) {
    const size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring_view::npos) return {};
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

std::wstring UpperKey(std::wstring_view key) {
    std::wstring upper(key);
    if (!upper.empty()) ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    return upper;
}

}  // namespace

IniSection::IniSection(const wchar_t* iniPath, const wchar_t* section) {
    if (iniPath == nullptr || section == nullptr) return;
    // The size is unknown until the whole section fits: a buffer that was too small comes
    // back filled to its size minus two.
    std::vector<wchar_t> text(32 * 1024);
    DWORD length = 0;
    for (;;) {
        length = ::GetPrivateProfileSectionW(section, text.data(), static_cast<DWORD>(text.size()), iniPath);
        if (length + 2 < text.size() || text.size() >= (1u << 26)) break;
        text.assign(text.size() * 4, 0);
    }
    for (const wchar_t* line = text.data(); line < text.data() + length && *line != 0; line += wcslen(line) + 1) {
        const std::wstring_view entry(line);
        const size_t equals = entry.find(L'=');
        if (equals == std::wstring_view::npos) continue;
        std::wstring_view value = TrimBlanks(entry.substr(equals + 1));
        // One pair of enclosing quotes goes, as the profile functions drop it.
        if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        values_.emplace(UpperKey(TrimBlanks(entry.substr(0, equals))), std::wstring(value));
    }
}

DWORD IniSection::Read(const wchar_t* key, wchar_t* value, DWORD valueChars) const {
    if (value == nullptr || valueChars == 0) return 0;
    value[0] = 0;
    const auto found = key != nullptr ? values_.find(UpperKey(key)) : values_.end();
    if (found == values_.end()) return 0;
    const DWORD length = static_cast<DWORD>(std::min<size_t>(found->second.size(), valueChars - 1));
    std::copy_n(found->second.data(), length, value);
    value[length] = 0;
    return length;
}

DWORD IniSection::ReadListValue(const wchar_t* keyFormat, int index, wchar_t* value, DWORD valueChars) const {
    wchar_t key[64];
    base::FormatTo(key, 64, keyFormat, index);
    return Read(key, value, valueChars);
}

int IniSection::CountListValues(const wchar_t* keyFormat) const {
    wchar_t value[2];
    int count = 0;
    while (ReadListValue(keyFormat, count, value, 2) > 0) ++count;
    return count;
}

int CountIniListValues(const wchar_t* iniPath, const wchar_t* section, const wchar_t* keyFormat, DWORD) {
    return IniSection(iniPath, section).CountListValues(keyFormat);
}

int ForEachIniListValue(const wchar_t* iniPath, const wchar_t* section, const wchar_t* keyFormat,
                        DWORD valueChars, const IniListVisitor& visit, bool highestFirst) {
    const IniSection values(iniPath, section);
    std::vector<wchar_t> value(valueChars ? valueChars : 1);
    int visited = 0;
    const int count = values.CountListValues(keyFormat);
    for (int step = 0; step < count; ++step) {
        const int index = highestFirst ? count - 1 - step : step;
        const DWORD length = values.ReadListValue(keyFormat, index, value.data(), valueChars);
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
