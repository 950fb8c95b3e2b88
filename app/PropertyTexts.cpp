#include "app/PropertyTexts.h"

#include "app/res/resource.h"
#include "base/Format.h"

namespace {

constexpr int kFirst5GHzChannel = 36;

}  // namespace

std::wstring MacAddressText(const uint8_t (&mac)[6]) {
    return base::Format(L"%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

std::wstring DottedAddress(const uint8_t (&address)[4]) {
    return base::Format(L"%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
}

std::wstring ChannelText(int mainChannel, int subChannel) {
    return base::Format(L"%d+(%d)ch %s", mainChannel, subChannel,
                        mainChannel < kFirst5GHzChannel ? L"2.4GHz" : L"5GHz");
}

std::wstring TransferSpeedText(std::string_view speedText) {
    const char first = speedText.empty() ? '\0' : speedText.front();
    if (first == 'H') return L"High Speed(480Mbps)";
    if (first == 'F') return L"Full Speed(12Mbps)";
    return L"Low Speed(1.5Mbps)";
}

UINT ModeTextId(int apMode) { return apMode != 0 ? IDS_ACCESS_POINT_MODE : IDS_STATION_MODE; }
