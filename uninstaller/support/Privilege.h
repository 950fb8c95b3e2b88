// Token privileges of the running process.
#pragma once

// Enables (1) or disables (0) one privilege such as "SeRestorePrivilege" in the
// process token. 1 when the adjustment call succeeded, which it also does when the
// process does not hold the privilege at all.
int EnablePrivilege(const wchar_t* privilegeName, int enable);
