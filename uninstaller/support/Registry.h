// Registry reads of the uninstaller.
#pragma once

#include <windows.h>

// Reads one value into the caller's buffer; `size` is the buffer size in bytes on
// entry and the value's size on return. `type` may be null. 1 when the value was read.
int ReadRegistryValue(HKEY root, const wchar_t* subkey, const wchar_t* valueName, void* data, DWORD* size,
                      DWORD* type);
