#include "uninstaller/support/Registry.h"

#include "base/Handle.h"

int ReadRegistryValue(HKEY root, const wchar_t* subkey, const wchar_t* valueName, void* data, DWORD* size,
                      DWORD* type) {
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(root, subkey, 0, KEY_READ, &opened) != ERROR_SUCCESS) return 0;
    base::UniqueRegKey key(opened);
    return ::RegQueryValueExW(key.Get(), valueName, nullptr, type, static_cast<BYTE*>(data), size) == ERROR_SUCCESS
               ? 1
               : 0;
}
