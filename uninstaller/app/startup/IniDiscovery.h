// How the uninstaller finds its two INI files and the language of its texts.
//
// UiIni: named after the program, beside it: "Uninst.exe" reads "Uninst.ini", and two
// trailing characters up to the digit nine are cut first ("Uninst01.exe" reads
// "Uninst.ini", so numbered copies share one file). ListIni: [INFO] UNINSTLOG of the
// UiIni, or "Unflist.ini", in the same folder. Once the product's Uninstall key gives
// an "InstallLocation", both are taken from there.
#pragma once

#include <windows.h>

#include <cstddef>

// The UiIni file name for a program file name (with or without its folder); false
// when it does not fit.
bool UiIniFileName(const wchar_t* programFile, wchar_t* name, size_t capacity);

// The language folder that the ListIni's [LANGUAGE] table gives for `language`, read
// only when [UNINSTALL] SAL and [LANGUAGE] DEFAULT are set (else empty). "LANG_%02d"
// values hold "<unused>;<folder>;<code>": the full code ("0409" style: primary
// language, then sublanguage, in hexadecimal) is looked for first, then either that or
// the primary language alone; DEFAULT stands when nothing matches. False when a value
// the choice depends on is too long to be read whole.
bool PickLanguageFolder(const wchar_t* listIni, LANGID language, wchar_t* folder, size_t capacity);

// "%02x%02x" of the primary language and the sublanguage, and "%02x" of the primary.
void LanguageCodes(LANGID language, wchar_t (&fullCode)[8], wchar_t (&shortCode)[8]);
