// Texts from the program's resources: string-table entries and the product version.
#pragma once

#include <windows.h>

#include <string>

namespace framework {

// String `id` of `module` (null: the program) in the language the resource loader
// picks for this thread; empty when there is none.
std::wstring LoadResourceString(UINT id, HINSTANCE module = nullptr);
// String `id` of exactly the table of `language`; empty when that table lacks it.
std::wstring LoadResourceString(UINT id, LANGID language, HINSTANCE module = nullptr);

// "\StringFileInfo\041104b0\ProductVersion" of the file's version resource: the block
// the program's version has always been read from. Empty when the file, the resource
// or the value cannot be read.
std::wstring ReadProductVersion(const std::wstring& path);

}  // namespace framework
