// Resource identifiers of Tandrel. The numbers are part of the program's interface
// (tests, the second instance and the resources of both languages rely on them), so
// they never change. Names carry the dialog they belong to where ids repeat.
#pragma once

// Controls the program never addresses (labels, group boxes).
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// ---- Icons, animation, manifest ----
#define IDR_MAINFRAME 128  // program icon
#define IDR_SEARCH_AVI 139  // progress animation (AVI)

// ---- Dialogs ----
#define IDD_ABOUTBOX 100
#define IDD_TANDREL_DIALOG 102
#define IDD_PROPPAGE_CONNECT 106
#define IDD_CONNECT_DIALOG 158
#define IDD_DEVICE_PROPERTY 160
#define IDD_PROPPAGE_SETTING 161
#define IDD_PROPPAGE_BROADCAST 162

// ---- Menus ----
#define IDR_LIST_MENU 144  // device list context menu: one popup
#define IDR_TRAY_MENU 145  // tray icon menu: one popup
#define ID_LIST_PROPERTY 32772
#define ID_TRAY_QUIT 32777

// ---- System menu items of the main dialog ----
#define IDM_ABOUTBOX 0x0010
#define IDM_SETTING 0x0020
#define IDM_EXIT 0x0030

// ---- Toolbar commands (also their tool-tip string ids) ----
#define ID_EASYCONNECT_APPLY 300
#define ID_EASYCONNECT_CANCEL 301
#define ID_SEARCH_AGAIN 302
#define ID_SETTINGS 303
#define ID_SHOW_PROPERTY 304
#define ID_SHOW_HELP 305
#define ID_TOOLBAR 0xE800

// ---- Bitmaps ----
// Named by the density each is drawn for (1, 1.25, 1.5 and 2 times 96 dpi); the program
// picks toolbar, banner and About pictures by the bounds up to 124, 125-149, 150-199 and
// 200 pixels per inch, so at 144 dpi it shows the *_120 / *_50 ones.
#define IDB_TOOLBAR_DISABLED_40 160
#define IDB_TOOLBAR_DISABLED_60 163
#define IDB_TOOLBAR_DISABLED_80 164
#define IDB_TOOLBAR_DISABLED_50 166
#define IDB_TOOLBAR_40 167
#define IDB_TOOLBAR_50 168
#define IDB_TOOLBAR_60 169
#define IDB_TOOLBAR_80 170
#define IDB_BANNER_96 173
#define IDB_BANNER_120 174
#define IDB_BANNER_144 175
#define IDB_BANNER_192 176
#define IDB_DEVICE_ICONS_48 177
#define IDB_DEVICE_ICONS_60 178
#define IDB_DEVICE_ICONS_72 179
#define IDB_DEVICE_ICONS_96 180
#define IDB_ABOUT_96 181
#define IDB_ABOUT_120 182
#define IDB_ABOUT_144 183
#define IDB_ABOUT_192 184
#define IDB_SIGNAL_28_FIRST 185  // levels 0..5: 185..190, 28 x 24
#define IDB_SIGNAL_35_FIRST 191  // 35 x 30
#define IDB_SIGNAL_42_FIRST 197  // 42 x 36
#define IDB_SIGNAL_56_FIRST 203  // 56 x 48

