// Token privileges of the running process.
#pragma once

// Enables (1) or disables (0) one privilege such as "SeRestorePrivilege" in the
// process token. 1 when it was adjusted; 0 also when the process does not hold the
// privilege at all (a standard user's token has no restore privilege).
int EnablePrivilege(const wchar_t* privilegeName, int enable);
