// The simulated world of the stand-in library: the units it pretends to reach, the
// USB device interfaces plugged into them, and the faults a test asked for. Built
// from a scenario INI file or from the built-in demo world (see README.md).
#pragma once

#include "core/device/DeviceRecords.h"

#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kovrel {

// The library's calls, in the order of their ordinals; also indexes per-call delays.
enum class Call { SearchServers, GetDeviceList, GetDeviceStatus, SetCookie, ConnectDevice, DisconnectDevice,
                  GetUnitWlanInfo, Count };
const char* CallName(Call call);

struct SimInterface {
    UsbDeviceRecord record{};
    int status = STATUS_ABLE_TO_CONNECT;  // as other users see it; 2 is reported instead while we hold it
    bool failConnect = false;
    bool failDisconnect = false;
    bool loseConnection = false;          // drops our connection when the scenario is read
    bool heldByThisPc = false;
};

struct SimUnit {
    ServerRecord record{};
    bool answersAll = true;
    std::vector<DWORD> answers;           // directed broadcasts it answers, network byte order
    std::string wlanMode = "AP";
    int mainChannel = 0;
    int subChannel = 0;
    int rssi = 0;
    std::optional<std::string> wlanText;  // replaces the formatted Wi-Fi text verbatim
    bool failDeviceList = false;
    bool failWlanInfo = false;
    std::optional<DWORD> reportedDeviceCount;
    std::vector<SimInterface> interfaces;

    bool Answers(const DWORD* broadcasts, DWORD count) const;
    // Appends an interface and gives it the unit's next interface number as the
    // library's own value, which the program keeps but never reads.
    void AddInterface(SimInterface iface);
};

struct Scenario {
    std::vector<SimUnit> units;
    bool failSearch = false;
    std::optional<DWORD> reportedSearchCount;
    std::array<DWORD, static_cast<size_t>(Call::Count)> delayMs{};
    // Windows' notice after a mass-storage interface is connected or disconnected.
    bool deviceNotice = true;
    DWORD deviceNoticeDelayMs = 0;

    SimUnit* FindUnit(DWORD address);
    // Takes over this PC's connections from the world it replaces: an interface stays
    // held when it still exists on the same unit, is free and is not told to lose it.
    void CarryConnectionsFrom(const Scenario& previous);
};

// Record identity as the program compares it: the three texts, both identifiers and
// the whole class word; the library's own two values take no part.
bool SameInterface(const UsbDeviceRecord& a, const UsbDeviceRecord& b);
// Unit identity for our connections: the MAC and IPv4 address.
bool SameUnit(const ServerRecord& a, const ServerRecord& b);

// Texts are ANSI-code-page bytes, cut at the field's end; a text that fills its
// field is stored without a terminating zero.
ServerRecord MakeServerRecord(const std::array<uint8_t, 6>& mac, DWORD address, std::string_view model,
                              std::string_view host);
UsbDeviceRecord MakeInterfaceRecord(std::string_view key, std::string_view product, std::string_view speed,
                                    uint16_t interfaceClass, uint16_t id1, uint16_t id2);

// Network-byte-order value of a dotted IPv4 text; nothing when it is not one.
std::optional<DWORD> ParseIpv4(std::wstring_view text);
std::string FormatIpv4(DWORD address);

Scenario ReadScenarioFile(const std::wstring& path);
Scenario DemoScenario();

}  // namespace kovrel
