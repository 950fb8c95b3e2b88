// Reading of the unit's Wi-Fi state text
// "WLANMODE=%s\n\rMAINCHAN=%d\n\rSUBCHAN=%d\n\rRSSI=%d".
#pragma once

#include <cstdint>
#include <string_view>

struct UnitWlanValues {
    int apMode = 0;            // 1 when the mode text is exactly "AP"
    uint8_t mainChannel = 0;   // low 8 bits of each number
    uint8_t subChannel = 0;
    uint8_t rssi = 0;
};

// The mode field holds at most this many characters (a 10-byte text field).
constexpr size_t kUnitWlanModeMax = 9;

// Follows the text as the scanf pattern above reads it: the whitespace in the pattern
// matches any run of whitespace, the mode is a run of non-blanks, a number is an
// optional sign and decimal digits, and anything after the last number is ignored.
// False, leaving `out` as it was, when any of the four fields is missing or malformed
// or the mode is longer than its field.
bool ParseUnitWlanText(std::string_view text, UnitWlanValues& out);
