// Reading of a file's version resource.
#pragma once

#include <cstddef>

// The string value `valueName` ("FileVersion", "ProductVersion") of the file's version
// resource, from the last translation listed, cut to capacity - 1 characters.
// 0 when the file has no readable resource or no translation table.
int GetFileVersionString(wchar_t* text, size_t capacity, const wchar_t* filePath, const wchar_t* valueName);
