// The signal-level picture (0 to 5) for a signal quality or a unit's RSSI (0 to 100
// and above): below 10 is 0, then one level per 18 points, 82 and above 5.
#pragma once

constexpr int SignalLevel(int quality) {
    if (quality < 10) return 0;
    if (quality >= 100) return 5;
    return (quality - 10) / 18 + 1;
}
