// How a second start of Tandrel finds the running one and hands over to it: the named
// mutex, the window property on the main dialog, and the start times compared.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The product name that names the mutex, the main window's property and its class.
inline constexpr wchar_t kInstanceName[] = L"Tandrel";

// "Global\Tandrel" from Windows 2000 on (major version 5 and later), so that every
// logon of the computer shares it; "Tandrel" alone before, or when the version is not known.
std::wstring InstanceMutexName(bool versionKnown, DWORD majorVersion);
// The name for the system this runs on.
std::wstring InstanceMutexName();

// The current time in whole seconds since 1970, as both instances compute it (through
// local time and back), held as a signed 32-bit value; only differences are used.
int32_t StartTimeNow();

// What a second instance sends the first one, started at `firstStart`:
// WM_STARTUP_INSTANCE when that was 0 to 5 seconds before `now`, else
// WM_ACTIVATE_INSTANCE (also for a start time later than now).
UINT InstanceMessageFor(int32_t now, int32_t firstStart);

// The first top-level window, in z-order, that carries the property "Tandrel"; null
// when there is none (no first instance, or it is still starting).
HWND FindInstanceWindow();
