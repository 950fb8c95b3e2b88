#include "uninstaller/support/system/Privilege.h"

#include <windows.h>

int EnablePrivilege(const wchar_t* privilegeName, int enable) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return 0;
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
    bool adjusted = false;
    // AdjustTokenPrivileges succeeds also for a privilege the token does not hold; it then
    // sets ERROR_NOT_ALL_ASSIGNED, and nothing was enabled.
    if (::LookupPrivilegeValueW(nullptr, privilegeName, &privileges.Privileges[0].Luid))
        adjusted = ::AdjustTokenPrivileges(token, FALSE, &privileges, sizeof(privileges), nullptr, nullptr) &&
                   ::GetLastError() == ERROR_SUCCESS;
    const BOOL closed = ::CloseHandle(token);
    return adjusted && closed ? 1 : 0;
}
