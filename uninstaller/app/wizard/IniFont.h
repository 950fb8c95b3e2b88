// Fonts named by the UiIni section [FONT]: "face,size,CHARSET[,WEIGHT[,UNDERLINE]]",
// for example "Arial,12,ANSI,BOLD". Each key has a "_VISTA" form (STANDARD_VISTA, ...)
// that Windows Vista and later use instead when it is set.
#pragma once

#include <windows.h>

#include <cstdint>

// The fields of one [FONT] value.
struct IniFontFields {
    wchar_t face[LF_FACESIZE];
    int size;  // in pixels; the font's height is its negative
    BYTE charset;
    int weight;  // 0 when not named or not known
    BOOL underline;
};

// Splits a value at commas (a run of commas counts as one; blanks around a field do not
// count). False without a face, a size that is a whole decimal number or a CHARSET
// name, or with a face longer than a font face can be. A CHARSET name that is not
// known gives DEFAULT_CHARSET.
bool ParseIniFontValue(const wchar_t* value, IniFontFields* font);

// `key`, or `vistaKey` when `allow` is set, the Windows kind is Vista or later and the
// UiIni's [FONT] `vistaKey` is not empty.
const wchar_t* PickFontKey(const wchar_t* key, const wchar_t* vistaKey, const wchar_t* uiIniPath, bool allow,
                           uint16_t osKind);

// The font of [FONT] `key`; null when the value is missing or incomplete, which leaves
// the controls with the dialog's own font. `window` is not used.
HFONT CreateIniFont(HWND window, const wchar_t* key, const wchar_t* uiIniPath);

// CreateIniFont of the key PickFontKey picks for the wizard's fonts.
HFONT CreateWizardFont(const wchar_t* key, const wchar_t* vistaKey, const wchar_t* uiIniPath, uint16_t osKind);
