// What each WM_DEVICE_LOST is about, beside the row its wParam carries: the devices by
// identity and name, as the poll saw them. Rows move whenever a search merges, so by
// the time the window handles the message its row may show another device or none.
//
// The worker queues a notice just before it posts the message; the window takes every
// notice queued so far when a WM_DEVICE_LOST arrives. A message whose notice was taken
// with an earlier one finds nothing new, so no notice is handled twice. Only the newest
// notices are kept, so a window that never takes them costs nothing.
//
// Threads: the worker pushes, the user interface takes; both under the queue's own
// lock, a leaf of the lock order (nothing else is taken or called while it is held).
// Notices are copies of records: no pointer into the model crosses the threads.
#pragma once

#include "core/worker/WorkerModel.h"

#include <windows.h>

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

struct LostDevice {
    DeviceIdentity identity;
    // CUsbDevice::GetDisplayName of the device: 8-bit text in the ANSI code page.
    std::string displayName;
    // The status the poll read: 1 when the connection was lost, else what the device
    // reports instead of 2 (3 another user, 4 network error, or an unexpected value).
    int status = 0;
};

struct LostDeviceNotice {
    // The message's wParam and lParam: (row, 0) a connected row reports a status other
    // than 1 or 2; (row, -1) one connected row lost; (-1, -1) several lost in one poll.
    int row = -1;
    LPARAM reason = 0;
    // The one device of the row, or every device lost in that poll.
    std::vector<LostDevice> devices;
};

class LostDeviceNotices {
public:
    static constexpr size_t kMaxKept = 64;

    // Queues a notice; beyond kMaxKept the oldest goes.
    void Push(LostDeviceNotice notice);
    // Every notice queued since the last take, oldest first.
    std::vector<LostDeviceNotice> TakeAll();

private:
    std::mutex lock_;
    std::deque<LostDeviceNotice> notices_;
};
