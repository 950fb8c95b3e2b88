// The window messages of Tandrel's main dialog. The worker's two (WM_THREAD_UPDATE and
// WM_DEVICE_LOST) are defined with its commands; the rest are the windows' own. Their
// numbers are part of the program's interface: a second instance sends WM_USER+8 and
// WM_USER+10, and other programs may send WM_USER+9.
//
// WM_USER+0 to +2 are also the dialog manager's DM_GETDEFID, DM_SETDEFID and
// DM_REPOSITION, so the main dialog answers each message the program defines
// (WM_USER+1, +2, +5 and +7 to +10) itself and never hands one of them to the
// default dialog procedure; other WM_USER messages, DM_GETDEFID among them, keep
// their default handling.
#pragma once

#include "core/worker/CommandCodes.h"

#include <windows.h>

// From the tray icon; lParam is the mouse message.
constexpr UINT WM_TRAY_NOTIFY = WM_USER + 2;
// From the device list: open the device property dialog for the device chosen in it
// (CCustomListCtrl::Chosen), found by identity; wParam is the row it was chosen at.
constexpr UINT WM_SHOW_DEVICE_PROPERTY = WM_USER + 7;
// From a second instance: show the window and bring it to the front.
constexpr UINT WM_ACTIVATE_INSTANCE = WM_USER + 8;
// From any program: one automatic-connection pass.
constexpr UINT WM_AUTO_CONNECT = WM_USER + 9;
// From a second instance started within 5 seconds of this one: show as at start-up.
constexpr UINT WM_STARTUP_INSTANCE = WM_USER + 10;
