// Tandrel.exe: the program's entry point.
#include "app/TandrelApp.h"

#include <windows.h>

namespace {

CTandrelApp theApp;

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    theApp.InitInstance();
    return theApp.ExitInstance();
}
