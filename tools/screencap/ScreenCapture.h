// Copies what the screen shows through the screen's device context: the pixels a
// person sees, whichever process owns the windows, so a test or a script can save
// them as a PNG.
#pragma once

#include "tools/screencap/Png.h"

#include <windows.h>

namespace screencap {

// `rect` in screen coordinates, clipped to the virtual screen; false when nothing is left.
bool CaptureScreenRect(const RECT& rect, Image& image);
// The whole virtual screen.
bool CaptureScreen(Image& image);
// The window's rectangle, frame included, as the screen shows it (windows above it too).
bool CaptureWindow(HWND window, Image& image);

}  // namespace screencap
