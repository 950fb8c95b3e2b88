#include "standins/setup/AdminCheck.h"

namespace setup {

bool IsAdministrator(DWORD* detail) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof(sid);
    if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &sidSize)) {
        *detail = ::GetLastError();
        return false;
    }
    BOOL member = FALSE;
    if (!::CheckTokenMembership(nullptr, sid, &member)) {
        *detail = ::GetLastError();
        return false;
    }
    *detail = member ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    return member != FALSE;
}

}  // namespace setup
