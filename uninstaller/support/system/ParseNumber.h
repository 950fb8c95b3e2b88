// Reading of unsigned numbers from INI values.
#pragma once

// The value of `text` read in `base` (digits 0-9 and a-f or A-F, no sign, no blanks);
// -1 for an empty text, a base below 1, a character that is no digit of the base,
// or a value beyond the range of int.
int ParseNumber(const wchar_t* text, int base);
