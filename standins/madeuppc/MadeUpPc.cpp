#include "standins/madeuppc/MadeUpPc.h"

#include "base/Format.h"
#include "base/Text.h"

#include <objbase.h>

#include <charconv>
#include <cstring>
#include <cwctype>
#include <iterator>
#include <optional>
#include <vector>

namespace {

constexpr uint32_t kDefaultMask = 0x00FFFFFF;  // 255.255.255.0 in network order

std::wstring ReadValue(const std::wstring& path, const std::wstring& section, const wchar_t* key) {
    wchar_t value[512] = {};
    ::GetPrivateProfileStringW(section.c_str(), key, L"", value, static_cast<DWORD>(std::size(value)), path.c_str());
    std::wstring text = value;
    while (!text.empty() && std::iswspace(text.back())) text.pop_back();
    return text;
}

bool SectionExists(const std::wstring& path, const std::wstring& section) {
    wchar_t content[4] = {};
    return ::GetPrivateProfileSectionW(section.c_str(), content, static_cast<DWORD>(std::size(content)), path.c_str()) > 0;
}

bool SameWord(const std::wstring& a, const wchar_t* b) {
    return ::CompareStringOrdinal(a.c_str(), -1, b, -1, TRUE) == CSTR_EQUAL;
}

bool ParseNumber(std::wstring_view text, uint32_t maximum, uint32_t& value) {
    std::string ascii = base::WideToAnsi(text);
    const char* end = ascii.data() + ascii.size();
    auto [at, ec] = std::from_chars(ascii.data(), end, value);
    return ec == std::errc() && at == end && !ascii.empty() && value <= maximum;
}

// Dotted IPv4 text to network byte order.
bool ParseAddress(std::wstring_view text, uint32_t& address) {
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        const size_t dot = i < 3 ? text.find(L'.') : text.size();
        uint32_t part;
        if (dot == std::wstring_view::npos || !ParseNumber(text.substr(0, dot), 255, part)) return false;
        bytes[i] = static_cast<uint8_t>(part);
        text.remove_prefix(i < 3 ? dot + 1 : dot);
    }
    std::memcpy(&address, bytes, 4);
    return true;
}

// A value that is missing takes `fallback`; one that is there must parse.
bool ReadAddress(const std::wstring& path, const std::wstring& section, const wchar_t* key,
                 std::optional<uint32_t> fallback, uint32_t& address, std::wstring& error) {
    const std::wstring text = ReadValue(path, section, key);
    if (text.empty() && fallback) {
        address = *fallback;
        return true;
    }
    if (ParseAddress(text, address)) return true;
    error = base::Format(L"[%s] %s: \"%s\" is not an IPv4 address", section, key, text);
    return false;
}

GUID MadeUpGuid(int adapter) {
    GUID guid = {0x4D414445, 0x5550, 0x4350, {0x80, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(adapter)}};
    return guid;
}

// "profile;SSID;quality", the profile possibly empty.
bool ParseNetwork(std::wstring_view text, FakeNetwork& network) {
    const size_t first = text.find(L';');
    const size_t second = first == std::wstring_view::npos ? first : text.find(L';', first + 1);
    if (second == std::wstring_view::npos) return false;
    uint32_t quality;
    const std::wstring_view ssid = text.substr(first + 1, second - first - 1);
    if (ssid.empty() || !ParseNumber(text.substr(second + 1), 100, quality)) return false;
    network.profileName = std::wstring(text.substr(0, first));
    network.ssid = base::WideToAnsi(ssid);
    network.signalQuality = quality;
    return true;
}

bool LoadWifi(const std::wstring& path, const std::wstring& section, const GUID& guid, MadeUpPc& pc,
              std::wstring& error) {
    FakeWlanInterface& wifi = pc.wlan.Add(guid);
    wifi.profile = ReadValue(path, section, L"Profile");
    wifi.state = wifi.profile.empty() ? wlan_interface_state_disconnected : wlan_interface_state_connected;
    const std::wstring signal = ReadValue(path, section, L"Signal");
    uint32_t quality = 0;
    if (!signal.empty() && !ParseNumber(signal, 100, quality)) {
        error = base::Format(L"[%s] Signal: \"%s\" is not a number from 0 to 100", section, signal);
        return false;
    }
    wifi.signalQuality = wifi.profile.empty() ? 0 : quality;
    for (int n = 1;; ++n) {
        const std::wstring key = base::Format(L"Network%d", n);
        const std::wstring text = ReadValue(path, section, key.c_str());
        if (text.empty()) return true;
        FakeNetwork network;
        if (!ParseNetwork(text, network)) {
            error = base::Format(L"[%s] %s: \"%s\" is not profile;SSID;quality", section, key, text);
            return false;
        }
        wifi.networks.push_back(network);
    }
}

