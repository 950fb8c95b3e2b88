// Reads the test program's own resources (Tandrel's, linked in) in one language at a
// time. The resource loader would pick a language by itself (and Wine prefers English
// where both exist), so every read names its language.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace resources {

inline constexpr LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
inline constexpr LANGID kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
inline constexpr LANGID kNeutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);

// The bytes of one resource in exactly this language, or an empty view.
struct Bytes {
    const BYTE* data = nullptr;
    DWORD size = 0;
    explicit operator bool() const { return data != nullptr; }
};
Bytes Find(LPCWSTR type, LPCWSTR name, LANGID language);
inline Bytes Find(LPCWSTR type, UINT id, LANGID language) { return Find(type, MAKEINTRESOURCEW(id), language); }

// Every non-empty string of the string table in this language, by id.
std::map<UINT, std::wstring> StringTable(LANGID language);

struct DialogItem {
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    std::wstring className;  // the predefined classes by name: "Button", "Static", ...
    std::wstring text;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    int cx = 0, cy = 0;
    std::wstring className;  // empty: the system's dialog class
    std::wstring caption;
    std::vector<DialogItem> items;
    const BYTE* raw = nullptr;  // for CreateDialogIndirect

    const DialogItem* Item(int id) const;
};
// The extended template `id` in this language; nothing when there is none.
std::optional<DialogTemplate> Dialog(UINT id, LANGID language);

}  // namespace resources
