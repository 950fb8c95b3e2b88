#include "app/AutoConnectPass.h"

#include "core/device/DeviceRecords.h"

int RunAutoConnectPass(AutoConnectRows& rows) {
    int result = 0;
    int connectable = 0;
    int listed = 0;
    ChosenDevice device;
    for (int row = 0; rows.CopyRow(row, device); ++row) {
        result = 1;
        if (device.noDevice || device.status != STATUS_ABLE_TO_CONNECT) continue;
        ++connectable;
        // A busy worker means neither: the row is tried again by the next pass.
        if (rows.IsIdle()) {
            if (rows.IsNonAutoConnect(device.productName)) {
                ++listed;
            } else if (!rows.Connect(device)) {
                result = 2;
                break;
            }
        }
        result = 2;
    }
    return listed == connectable ? 3 : result;
}
