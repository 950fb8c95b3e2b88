// One automatic-connection pass: the device list's rows in order, connecting each device
// that is able to connect and not on the list of devices the user disconnected. The
// rules only; the main dialog does the copying, asking and connecting (AutoConnectRows).
#pragma once

#include "app/DeviceRow.h"

#include <string>

class AutoConnectRows {
public:
    virtual ~AutoConnectRows() = default;
    // The row as it is now; false past the last row.
    virtual bool CopyRow(int row, ChosenDevice& out) = 0;
    // The worker has no command pending.
    virtual bool IsIdle() const = 0;
    // The product name is on the non-auto-connect list.
    virtual bool IsNonAutoConnect(const std::wstring& productName) const = 0;
    // Connects the device as chosen (no confirmation): hands the command over with its
    // identity and runs the progress dialog. False when the pass must end here (an exit
    // has begun or Windows is ending the session, or no command may be handed over now).
    virtual bool Connect(const ChosenDevice& device) = 0;
};

// Walks the rows 0, 1, 2, ...: a row whose device is able to connect counts as
// connectable; when the worker is idle it is either counted as listed (on the
// non-auto-connect list) or connected. Returns 3 when every connectable row was listed
// (so also when there was none), else 2 when the last row walked was connectable and 1
// when it was not. A pass that ends early returns what it has so far.
int RunAutoConnectPass(AutoConnectRows& rows);
