#include "uninstaller/support/system/Registry.h"

#include "base/Handle.h"

#include <climits>

namespace {

base::UniqueRegKey OpenForReading(HKEY root, const wchar_t* subkey) {
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(root, subkey, 0, KEY_READ | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS) opened = nullptr;
    return base::UniqueRegKey(opened);
}

}  // namespace

int ReadRegistryValue(HKEY root, const wchar_t* subkey, const wchar_t* valueName, void* data, DWORD* size,
                      DWORD* type) {
    const base::UniqueRegKey key = OpenForReading(root, subkey);
    if (!key) return 0;
    return ::RegQueryValueExW(key.Get(), valueName, nullptr, type, static_cast<BYTE*>(data), size) == ERROR_SUCCESS
               ? 1
               : 0;
}

int ReadRegistryString(HKEY root, const wchar_t* subkey, const wchar_t* valueName, wchar_t* text, size_t capacity) {
    if (text == nullptr || capacity == 0) return 0;
    text[0] = 0;
    const base::UniqueRegKey key = OpenForReading(root, subkey);
    if (!key) return 0;
    const size_t chars = capacity > UINT_MAX / sizeof(wchar_t) ? UINT_MAX / sizeof(wchar_t) : capacity;
    DWORD size = static_cast<DWORD>(chars * sizeof(wchar_t));
    DWORD type = REG_NONE;
    if (::RegQueryValueExW(key.Get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        text[0] = 0;
        return 0;
    }
    // The stored data need not end in a terminator; one is put behind the text, and text that
    // leaves no room for it is refused rather than cut.
    size_t length = size / sizeof(wchar_t);
    if (length > 0 && text[length - 1] == 0) --length;
    if (length >= chars) {
        text[0] = 0;
        return 0;
    }
    text[length] = 0;
    return 1;
}
