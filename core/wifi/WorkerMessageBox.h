// The message boxes that the worker thread shows itself: the easy-connection switch's
// two errors, which stay on screen while the worker waits for the user.
//
// Their texts belong to the application's string table (English and Japanese), which
// the core does not own: the core names a text by its string id and passes the
// English format along, and the box in force decides what the user reads. The
// system's box loads the id from the program's resources and falls back to the
// English format when the program has no such string, and shows it without an owner,
// in front (framework/MessageBoxApi.h); the application may install a box of its own,
// and tests install one that records instead of showing.
#pragma once

#include <windows.h>

#include <string_view>

class WorkerMessageBox {
public:
    virtual ~WorkerMessageBox() = default;
    // The text of string `textId` (a format with one "%s", filled with `argument`), or
    // `englishFormat` when there is no such string; `type` as for MessageBox. Returns
    // MessageBox's answer.
    virtual int Show(UINT textId, std::wstring_view englishFormat, std::wstring_view argument, UINT type) = 0;
};

// The box in force: the system's unless another was installed.
WorkerMessageBox& GetWorkerMessageBox();
// Installs `box` (null: the system's again). Only while the worker is not running.
void SetWorkerMessageBox(WorkerMessageBox* box);
