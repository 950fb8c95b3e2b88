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

// The calls by which one process lets another act, behind a seam so that tests can
// record them; the system's unless another is installed.
class InstanceApi {
public:
    virtual ~InstanceApi() = default;
    // AllowSetForegroundWindow.
    virtual bool AllowSetForegroundWindow(DWORD processId) = 0;
    // ChangeWindowMessageFilterEx with MSGFLT_ALLOW.
    virtual bool AllowMessage(HWND window, UINT message) = 0;
};
InstanceApi& GetInstanceApi();
// Null: the system's again. Only while no other thread uses it.
void SetInstanceApi(InstanceApi* api);

// How long a second start waits for the first instance to take its message.
inline constexpr UINT kHandOverTimeoutMs = 5000;

// Sends the running instance's window `first` the message a second start hands over.
// The first instance may not bring itself to the front, since the user started the
// second: the second passes its right on before the message. A first instance that
// is busy or hung does not hold the second start longer than `timeoutMs`. False when
// the message was not taken in time.
bool HandOverTo(HWND first, UINT message, UINT timeoutMs = kHandOverTimeoutMs);

// Lets the messages other processes send the main window through also when this
// process runs with higher integrity than they do (run as administrator): a second
// start's WM_ACTIVATE_INSTANCE and WM_STARTUP_INSTANCE, and Explorer's TaskbarCreated
// and tray icon callback WM_TRAY_NOTIFY (Explorer sends it from medium integrity, and
// Windows drops every message from WM_USER up from a lower level unless allowed).
void AcceptInstanceMessages(HWND mainWindow);
