// Ids of the harness's own target program, shared by its resources, its code and the
// test that drives it.
#pragma once

#define IDD_HARNESS_TARGET 100
#define IDC_TARGET_STATE 1001
#define IDC_TARGET_ENVIRONMENT 1002
#define IDC_TARGET_LIST 1003
#define ID_TARGET_ENABLED 300
#define ID_TARGET_DISABLED 301
#define ID_TARGET_MENU_SHOW 40001
#define ID_TARGET_MENU_QUIT 40002
// The exit code of a quit through the tray menu.
#define TARGET_QUIT_CODE 7
