// Which lost-device notices the user hears of, as one tray balloon.
//
// The worker reports a connected device that answers with another user's or an error
// status on every poll (about once a second) for as long as that lasts, and a lost
// connection once. The user is told once per device and change of its state: a device
// reported again in the state it was last reported in stays quiet, unless it has not
// been reported for a while (the episode ended and a new one began). Everything taken on
// one WM_DEVICE_LOST makes at most one balloon, since a tray icon shows one at a time.
// Devices are told apart by identity, never by row: rows move with every search.
//
// Pure logic with the time handed in, so tests need no clock.
#pragma once

#include "core/worker/LostDeviceNotices.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

struct LostDeviceBalloon {
    // More than one device: the title "Multi-devices were diconnected." names none.
    bool several = false;
    // The one device's display name (8-bit text in the ANSI code page) when not several.
    std::string displayName;
    // Some device reports an error or another user rather than a lost connection: the
    // text about an unstable network, with the error icon.
    bool error = false;
};

class LostDeviceBalloons {
public:
    // A device not reported for this long starts a new episode: longer than a poll
    // cycle with slow library calls, shorter than a user's patience.
    static constexpr ULONGLONG kQuietGapMs = 15000;

    // The balloon for the notices taken on one WM_DEVICE_LOST at `nowMs`, or none when
    // every device in them was told of already in the same state.
    std::optional<LostDeviceBalloon> Take(const std::vector<LostDeviceNotice>& notices, ULONGLONG nowMs);
    // The user connected or disconnected the device: its next report is news.
    void Forget(const DeviceIdentity& device);

private:
    struct Told {
        DeviceIdentity identity;
        int status;
        ULONGLONG lastReportMs;
    };
    // True when the report is news; records it either way.
    bool Record(const LostDevice& device, ULONGLONG nowMs);

    std::vector<Told> told_;
};

// The balloon's title: `format` (string 2500, a "%s" for the name) with the display
// name, cut with "..." inside the quotes so that the whole title fits `capacity`
// characters, terminator included.
std::wstring LostBalloonTitle(std::wstring_view format, std::wstring_view name, size_t capacity);
