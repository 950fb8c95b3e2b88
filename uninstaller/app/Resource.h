// Resource ids of Uninst.exe: its icon, the wizard frame and its three pages, and the
// texts of its own that no INI file gives.
#pragma once

#define IDI_UNINSTALLER 120

#define IDD_PROGRESS_PAGE 101
#define IDD_FINISH_PAGE 105
#define IDD_WIZARD_FRAME 144
#define IDD_FINISH_RESTART_PAGE 145

// Wizard frame
#define IDC_BACK 1020
#define IDC_NEXT 1021
#define IDC_BANNER_LINE 1022
#define IDC_BUTTON_LINE 1023

// Progress page
#define IDC_PROGRESS_BAR 1000
#define IDC_PROGRESS_TEXT_00 1023
#define IDC_PROGRESS_TEXT_01 1024
#define IDC_PROGRESS_ITEM 1025

// Finish pages
#define IDC_FINISH_TITLE 1006
#define IDC_FINISH_TEXT 1009
#define IDC_FINISH_RESTART_TEXT 1010
#define IDC_RESTART_NOW 1026
#define IDC_RESTART_LATER 1027

// Strings
#define IDS_SESSION_END_REFUSED 200
