// Texts read from the uninstaller's INI files, and the field picker shared by every
// INI list ("PREFIX_%02d" keys whose values hold ";"-separated fields).
#pragma once

#include <windows.h>

#include <cstddef>

// Reads one text: the backslash-n and backslash-t escapes are resolved, and with an
// argument the text's one "%s" is filled (FormatIniText). The whole output buffer
// (outputBytes) is cleared first; the text is cut to outputBytes / 2 - 1 characters.
// Returns the text's line count, 0 when the key is missing or its value is empty.
int GetIniText(const wchar_t* iniPath, const wchar_t* section, const wchar_t* key,
               const wchar_t* argument, wchar_t* output, DWORD outputBytes);

// Resolves the escapes in place within `length` characters: backslash-n becomes
// CR LF in the same two places, backslash-t becomes one TAB and the rest closes up.
// Returns 1 + the number of line breaks made.
int UnescapeIniText(wchar_t* text, int length);

// Fills an INI text that may name one argument: the first "%s" receives the
// argument, "%%" is one percent sign, and every other "%" sequence (a second "%s",
// "%d", a lone "%") is copied as it stands, since INI values are never trusted as
// formats. Writes at most capacity - 1 characters and a terminator; returns the
// number of characters written.
size_t FormatIniText(wchar_t* output, size_t capacity, const wchar_t* text, const wchar_t* argument);

// Field `index` (counted from 0) of a text whose fields are separated by
// `separator`, for a list of fields 0 to highestIndex. The text is cut in place
// behind the field. Returns nullptr for a missing field and for an empty one
// (except field 0, which may be empty).
wchar_t* PickToken(wchar_t* text, const wchar_t* separator, int highestIndex, int index);
