// A set-up library whose rights check refuses everyone.
#include <windows.h>

extern "C" int WINAPI CheckUserPrivilege(int, DWORD* detail) {
    if (detail) *detail = ERROR_ACCESS_DENIED;
    return 0;
}
