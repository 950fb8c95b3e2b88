// Button texts that may be wider than the button the layout gives them, such as the
// finish page's "Finish and restart" in some languages.
#pragma once

#include <windows.h>

// The width of `text` drawn in `font` on the window (its own font when `font` is null),
// plus `extra`.
int TextWidth(HWND window, HFONT font, const wchar_t* text, int extra);

// Sets Next's text. When the text and a small icon's width of margin do not fit the
// width of Next's layout row, Next grows to the left, keeping its right edge, and Back
// moves left by the same amount; Cancel stays. An empty text leaves Next's own.
void FitButtonText(HWND frame, HFONT font, const wchar_t* text);
