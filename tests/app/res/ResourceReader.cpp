#include "tests/app/res/ResourceReader.h"

#include <algorithm>
#include <cstring>

namespace resources {

namespace {

HMODULE Self() { return ::GetModuleHandleW(nullptr); }

BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR list) {
    reinterpret_cast<std::vector<LANGID>*>(list)->push_back(language);
    return TRUE;
}

BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list) {
    if (IS_INTRESOURCE(name)) reinterpret_cast<std::vector<UINT>*>(list)->push_back(LOWORD(name));
    return TRUE;
}

// Walks a template's variable-length fields: WORD-aligned, ordinal or text.
class Reader {
public:
    explicit Reader(const BYTE* p) : p_(p) {}
    template <class T>
    T Read() {
        T value;
        memcpy(&value, p_, sizeof value);
        p_ += sizeof value;
        return value;
    }
    // A class or caption field: 0xFFFF and an ordinal, or a terminated text.
    std::wstring SizeOrOrdinal(bool isClass) {
        WORD first = Read<WORD>();
        if (first == 0xFFFF) {
            WORD ordinal = Read<WORD>();
            if (!isClass) return L"#" + std::to_wstring(ordinal);
            static const wchar_t* const kPredefined[] = {L"Button", L"Edit", L"Static", L"ListBox", L"ScrollBar", L"ComboBox"};
            return ordinal >= 0x80 && ordinal <= 0x85 ? kPredefined[ordinal - 0x80] : L"#" + std::to_wstring(ordinal);
        }
        std::wstring text;
        for (WORD c = first; c != 0; c = Read<WORD>()) text.push_back(static_cast<wchar_t>(c));
        return text;
    }
    void AlignDword() { p_ = reinterpret_cast<const BYTE*>((reinterpret_cast<ULONG_PTR>(p_) + 3) & ~ULONG_PTR(3)); }
    void Skip(size_t n) { p_ += n; }

private:
    const BYTE* p_;
};

}  // namespace

Bytes Find(LPCWSTR type, LPCWSTR name, LANGID language) {
    // FindResourceEx falls back to other languages (for the neutral one, to the
    // thread's), so the language must be one the resource really has.
    std::vector<LANGID> languages;
    ::EnumResourceLanguagesW(Self(), type, name, CollectLanguage, reinterpret_cast<LONG_PTR>(&languages));
    if (std::find(languages.begin(), languages.end(), language) == languages.end()) return {};
    HRSRC info = ::FindResourceExW(Self(), type, name, language);
    if (!info) return {};
    HGLOBAL loaded = ::LoadResource(Self(), info);
    return {static_cast<const BYTE*>(::LockResource(loaded)), ::SizeofResource(Self(), info)};
}

std::map<UINT, std::wstring> StringTable(LANGID language) {
    std::vector<UINT> blocks;
    ::EnumResourceNamesW(Self(), RT_STRING, CollectName, reinterpret_cast<LONG_PTR>(&blocks));
    std::map<UINT, std::wstring> strings;
    for (UINT block : blocks) {
        Bytes bytes = Find(RT_STRING, block, language);
        if (!bytes) continue;
        // A block holds 16 counted strings; block n holds ids (n - 1) * 16 to n * 16 - 1.
        const WCHAR* p = reinterpret_cast<const WCHAR*>(bytes.data);
        for (UINT i = 0; i < 16; ++i) {
            WORD length = *p++;
            if (length) strings[(block - 1) * 16 + i] = std::wstring(p, length);
            p += length;
        }
    }
    return strings;
}

const DialogItem* DialogTemplate::Item(int id) const {
    for (const DialogItem& item : items) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

std::optional<DialogTemplate> Dialog(UINT id, LANGID language) {
    Bytes bytes = Find(RT_DIALOG, id, language);
    if (!bytes) return std::nullopt;
    Reader r(bytes.data);
    DialogTemplate t;
    t.raw = bytes.data;
    if (r.Read<WORD>() != 1 || r.Read<WORD>() != 0xFFFF) return std::nullopt;  // only extended templates
    r.Read<DWORD>();  // help id
    t.exStyle = r.Read<DWORD>();
    t.style = r.Read<DWORD>();
    WORD count = r.Read<WORD>();
    r.Skip(2 * sizeof(short));
    t.cx = r.Read<short>();
    t.cy = r.Read<short>();
    r.SizeOrOrdinal(false);  // menu
    t.className = r.SizeOrOrdinal(true);
    t.caption = r.SizeOrOrdinal(false);
    if (t.style & (DS_SETFONT | DS_SHELLFONT)) {
        r.Skip(sizeof(WORD) * 2 + 2);  // point size, weight, italic, character set
        r.SizeOrOrdinal(false);
    }
    for (WORD i = 0; i < count; ++i) {
        r.AlignDword();
        DialogItem item;
        r.Read<DWORD>();  // help id
        item.exStyle = r.Read<DWORD>();
        item.style = r.Read<DWORD>();
        r.Skip(4 * sizeof(short));
        item.id = static_cast<short>(LOWORD(r.Read<DWORD>()));  // ids are 16-bit; -1 marks "no id"
        item.className = r.SizeOrOrdinal(true);
        item.text = r.SizeOrOrdinal(false);
        r.Skip(r.Read<WORD>());  // creation data
        t.items.push_back(std::move(item));
    }
    return t;
}

}  // namespace resources
