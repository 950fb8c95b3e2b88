// Registry reads of the uninstaller. The uninstaller is a 64-bit program and removes a
// 64-bit installation, so every key is opened in the 64-bit view, named in each call
// (KEY_WOW64_64KEY) rather than left to the process's default.
#pragma once

#include <windows.h>

#include <cstddef>

// Reads one value into the caller's buffer; `size` is the buffer size in bytes on
// entry and the value's size on return. `type` may be null. 1 when the value was read.
int ReadRegistryValue(HKEY root, const wchar_t* subkey, const wchar_t* valueName, void* data, DWORD* size,
                      DWORD* type);

// Reads a REG_SZ or REG_EXPAND_SZ value (not expanded) into `text` (capacity in
// characters), always terminated, also when the stored data lacks its terminator.
// 1 when read; 0 with an empty text when the value is missing, of another type or
// longer than the buffer.
int ReadRegistryString(HKEY root, const wchar_t* subkey, const wchar_t* valueName, wchar_t* text, size_t capacity);