// ---- Strings ----
#define IDS_ABOUTBOX 101
#define IDS_SETTING 102
#define IDS_EXIT 103
#define IDS_STATUS_ABLE 1002
#define IDS_STATUS_USING 1003
#define IDS_STATUS_OTHER_USER 1004
#define IDS_STATUS_NETWORK_ERROR 1005
#define IDS_STATUS_UNKNOWN 1007
#define IDS_USB_NOT_CONNECTED 1100
#define IDS_SETTING_CAPTION 1200
#define IDS_NOT_CONNECTED 1300
#define IDS_CONNECTED_NAME_WITHHELD 1301
#define IDS_EASYCONNECT_IN_FORCE 1400
#define IDS_NO_WIRELESS_NETWORK 1401
#define IDS_LOCATION_ACCESS_NEEDED 1402
#define IDS_PHASE_CONNECTING 2000
#define IDS_PHASE_WAIT_ARRIVAL 2001
#define IDS_PHASE_DISCONNECTING 2002
#define IDS_PHASE_WAIT_REMOVAL 2003
#define IDS_PHASE_SEARCHING 2004
#define IDS_PHASE_EXIT_DISCONNECT 2005
#define IDS_PHASE_EASYCONNECT_APPLY 2006
#define IDS_PHASE_EASYCONNECT_CANCEL 2007
#define IDS_PHASE_DISCONNECT_CONNECTED 2008
#define IDS_CONFIRM_EXIT 2050
#define IDS_ADDRESS_EXISTS 2051
#define IDS_CONFIRM_EASYCONNECT 2052
#define IDS_ADDRESS_INVALID 2053
#define IDS_STARTUP_SHORTCUT_STAYS 2060
#define IDS_CONFIRM_CONNECT 2100
#define IDS_CONFIRM_DISCONNECT 2101
#define IDS_USED_BY_OTHER 2102
#define IDS_NO_USB_DEVICE 2103
#define IDS_ACCESS_POINT_MODE 2200
#define IDS_STATION_MODE 2201
#define IDS_WORKER_BOX_2400 2400
#define IDS_WORKER_BOX_2401 2401
#define IDS_LOST_TITLE 2500
#define IDS_LOST_UNSTABLE 2501
#define IDS_LOST_RECONNECT 2502
#define IDS_LOST_MULTIPLE 2503

// ---- Controls of the main dialog (102) ----
#define IDC_MAIN_BANNER 1037
#define IDC_MAIN_ADAPTER_COMBO 1011
#define IDC_MAIN_ADAPTER_LABEL 1032
#define IDC_MAIN_ADAPTER_DESCRIPTION 1063
#define IDC_MAIN_DESTINATION_LABEL 1033
#define IDC_MAIN_DESTINATION 1062
#define IDC_MAIN_SIGNAL 1061
#define IDC_MAIN_NO_WIRELESS 1034
#define IDC_MAIN_DEVICE_LIST 1024

// ---- About box (100) ----
#define IDC_ABOUT_PICTURE 1039
#define IDC_ABOUT_VERSION 1016

// ---- Progress dialog (158) ----
#define IDC_CONNECT_ANIMATION 1066
#define IDC_CONNECT_CANCEL_WAIT 1027

// ---- Device property dialog (160) ----
#define IDC_PROP_MODEL 1031
#define IDC_PROP_HOST 1034
#define IDC_PROP_MAC 1032
#define IDC_PROP_IP 1033
#define IDC_PROP_MODE 1040
#define IDC_PROP_CHANNEL 1041
#define IDC_PROP_SIGNAL 1002
#define IDC_PROP_SETTING_PAGE 1027
#define IDC_PROP_DEVICE_LABEL 1004
#define IDC_PROP_DEVICE_NAME 1035
#define IDC_PROP_STATUS_LABEL 1007
#define IDC_PROP_STATUS 1036
#define IDC_PROP_CLASS_LABEL 1005
#define IDC_PROP_CLASS 1037
#define IDC_PROP_SPEED_LABEL 1006
#define IDC_PROP_SPEED 1038
#define IDC_PROP_ADAPTER 1039
#define IDC_PROP_ACCESS_POINT 1042

// ---- Options page (161) ----
#define IDC_OPT_STARTUP 1008
#define IDC_OPT_MINIMIZE 1019
#define IDC_OPT_RESIDENT 1020
#define IDC_OPT_BGSCAN 1009
#define IDC_OPT_MSTREAMING 1010
#define IDC_OPT_NO_COOKIE 1021
#define IDC_OPT_AUTOCONNECT 1011

// ---- Device search page (162) ----
#define IDC_BC_ENABLE 1008
#define IDC_BC_ADDRESS 1024
#define IDC_BC_LIST 1025
#define IDC_BC_ADD 1027
#define IDC_BC_REMOVE 1026

// ---- Easy-connection page (106) ----
#define IDC_EC_GROUP 1022
#define IDC_EC_ADAPTER_COMBO 1011
#define IDC_EC_ADAPTER_LABEL 1030
#define IDC_EC_DESCRIPTION 1014
#define IDC_EC_CURRENT_LABEL 1029
#define IDC_EC_CURRENT_SIGNAL 1061
#define IDC_EC_CURRENT 1027
#define IDC_EC_TARGET_LABEL 1017
#define IDC_EC_TARGET_SIGNAL 1062
#define IDC_EC_TARGET 1028
#define IDC_EC_NETWORK_COMBO 1016
#define IDC_EC_USE 1008
#define IDC_EC_MESSAGE 1031
