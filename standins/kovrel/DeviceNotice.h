// Windows' own notice that a drive arrived or went away, which a program waits for
// after it has connected or disconnected a USB mass-storage device.
#pragma once

#include <windows.h>

namespace kovrel {

enum class DeviceChange { Arrival, RemoveComplete };

// Sends WM_DEVICECHANGE (DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE with a volume
// record) to every top-level window of this process after `delayMs`, from a thread of
// its own, and returns at once.
void AnnounceDeviceChange(DeviceChange change, DWORD delayMs);

}  // namespace kovrel
