#include "uninstaller/support/ini/IniText.h"

#include <cstring>
#include <cwchar>

namespace {

// Values longer than this are cut by the profile function itself.
constexpr DWORD kIniValueChars = 1024;

}  // namespace

int UnescapeIniText(wchar_t* text, int length) {
    if (!text || length <= 0) return 1;
    int lines = 1;
    int read = 0;
    int write = 0;
    while (read < length && text[read] != 0) {
        wchar_t c = text[read];
        wchar_t next = read + 1 < length ? text[read + 1] : 0;
        if (c == L'\\' && next == L'n') {
            text[write++] = L'\r';
            text[write++] = L'\n';
            read += 2;
            ++lines;
        } else if (c == L'\\' && next == L't') {
            text[write++] = L'\t';
            read += 2;
        } else {
            text[write++] = c;
            ++read;
        }
    }
    // The characters freed by closing up are cleared, so the text stays terminated
    // even when it filled all `length` characters without a terminator.
    for (int i = write; i < read; ++i) text[i] = 0;
    return lines;
}

size_t FormatIniText(wchar_t* output, size_t capacity, const wchar_t* text, const wchar_t* argument) {
    if (!output || capacity == 0) return 0;
    size_t n = 0;
    auto put = [&](wchar_t c) {
        if (n + 1 < capacity) output[n++] = c;
    };
    bool filled = false;
    for (const wchar_t* p = text ? text : L""; *p; ++p) {
        if (p[0] == L'%' && p[1] == L'%') {
            put(L'%');
            ++p;
        } else if (p[0] == L'%' && p[1] == L's' && !filled) {
            for (const wchar_t* a = argument ? argument : L""; *a; ++a) put(*a);
            filled = true;
            ++p;
        } else {
            put(*p);
        }
    }
    output[n] = 0;
    return n;
}

int GetIniText(const wchar_t* iniPath, const wchar_t* section, const wchar_t* key,
               const wchar_t* argument, wchar_t* output, DWORD outputBytes) {
    if (!output) return 0;
    std::memset(output, 0, outputBytes);
    const size_t capacity = outputBytes / sizeof(wchar_t);
    if (!section || !key || !*key || capacity == 0) return 0;

    wchar_t value[kIniValueChars] = {};
    DWORD length = ::GetPrivateProfileStringW(section, key, L"", value, kIniValueChars, iniPath);
    if (length == 0 || value[0] == 0) return 0;

    int lines = UnescapeIniText(value, static_cast<int>(length));
    if (argument) {
        FormatIniText(output, capacity, value, argument);
    } else {
        size_t n = std::wcslen(value);
        if (n > capacity - 1) n = capacity - 1;
        std::memcpy(output, value, n * sizeof(wchar_t));
        output[n] = 0;
    }
    return lines;
}

wchar_t* PickToken(wchar_t* text, const wchar_t* separator, int highestIndex, int index) {
    if (!text || !*text || !separator || !*separator) return nullptr;
    if (highestIndex < 1 || index < 0 || index > highestIndex) return nullptr;

    wchar_t* found = std::wcsstr(text, separator);
    if (!found) return index == 0 ? text : nullptr;
    // Index k is field k also for a list of two fields (highest index 1): reading field 0 for
    // index 1 there would hand a reader its first field in place of the second.
    if (index == 0) {
        *found = 0;
        return text;
    }
    // Field i starts one character behind the i-th separator.
    wchar_t* field = found + 1;
    for (int i = 1; i < index; ++i) {
        found = std::wcsstr(field, separator);
        if (!found) return nullptr;
        field = found + 1;
    }
    if (*field == 0) return nullptr;
    wchar_t* end = std::wcsstr(field, separator);
    if (end == field) return nullptr;
    if (end) *end = 0;
    return field;
}
