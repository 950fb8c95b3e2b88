// Environment variables as the machine defines them for every user. The uninstaller runs
// with administrator rights in the environment of the user who started it, and that
// user's own variables (HKCU\Environment: TEMP, TMP and any other) are written by the
// user's unelevated programs. A path the elevated run writes to or starts a program from
// is therefore expanded with the machine's variables only.
#pragma once

#include <string>

// Replaces each %NAME% of `text` by the machine's value of NAME (the system variables
// that Windows gives a process started without a user); a name the machine does not
// define stays as written, "%NAME%". False when the machine's variables cannot be had.
bool ExpandMachineVariables(const wchar_t* text, std::wstring* expanded);
