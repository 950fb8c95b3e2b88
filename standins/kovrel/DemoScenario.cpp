// The world a user sees when no scenario file is named or placed beside the DLL:
// three units answering every broadcast, one without devices, and devices of
// several classes including a mass-storage drive and a three-interface headset, in
// each status a user can meet.
#include "standins/kovrel/Scenario.h"

namespace kovrel {
namespace {

DWORD Address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return static_cast<DWORD>(a) | static_cast<DWORD>(b) << 8 | static_cast<DWORD>(c) << 16 |
           static_cast<DWORD>(d) << 24;
}

SimUnit Unit(const std::array<uint8_t, 6>& mac, DWORD address, std::string_view model, std::string_view host,
             std::string mode, int mainChannel, int subChannel, int rssi) {
    SimUnit unit;
    unit.record = MakeServerRecord(mac, address, model, host);
    unit.wlanMode = std::move(mode);
    unit.mainChannel = mainChannel;
    unit.subChannel = subChannel;
    unit.rssi = rssi;
    return unit;
}

void Add(SimUnit& unit, std::string_view key, std::string_view product, std::string_view speed,
         uint16_t interfaceClass, uint16_t id1, uint16_t id2, int status = STATUS_ABLE_TO_CONNECT) {
    SimInterface iface;
    iface.record = MakeInterfaceRecord(key, product, speed, interfaceClass, id1, id2);
    iface.status = status;
    unit.AddInterface(iface);
}

}  // namespace

Scenario DemoScenario() {
    Scenario scenario;

    SimUnit office = Unit({0x00, 0x1B, 0x7C, 0x10, 0x20, 0x01}, Address(192, 168, 10, 31), "KVL-WU200",
                          "KVL-OFFICE", "AP", 6, 0, 62);
    Add(office, "1-1:1.0", "USB Flash Memory 16GB", "H1M0", 0x08, 0x3A41, 0x0125);
    Add(office, "1-2:1.0", "USB Headset HS-30", "F2M0", 0x01, 0x3A41, 0x0730);
    Add(office, "1-2:1.1", "USB Headset HS-30", "F2M1", 0x01, 0x3A41, 0x0730);
    Add(office, "1-2:1.3", "USB Headset HS-30", "F2M3", 0x03, 0x3A41, 0x0730);
    Add(office, "1-3:1.0", "Laser Printer LP-2200", "H3M0", 0x07, 0x3A42, 0x2200);
    scenario.units.push_back(office);

    SimUnit lab = Unit({0x00, 0x1B, 0x7C, 0x10, 0x20, 0x02}, Address(192, 168, 10, 32), "KVL-WU100", "KVL-LAB",
                       "STA", 11, 0, 48);
    Add(lab, "2-1:1.0", "USB Keyboard KB-104", "L1M0", 0x03, 0x3A43, 0x0104, STATUS_USED_BY_OTHER);
    Add(lab, "2-2:1.0", "HD Web Camera WC-720", "H2M0", 0x0E, 0x3A44, 0x0720);
    Add(lab, "2-3:1.0", "Quillane KVL-RM220", "H3M0", 0x01, 0x3A45, 0x0220);
    Add(lab, "2-4:1.0", "USB Serial Adapter SA-232", "F4M0", 0x02, 0x3A46, 0x0232, STATUS_NETWORK_ERROR);
    // A status the library may report that has no name: shown with its number.
    Add(lab, "2-5:1.0", "Document Scanner DS-600", "H5M0", 0x06, 0x3A47, 0x0600, 7);
    scenario.units.push_back(lab);

    scenario.units.push_back(Unit({0x00, 0x1B, 0x7C, 0x10, 0x20, 0x03}, Address(192, 168, 10, 33), "KVL-WU100",
                                  "KVL-SPARE", "STA", 1, 5, 30));
    return scenario;
}

}  // namespace kovrel
