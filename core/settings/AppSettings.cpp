#include "core/settings/AppSettings.h"

#include "base/Format.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr wchar_t kConfig[] = L"Config";
constexpr wchar_t kConnect[] = L"Connect";

std::wstring NameEntry(int index) { return base::Format(L"nonAutoConnectDeviceName%04d", index); }
std::wstring FriendlyNameEntry(size_t index) { return base::Format(L"friendlyName%d", index); }
std::wstring NetworkEntry(size_t index) { return base::Format(L"network%d", index); }

int Flag(const ProfileSection& section, const wchar_t* entry, uint32_t defaultValue) {
    return section.GetInt(entry, defaultValue) != 0 ? 1 : 0;
}

}  // namespace

AppSettings::AppSettings() : profile_(RegistryProfile::ForProgram(L"Corvell")) {}

AppSettings& AppSettings::GetInstance() {
    static AppSettings settings;
    return settings;
}

void AppSettings::Load() {
    // The two lists the worker reads are gathered into locals and appended at the end,
    // so that no registry call runs under the lock.
    const ProfileSection config = profile_.OpenSection(kConfig);
    isMinimizeOnBoot = Flag(config, L"isMinimizeOnBoot", 1);
    isResident = Flag(config, L"isResident", 1);
    isCookieNotAvailable = Flag(config, L"isCookieNotAvailable", 0);
    isBroadcastEnable = Flag(config, L"isBroadcastEnable", 0);
    isBGScanOffDisable = Flag(config, L"isBGScanOffDisable", 0);
    isMStreamingOnDisable = Flag(config, L"isMStreamingOnDisable", 0);
    nonAutoConnectDeviceNumber = static_cast<int>(config.GetInt(L"nonAutoConnectDeviceNumber", 0));
    isAutoConnectSetting = Flag(config, L"isAutoConnectSetting", 1);

    // Save never writes more names than the cap, so a larger stored count is damage;
    // trusting it would mean up to two thousand million registry reads.
    const int names = std::min(nonAutoConnectDeviceNumber, kMaxNonAutoConnectNames);
    for (int i = 0; i < names; ++i) {
        nonAutoConnectDeviceName.push_back(config.GetString(NameEntry(i).c_str(), L""));
    }

    std::vector<uint8_t> bytes;
    std::vector<uint32_t> addresses;
    if (config.GetBinary(L"BroadcastAddress", bytes)) {
        for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
            uint32_t address;
            std::memcpy(&address, bytes.data() + at, sizeof address);
            addresses.push_back(address);
        }
    }

    const ProfileSection connect = profile_.OpenSection(kConnect);
    std::vector<S_EASYCONNECT> pairs;
    for (size_t i = 0;; ++i) {
        S_EASYCONNECT pair{connect.GetString(FriendlyNameEntry(i).c_str(), L""),
                           connect.GetString(NetworkEntry(i).c_str(), L"")};
        if (pair.friendlyName.empty()) break;
        if (!pair.network.empty()) pairs.push_back(std::move(pair));
    }

    std::lock_guard guard(lock_);
    BroadcastAddress.insert(BroadcastAddress.end(), addresses.begin(), addresses.end());
    for (S_EASYCONNECT& pair : pairs) easyConnectList.push_back(std::move(pair));
}

void AppSettings::Save() {
    // This thread is the only writer of the lists, so reading them here needs no lock.
    ProfileSection config = profile_.OpenSection(kConfig);
    config.WriteInt(L"isMinimizeOnBoot", isMinimizeOnBoot ? 1 : 0);
    config.WriteInt(L"isResident", isResident ? 1 : 0);
    config.WriteInt(L"isCookieNotAvailable", isCookieNotAvailable ? 1 : 0);
    config.WriteInt(L"isBroadcastEnable", isBroadcastEnable ? 1 : 0);
    config.WriteInt(L"isBGScanOffDisable", isBGScanOffDisable ? 1 : 0);
    config.WriteInt(L"isMStreamingOnDisable", isMStreamingOnDisable ? 1 : 0);
    config.WriteInt(L"isAutoConnectSetting", isAutoConnectSetting ? 1 : 0);

    const int names =
        static_cast<int>(std::min<size_t>(nonAutoConnectDeviceName.size(), kMaxNonAutoConnectNames));
    for (int i = 0; i < names; ++i) {
        config.WriteString(NameEntry(i).c_str(), nonAutoConnectDeviceName[static_cast<size_t>(i)]);
    }
    config.WriteInt(L"nonAutoConnectDeviceNumber", static_cast<uint32_t>(names));

    config.WriteBinary(L"BroadcastAddress", BroadcastAddress.data(), BroadcastAddress.size() * sizeof(uint32_t));

    ProfileSection connect = profile_.OpenSection(kConnect);
    const size_t pairs = easyConnectList.size();
    for (size_t i = 0; i < pairs; ++i) {
        connect.WriteString(FriendlyNameEntry(i).c_str(), easyConnectList[i].friendlyName);
        connect.WriteString(NetworkEntry(i).c_str(), easyConnectList[i].network);
    }
    // Ends the list here, whatever an earlier, longer save left behind it.
    connect.WriteString(FriendlyNameEntry(pairs).c_str(), L"");
}

bool AppSettings::IsNonAutoConnect(std::wstring_view productName) const {
    return std::find(nonAutoConnectDeviceName.begin(), nonAutoConnectDeviceName.end(), productName) !=
           nonAutoConnectDeviceName.end();
}

void AppSettings::RemoveNonAutoConnect(std::wstring_view productName) {
    std::erase(nonAutoConnectDeviceName, productName);
}

void AppSettings::AddEasyConnect(std::wstring_view friendlyName, std::wstring_view network) {
    std::lock_guard guard(lock_);
    easyConnectList.push_back({std::wstring(friendlyName), std::wstring(network)});
}