bool LoadAdapter(const std::wstring& path, int number, MadeUpPc& pc, std::wstring& error) {
    const std::wstring section = base::Format(L"Adapter%d", number);
    const std::wstring name = ReadValue(path, section, L"Name");
    if (name.empty()) {
        error = base::Format(L"[%s] has no Name", section);
        return false;
    }
    const std::wstring type = ReadValue(path, section, L"Type");
    const bool wifi = SameWord(type, L"WiFi");
    if (!wifi && !type.empty() && !SameWord(type, L"Ethernet")) {
        error = base::Format(L"[%s] Type: \"%s\" is neither WiFi nor Ethernet", section, type);
        return false;
    }
    uint32_t address = 0;
    uint32_t mask = 0;
    if (!ReadAddress(path, section, L"Address", std::nullopt, address, error) ||
        !ReadAddress(path, section, L"Mask", kDefaultMask, mask, error)) {
        return false;
    }
    GUID guid = MadeUpGuid(number);
    const std::wstring guidText = ReadValue(path, section, L"Guid");
    if (!guidText.empty() && ::CLSIDFromString(guidText.c_str(), &guid) != NOERROR) {
        error = base::Format(L"[%s] Guid: \"%s\" is not a GUID in braces", section, guidText);
        return false;
    }
    FakeAdapter& adapter =
        pc.net.Add(GuidName(guid), name, wifi ? IF_TYPE_IEEE80211 : IF_TYPE_ETHERNET_CSMACD, address);
    const std::wstring description = ReadValue(path, section, L"Description");
    if (!description.empty()) adapter.description = description;
    pc.net.ipRows.push_back(FakeNetworkApi::PrimaryRow(address, mask));
    pc.net.hostAddresses.push_back(address);
    return !wifi || LoadWifi(path, section, guid, pc, error);
}

}  // namespace

bool LoadMadeUpPc(const std::wstring& path, MadeUpPc& pc, std::wstring& error) {
    // The profile functions look for a bare name in the Windows folder.
    wchar_t full[MAX_PATH] = {};
    const DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    const DWORD attributes = length > 0 && length < MAX_PATH ? ::GetFileAttributesW(full) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = base::Format(L"%s: no such file", path);
        return false;
    }
    const std::wstring file = full;
    for (int n = 1; SectionExists(file, base::Format(L"Adapter%d", n)); ++n) {
        if (!LoadAdapter(file, n, pc, error)) return false;
    }
    if (pc.net.adapters.empty()) {
        error = base::Format(L"%s: no [Adapter1]", path);
        return false;
    }
    return ReadAddress(file, L"PC", L"Route", pc.net.hostAddresses.front(), pc.net.routeAnswer, error);
}

void BuildDefaultMadeUpPc(MadeUpPc& pc) {
    const GUID wifiGuid = MadeUpGuid(1);
    const uint32_t wifiAddress = Ipv4(192, 168, 10, 5);
    const uint32_t ethernetAddress = Ipv4(10, 0, 0, 5);
    pc.net.Add(GuidName(wifiGuid), L"Wi-Fi", IF_TYPE_IEEE80211, wifiAddress).description =
        L"Made-up Wireless LAN Adapter";
    pc.net.Add(GuidName(MadeUpGuid(2)), L"Ethernet", IF_TYPE_ETHERNET_CSMACD, ethernetAddress).description =
        L"Made-up Gigabit Ethernet Adapter";
    pc.net.ipRows = {FakeNetworkApi::PrimaryRow(wifiAddress, kDefaultMask),
                     FakeNetworkApi::PrimaryRow(ethernetAddress, Ipv4(255, 0, 0, 0))};
    pc.net.hostAddresses = {wifiAddress, ethernetAddress};
    pc.net.routeAnswer = wifiAddress;

    FakeWlanInterface& wifi = pc.wlan.Add(wifiGuid);
    wifi.state = wlan_interface_state_connected;
    wifi.profile = L"home";
    wifi.signalQuality = 70;
    wifi.networks = {{L"home", "home", -1, dot11_BSS_type_infrastructure, 70},
                     {L"Office-5G", "Office-5G", -1, dot11_BSS_type_infrastructure, 55},
                     {L"", "cafe", -1, dot11_BSS_type_infrastructure, 30}};
}

void InstallMadeUpPc(MadeUpPc& pc) {
    SetWlanApi(&pc.wlan);
    SetNetworkApi(&pc.net);
}
