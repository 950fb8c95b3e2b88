// A pre-start program that keeps the uninstaller's removal worker waiting until the test
// lets it go: it sets "UnappE2EHoldStarted" and waits (bounded) for "UnappE2EHoldRelease".
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    HANDLE started = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, L"UnappE2EHoldStarted");
    HANDLE release = ::OpenEventW(SYNCHRONIZE, FALSE, L"UnappE2EHoldRelease");
    if (started != nullptr) ::SetEvent(started);
    if (release != nullptr) ::WaitForSingleObject(release, 120000);
    return 0;
}
