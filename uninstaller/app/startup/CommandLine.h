// The uninstaller's switches. The command line is cut into tokens at blanks (0x20 only:
// tabs and quotes mean nothing), and only a token's first two characters count,
// without regard to case: "-silent" is "-s".
//   -r  restart Windows at the end        -s  silent: no window, no confirmation, no box
//   -d  log ("-dlog", "-dout", "-dqa")     -t  no restart; exit code 2 when one is due
//   -u  the second stage (given by the first stage to its copy)
#pragma once

#include "uninstaller/support/UninstallRecords.h"

// Applies the switches to the state and the log flags; true when "-u" was given. The
// whole line is read, however long: a cut line could cut a switch into another one.
bool ParseCommandLine(UninstallState* state, const char* commandLine);
