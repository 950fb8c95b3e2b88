// Installing, checking and removing one device driver that an INF file describes: the
// DRIVER entries of a component list. The device and driver-store calls go through
// DriverDevices.h.
//
// A removal takes away every device of the driver's hardware id, its staged packages
// (through the driver store: difxapi.dll when the request names one, else
// SetupUninstallOEMInfW) and its driver files: the files the INF copies, in the system's
// drivers folder, and nothing else; a file Windows protects as its own stays, and one in
// use goes at the restart. It also works when the driver files are gone from beside the
// component list; the INF itself must be there, since nothing else says which driver is
// the product's.
#pragma once

#include <windows.h>

#include <cstddef>

#include "uninstaller/support/UninstallRecords.h"
#include "uninstaller/support/components/ResultCode.h"

// Runs the request's mode (ComponentMode): INSTALL, UNINSTALL, VCHECK (7 older, 8 same,
// 9 newer installed), ICHECK (13 installed, 12 not), and STOP or 0 (the checks only).
// `window` is the parent of the system's driver-installation windows. The outcome is
// `*result`: 10 when a restart is due (also for a driver file in use, which goes at the
// restart), 11 when a device of the Kovrel driver is in use, 3 for an INF that names no
// source files (also one without a [SourceDisksFiles] section), 2 for a missing INF or
// one whose file or service names are not plain file names (or, except for a removal, a
// missing driver file), 6 when the devices (for a network transport, the services) or
// the versions could not be read, 15 when a removal leaves a device, a staged package or
// a driver file behind (or cannot list the staged packages). Returns 1 when the run
// ended at a check (codes 3, 7, 8, 9, 11, 12, 13), else 0; without `result` nothing
// happens.
int ZvSetupDriver(HWND window, const DriverRequest* request, ResultCode* result);

// The file that a service's "ImagePath" names: a full path (also behind "\??\") as it
// is, one that names SystemRoot below the SystemRoot folder, any other below the
// system's Windows folder. False when there is no path or it does not fit.
bool DriverImageFilePath(const wchar_t* imagePath, wchar_t* path, size_t capacity);
