#include "core/device/DeviceServer.h"

#include "base/DebugOut.h"
#include "base/Text.h"

#include <algorithm>
#include <cstring>

CDeviceServer::CDeviceServer(const ServerRecord& rec) : record(rec) {}

bool CDeviceServer::IsSameUnit(const ServerRecord& a, const ServerRecord& b) {
    return std::memcmp(a.macAddress, b.macAddress, sizeof a.macAddress) == 0 &&
           std::memcmp(a.ipAddress, b.ipAddress, sizeof a.ipAddress) == 0 &&
           base::FieldText(a.modelName) == base::FieldText(b.modelName) &&
           base::FieldText(a.hostName) == base::FieldText(b.hostName);
}

void CDeviceServer::UpdateUsbDevice(const UsbDeviceRecord* rec) {
    if (!rec) {
        std::erase_if(devices, [](const CUsbDevice& head) { return head.present == 0; });
        for (CUsbDevice& head : devices) head.present = 0;
        return;
    }
    for (CUsbDevice& head : devices) {
        if (CUsbDevice::IsSameRecord(head.record, *rec)) {
            head.present = 1;
            return;
        }
        for (const CUsbDevice* node = head.nextInterface.get(); node; node = node->nextInterface.get()) {
            if (CUsbDevice::IsSameRecord(node->record, *rec)) return;
        }
    }
    for (CUsbDevice& head : devices) {
        if (CUsbDevice::AddInterfaceIfSameDevice(head, *rec)) {
            base::DebugOut(L"Pass3\n");
            return;
        }
    }
    base::DebugOut(L"Pass4\n");
    devices.emplace_back(*rec).present = 1;
}

uint32_t CDeviceServer::GetAddress() const {
    uint32_t address;
    std::memcpy(&address, record.ipAddress, sizeof address);
    return address;
}

CDeviceServer& MergeUnit(std::vector<CDeviceServer>& units, const ServerRecord& rec) {
    for (CDeviceServer& unit : units) {
        if (CDeviceServer::IsSameUnit(unit.record, rec)) {
            unit.present = 1;
            base::DebugOut(L"ClanAdapter::Update\n");
            return unit;
        }
    }
    CDeviceServer& unit = units.emplace_back(rec);
    unit.present = 1;
    base::DebugOut(L"ClanAdapter::Update2\n");
    return unit;
}

void SweepUnits(std::vector<CDeviceServer>& units) {
    std::erase_if(units, [](const CDeviceServer& unit) { return unit.present == 0; });
    for (CDeviceServer& unit : units) unit.present = 0;
}
