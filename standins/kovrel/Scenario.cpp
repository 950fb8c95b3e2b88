#include "standins/kovrel/Scenario.h"

#include "base/Format.h"
#include "base/Text.h"

#include <algorithm>
#include <cstring>

namespace kovrel {
namespace {

template <size_t N>
void PutField(char (&field)[N], std::string_view text) {
    std::memcpy(field, text.data(), std::min(N, text.size()));
}

}  // namespace

const char* CallName(Call call) {
    switch (call) {
    case Call::SearchServers: return "SearchServers";
    case Call::GetDeviceList: return "GetDeviceList";
    case Call::GetDeviceStatus: return "GetDeviceStatus";
    case Call::SetCookie: return "SetCookie";
    case Call::ConnectDevice: return "ConnectDevice";
    case Call::DisconnectDevice: return "DisconnectDevice";
    case Call::GetUnitWlanInfo: return "GetUnitWlanInfo";
    case Call::Count: break;
    }
    return "?";
}

bool SimUnit::Answers(const DWORD* broadcasts, DWORD count) const {
    if (answersAll) return count > 0;
    for (DWORD i = 0; i < count; ++i) {
        if (std::find(answers.begin(), answers.end(), broadcasts[i]) != answers.end()) return true;
    }
    return false;
}

void SimUnit::AddInterface(SimInterface iface) {
    iface.record.libraryInt = static_cast<uint32_t>(interfaces.size() + 1);
    interfaces.push_back(iface);
}

SimUnit* Scenario::FindUnit(DWORD address) {
    for (SimUnit& unit : units) {
        if (std::memcmp(unit.record.ipAddress, &address, sizeof(address)) == 0) return &unit;
    }
    return nullptr;
}

void Scenario::CarryConnectionsFrom(const Scenario& previous) {
    for (SimUnit& unit : units) {
        for (const SimUnit& old : previous.units) {
            if (!SameUnit(unit.record, old.record)) continue;
            for (SimInterface& iface : unit.interfaces) {
                if (iface.status != STATUS_ABLE_TO_CONNECT || iface.loseConnection) continue;
                for (const SimInterface& before : old.interfaces) {
                    if (before.heldByThisPc && SameInterface(iface.record, before.record)) {
                        iface.heldByThisPc = true;
                        break;
                    }
                }
            }
            break;
        }
    }
}

bool SameInterface(const UsbDeviceRecord& a, const UsbDeviceRecord& b) {
    return base::FieldText(a.keyText) == base::FieldText(b.keyText) &&
           base::FieldText(a.productName) == base::FieldText(b.productName) &&
           base::FieldText(a.speedText) == base::FieldText(b.speedText) && a.usbId1 == b.usbId1 &&
           a.usbId2 == b.usbId2 && a.interfaceClass == b.interfaceClass;
}

bool SameUnit(const ServerRecord& a, const ServerRecord& b) {
    return std::memcmp(a.macAddress, b.macAddress, sizeof(a.macAddress)) == 0 &&
           std::memcmp(a.ipAddress, b.ipAddress, sizeof(a.ipAddress)) == 0;
}

ServerRecord MakeServerRecord(const std::array<uint8_t, 6>& mac, DWORD address, std::string_view model,
                              std::string_view host) {
    ServerRecord r{};
    std::memcpy(r.macAddress, mac.data(), mac.size());
    std::memcpy(r.ipAddress, &address, sizeof(address));
    PutField(r.modelName, model);
    PutField(r.hostName, host);
    return r;
}

UsbDeviceRecord MakeInterfaceRecord(std::string_view key, std::string_view product, std::string_view speed,
                                    uint16_t interfaceClass, uint16_t id1, uint16_t id2) {
    UsbDeviceRecord r{};
    PutField(r.keyText, key);
    PutField(r.productName, product);
    PutField(r.speedText, speed);
    r.interfaceClass = interfaceClass;
    r.usbId1 = id1;
    r.usbId2 = id2;
    return r;
}

std::optional<DWORD> ParseIpv4(std::wstring_view text) {
    uint8_t bytes[4] = {};
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != L'.') return std::nullopt;
            ++pos;
        }
        unsigned value = 0;
        size_t digits = 0;
        while (pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9' && digits < 3) {
            value = value * 10 + static_cast<unsigned>(text[pos] - L'0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || value > 255) return std::nullopt;
        bytes[part] = static_cast<uint8_t>(value);
    }
    if (pos != text.size()) return std::nullopt;
    DWORD address;
    std::memcpy(&address, bytes, sizeof(address));
    return address;
}

std::string FormatIpv4(DWORD address) {
    uint8_t b[4];
    std::memcpy(b, &address, sizeof(b));
    return base::Format(std::string_view("%u.%u.%u.%u"), b[0], b[1], b[2], b[3]);
}

}  // namespace kovrel
