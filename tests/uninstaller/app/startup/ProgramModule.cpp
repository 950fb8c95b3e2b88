// Loaded by the start-up tests under a program's name, so that the module path that
// start-up reads lies in a folder of the test's own. It does nothing.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
