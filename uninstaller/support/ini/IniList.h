// The shape every INI list of the uninstaller shares: a run of numbered keys
// ("FILE_%03d", "DRIVER_%02d") read from index 0 up to the first empty value, each value
// holding fields separated by ";". Also the version-number rule of drivers and services.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Fields of `text` split at `separator` as a tokenizer does: a run of separators counts
// as one and leading ones are skipped, so no field is empty. The views point into text.
std::vector<std::wstring_view> SplitFields(std::wstring_view text, wchar_t separator = L';');

// One value of a numbered list: the key is `keyFormat` (a literal such as L"FILE_%03d")
// filled with `index`. The value is read with an empty default into `value`
// (`valueChars` characters with the terminator). Returns its length; 0 for a missing
// key and an empty value alike.
DWORD ReadIniListValue(const wchar_t* iniPath, const wchar_t* section, const wchar_t* keyFormat, int index,
                       wchar_t* value, DWORD valueChars);

// True when a value read into `valueChars` characters filled the buffer, so it may have
// been cut: a cut path or key could name something else, and callers refuse it.
inline bool IniValueFilledBuffer(DWORD length, DWORD valueChars) { return valueChars > 0 && length >= valueChars - 1; }

// One section of an INI file, read in a single call and kept: the profile functions read
// the file again for every value, which makes a long list slow to walk. Its values are
// found as GetPrivateProfileString finds them: keys without regard to case, the first of
// two equal keys, blanks around key and value dropped, one pair of enclosing quotes
// removed, and a value cut to the buffer it is read into.
class IniSection {
public:
    IniSection(const wchar_t* iniPath, const wchar_t* section);
    // The value into `valueChars` characters with the terminator; its length, 0 when the
    // key is missing or its value empty.
    DWORD Read(const wchar_t* key, wchar_t* value, DWORD valueChars) const;
    DWORD ReadListValue(const wchar_t* keyFormat, int index, wchar_t* value, DWORD valueChars) const;
    int CountListValues(const wchar_t* keyFormat) const;

private:
    std::unordered_map<std::wstring, std::wstring> values_;  // by the key in upper case
};

// The number of consecutive non-empty values from index 0.
int CountIniListValues(const wchar_t* iniPath, const wchar_t* section, const wchar_t* keyFormat, DWORD valueChars);

// Calls `visit` with each value from index 0 up to the first empty one, or, with
// `highestFirst`, from the highest of them down to 0. The section is read once
// (IniSection), so a change of the file while the list is walked is not seen. `visit`
// returns false to stop early. Returns the number of values visited.
using IniListVisitor = std::function<bool(int index, const wchar_t* value, DWORD length)>;
int ForEachIniListValue(const wchar_t* iniPath, const wchar_t* section, const wchar_t* keyFormat,
                        DWORD valueChars, const IniListVisitor& visit, bool highestFirst = false);

// A version text "a.b.c[.d]" as one number a*100 + b*10 + c; a fourth part is ignored
// and a missing part counts 0. Each part is read as a decimal number up to its first
// non-digit.
unsigned long long VersionNumber(const wchar_t* text);
