#include "app/LostDeviceBalloons.h"

#include "base/Format.h"
#include "core/device/DeviceRecords.h"

#include <algorithm>

namespace {

constexpr std::wstring_view kEllipsis = L"...";

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

bool LostDeviceBalloons::Record(const LostDevice& device, ULONGLONG nowMs) {
    // Episodes that ended long ago are news no more either way.
    std::erase_if(told_, [&](const Told& t) { return nowMs - t.lastReportMs > kQuietGapMs; });
    auto it = std::find_if(told_.begin(), told_.end(),
                           [&](const Told& t) { return IsSameIdentity(t.identity, device.identity); });
    if (device.status == STATUS_ABLE_TO_CONNECT) {
        // A lost connection is reported once, when it happens; whatever the device
        // reports after a reconnect is news again.
        if (it != told_.end()) told_.erase(it);
        return true;
    }
    if (it == told_.end()) {
        told_.push_back({device.identity, device.status, nowMs});
        return true;
    }
    const bool news = it->status != device.status;
    it->status = device.status;
    it->lastReportMs = nowMs;
    return news;
}

std::optional<LostDeviceBalloon> LostDeviceBalloons::Take(const std::vector<LostDeviceNotice>& notices,
                                                          ULONGLONG nowMs) {
    std::vector<const LostDevice*> news;
    for (const LostDeviceNotice& notice : notices) {
        for (const LostDevice& device : notice.devices) {
            if (Record(device, nowMs)) news.push_back(&device);
        }
    }
    if (news.empty()) return std::nullopt;
    LostDeviceBalloon balloon;
    balloon.several = news.size() > 1;
    if (!balloon.several) balloon.displayName = news[0]->displayName;
    balloon.error = std::any_of(news.begin(), news.end(),
                                [](const LostDevice* d) { return d->status != STATUS_ABLE_TO_CONNECT; });
    return balloon;
}

void LostDeviceBalloons::Forget(const DeviceIdentity& device) {
    std::erase_if(told_, [&](const Told& t) { return IsSameIdentity(t.identity, device); });
}

std::wstring LostBalloonTitle(std::wstring_view format, std::wstring_view name, size_t capacity) {
    std::wstring title = base::Format(format, name);
    if (capacity == 0 || title.size() < capacity) return title;
    const size_t frame = base::Format(format, std::wstring_view()).size();
    const size_t room = capacity - 1;
    if (frame + kEllipsis.size() >= room) {
        title.resize(room);
        return title;
    }
    std::wstring shortName(name.substr(0, room - frame - kEllipsis.size()));
    // Half a character pair would show as a box.
    if (!shortName.empty() && IsHighSurrogate(shortName.back())) shortName.pop_back();
    shortName += kEllipsis;
    return base::Format(format, shortName);
}
