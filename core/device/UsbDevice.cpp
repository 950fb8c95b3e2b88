#include "core/device/UsbDevice.h"

#include "base/Text.h"

#include <utility>

namespace {
constexpr std::string_view kDacModel = "KVL-RM220";
constexpr char kDacDisplayName[] = "Corvell Corporation Quillane USB DAC Amplifier";
}  // namespace

CUsbDevice::CUsbDevice() : record{} {}

CUsbDevice::CUsbDevice(const UsbDeviceRecord& rec) : record(rec) {}

CUsbDevice::CUsbDevice(const CUsbDevice& other)
    : record(other.record), status(other.status), connected(other.connected), present(other.present) {
    // Node by node rather than recursively, so a long chain cannot exhaust the stack.
    std::unique_ptr<CUsbDevice>* tail = &nextInterface;
    for (const CUsbDevice* node = other.nextInterface.get(); node; node = node->nextInterface.get()) {
        *tail = std::make_unique<CUsbDevice>(node->record);
        (*tail)->status = node->status;
        (*tail)->connected = node->connected;
        (*tail)->present = node->present;
        tail = &(*tail)->nextInterface;
    }
}

CUsbDevice& CUsbDevice::operator=(const CUsbDevice& other) {
    if (this != &other) *this = CUsbDevice(other);
    return *this;
}

CUsbDevice::CUsbDevice(CUsbDevice&& other) noexcept
    : record(other.record),
      status(other.status),
      nextInterface(std::move(other.nextInterface)),
      connected(other.connected),
      present(other.present) {}

CUsbDevice& CUsbDevice::operator=(CUsbDevice&& other) noexcept {
    if (this != &other) {
        // The old chain is freed only after `other` has been read: `other` may be one of
        // its nodes.
        std::unique_ptr<CUsbDevice> old = std::exchange(nextInterface, std::move(other.nextInterface));
        record = other.record;
        status = other.status;
        connected = other.connected;
        present = other.present;
        FreeChain(std::move(old));
    }
    return *this;
}

CUsbDevice::~CUsbDevice() { FreeInterfaceChain(); }

void CUsbDevice::FreeInterfaceChain() { FreeChain(std::move(nextInterface)); }

void CUsbDevice::FreeChain(std::unique_ptr<CUsbDevice> chain) {
    // Unlinks one node at a time: each node dies with an empty chain, so freeing does
    // not recurse along the chain.
    while (chain) chain = std::move(chain->nextInterface);
}

bool CUsbDevice::IsSameRecord(const UsbDeviceRecord& a, const UsbDeviceRecord& b) {
    return base::FieldText(a.keyText) == base::FieldText(b.keyText) &&
           base::FieldText(a.productName) == base::FieldText(b.productName) &&
           base::FieldText(a.speedText) == base::FieldText(b.speedText) && a.usbId1 == b.usbId1 &&
           a.usbId2 == b.usbId2 && a.interfaceClass == b.interfaceClass;
}

bool CUsbDevice::AddInterfaceIfSameDevice(CUsbDevice& head, const UsbDeviceRecord& rec) {
    const std::wstring recordSpeed = base::AnsiToWide(base::FieldText(rec.speedText));
    if (recordSpeed.empty()) return false;
    const size_t k = recordSpeed.find(L'M');
    if (k == std::wstring::npos) return false;
    // The cut point comes from the record's text only; the head's text may be shorter.
    const std::wstring headSpeed = base::AnsiToWide(base::FieldText(head.record.speedText));
    const std::wstring_view recordCut = std::wstring_view(recordSpeed).substr(0, k);
    const std::wstring_view headCut = std::wstring_view(headSpeed).substr(0, k);
    if (recordCut != headCut || rec.usbId2 != head.record.usbId2 || rec.usbId1 != head.record.usbId1) {
        return false;
    }
    AppendInterface(head, rec);
    return true;
}

void CUsbDevice::AppendInterface(CUsbDevice& head, const UsbDeviceRecord& rec) {
    CUsbDevice* last = &head;
    while (last->nextInterface) last = last->nextInterface.get();
    last->nextInterface = std::make_unique<CUsbDevice>(rec);
}

void CUsbDevice::SetConnected(int flag) {
    for (CUsbDevice* node = this; node; node = node->nextInterface.get()) node->connected = flag;
}

std::string_view CUsbDevice::GetProductName() const { return base::FieldText(record.productName); }

std::string_view CUsbDevice::GetSpeedText() const { return base::FieldText(record.speedText); }

bool CUsbDevice::IsDac() const { return GetProductName().find(kDacModel) != std::string_view::npos; }

std::string CUsbDevice::GetDisplayName() const {
    return IsDac() ? std::string(kDacDisplayName) : std::string(GetProductName());
}

UsbClassName CUsbDevice::GetUsbClass() const {
    return UsbClassNameTable::Find(static_cast<uint8_t>(record.interfaceClass & 0xFF));
}
