// The COM ports of the PC, and the clearing of the Kovrel driver's COM-port information
// before its COM-port driver (Dumar) is removed: after the clear request the driver
// takes its virtual ports away, and the removal waits until they are gone.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

struct ComPort {
    std::wstring portName;      // "COM3"
    std::wstring friendlyName;  // "Dumar Driver (COM3)"
};

// The present devices of the Ports setup class in the current hardware profile whose
// port name begins with "COM", up to `maximum` of them. Returns their number.
int EnumComPorts(std::vector<ComPort>* ports, size_t maximum);

// What Kovrel_AllClearComInfo found. A device that cannot be opened holds nothing to
// clear, but the caller learns of it, and of a request the driver refused.
enum ClearComInfoResult {
    CLEAR_COM_TIMED_OUT = 0,       // the Dumar ports were still there at the last look
    CLEAR_COM_CLEARED = 1,         // the request was taken and no Dumar port is left
    CLEAR_COM_NO_DEVICE = 2,       // the Kovrel device could not be opened
    CLEAR_COM_REQUEST_FAILED = 3,  // the driver refused the clear request
};

// Sends the clear request to the Kovrel device, then looks for ports whose friendly name
// begins with "dumar driver" (without regard to case) until none is left.
ClearComInfoResult Kovrel_AllClearComInfo();

// How often and how long Kovrel_AllClearComInfo looks: `looks` times, waiting
// `intervalMs` after each look that still finds a Dumar port.
struct ComPortPolling {
    DWORD intervalMs;
    DWORD looks;
};
ComPortPolling DefaultComPortPolling();
void SetComPortPolling(const ComPortPolling& polling);
