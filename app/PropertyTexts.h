// The texts of the device property window, from the records as the library delivers
// them: pure functions, so their rules are tested without a window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

// "%02X:%02X:%02X:%02X:%02X:%02X", the bytes in record order.
std::wstring MacAddressText(const uint8_t (&mac)[6]);
// Dotted IPv4 from the record's bytes (network order).
std::wstring DottedAddress(const uint8_t (&address)[4]);
// "%d+(%d)ch %s", the band "2.4GHz" below channel 36, else "5GHz".
std::wstring ChannelText(int mainChannel, int subChannel);
// By the speed text's first letter: 'H' high speed, 'F' full speed, anything else low.
std::wstring TransferSpeedText(std::string_view speedText);
// The mode's string id: access point mode when `apMode` is non-zero, else station mode.
UINT ModeTextId(int apMode);
