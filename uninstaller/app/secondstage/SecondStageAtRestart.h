// What the second stage removes, left to Windows' next start instead. When Windows ends
// the session after the removal, the process may end as soon as its windows have answered
// WM_ENDSESSION: the hand-over, which starts as the main window is destroyed, would never
// run, and the program, its INI files and the listed folders would stay while the
// product's Uninstall entry is already gone, so that the removal could not be run again.
// So the answer itself deals with them, and then no hand-over follows.
#pragma once

#include "uninstaller/support/UninstallRecords.h"

// The first stage's program and INI files go at once where they can, as the second stage
// would delete them; one in use (the running program) is left to the next start, renamed
// in its folder first where it can be (ListedFile.h). Then every listed folder, in the
// second stage's order and with each parent up to a protected one (FolderRemoval.h), is
// scheduled for the next start: each once, deepest first, and only as verified
// (VerifiedPath.h); a folder reached through a link is kept, and so is everything above
// it. Windows deletes them in that order, a folder only when it is empty by then. Nothing
// waits and nothing is shown. False when the program or an INI file neither went nor was
// left to the restart.
bool LeaveSecondStageToRestart(const UninstallState* state);
