// The uninstaller's process exit codes, so that a deployment tool can tell a removal
// from a refusal or a failure.
#pragma once

enum UninstallExitCode : int {
    EXIT_REMOVED = 0,       // the product was removed (first stage)
    EXIT_SECOND_STAGE = 1,  // the second stage ran
    EXIT_RESTART_DUE = 2,   // instead of 0 or 1: removed, and a restart is due that will not be
                            // made ("-t" was given, or the user chose to restart later)
    EXIT_DECLINED = 3,      // the user declined the confirmation
    EXIT_REFUSED = 4,       // refused before anything was removed: no or bad INI, rights, a running
                            // application, the Kovrel device in use, another instance
    EXIT_FAILED = 5,        // failed part-way: something may have been removed already
};
