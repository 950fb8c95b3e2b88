// The wizard frame: a modeless dialog with Back, Next and Cancel, the banner of pictures
// and texts, and the pages as its child dialogs. It is owned by the main window and
// tells it to close when it goes.
#pragma once

#include "uninstaller/support/UninstallRecords.h"

#include <windows.h>

INT_PTR CALLBACK FrameDialogProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam);

// Fonts, pictures, layout and pages, centring, and the first page. 0 when the pages
// cannot be made; the frame then closes without removing anything.
int InitFrameDialog(HWND frame, UninstallState* state);
