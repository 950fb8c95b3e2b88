// The vocabulary between the user interface and the worker thread: command codes,
// progress phases and the messages the worker sends to its window.
#pragma once

#include <windows.h>

enum : int {
    CMD_SEARCH = 1,
    CMD_CONNECT = 2,
    CMD_DISCONNECT = 3,
    CMD_DISCONNECT_ALL = 4,
    CMD_EASYCONNECT_APPLY = 5,
    CMD_EASYCONNECT_CANCEL = 6,
    CMD_CHECK = 7,
};

enum : int {
    PHASE_NONE = 0,
    PHASE_CONNECTING = 1,
    PHASE_WAIT_ARRIVAL = 2,
    PHASE_DISCONNECTING = 3,
    PHASE_WAIT_REMOVAL = 4,
    PHASE_SEARCHING = 5,
    PHASE_EXIT_DISCONNECT = 6,
    PHASE_DISCONNECT_CONNECTED = 7,
    PHASE_EASYCONNECT_APPLY = 8,
    PHASE_EASYCONNECT_CANCEL = 9,
};

// wParam 1: the model may have changed; 2: nothing changed (only after CMD_CHECK).
// lParam 0, or 0x50000 / 0x60000 with the easy-connection result in the low 16 bits.
constexpr UINT WM_THREAD_UPDATE = WM_USER + 1;
// wParam: the row, or -1 for several rows at once. lParam: 0 = the connected row
// reports another user, a network error or an unexpected status; -1 = connection lost.
constexpr UINT WM_DEVICE_LOST = WM_USER + 5;

constexpr LPARAM kEasyConnectApplyReply = 0x50000;
constexpr LPARAM kEasyConnectCancelReply = 0x60000;
