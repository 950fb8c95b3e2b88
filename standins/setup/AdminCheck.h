// The rights check of the set-up library: is the caller an administrator?
#pragma once

#include <windows.h>

namespace setup {

// True when the calling thread's token (its impersonation token, else the process's)
// holds the Administrators group enabled. Under User Account Control a token that is
// not elevated holds the group for deny only, so it counts as no administrator.
// `detail` receives 0, ERROR_ACCESS_DENIED when the group is not held, or the Win32
// error code of the call that failed, in which case the answer is false.
bool IsAdministrator(DWORD* detail);

}  // namespace setup
