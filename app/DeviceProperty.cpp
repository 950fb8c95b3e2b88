#include "app/DeviceProperty.h"

#include "app/DeviceRow.h"
#include "app/HelpFile.h"
#include "app/PropertyTexts.h"
#include "app/SignalLevel.h"
#include "app/res/resource.h"
#include "base/Text.h"
#include "core/adapters/AdapterList.h"
#include "framework/Resources.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr uint8_t kNoWlanData = 255;

// What the window shows of a row, copied under the list's lock.
struct PropertyRow {
    std::wstring adapterDescription;
    std::wstring accessPoint;
    ServerRecord unit{};
    bool noDevice = false;
    std::wstring deviceName;
    std::wstring className;
    std::wstring speed;
    int status = 0;
};

// The list's lock must be held.
void CopyProperty(const CAdapterList::RowItem& item, PropertyRow& out) {
    const CUsbDevice& device = *item.device;
    out.adapterDescription = item.adapter->description;
    out.accessPoint = item.adapter->currentProfile;
    out.unit = item.unit->record;
    out.noDevice = device.GetSpeedText().empty();
    out.deviceName = base::AnsiToWide(device.GetDisplayName());
    out.className = device.GetUsbClass().name;
    out.speed = TransferSpeedText(device.GetSpeedText());
    out.status = device.status;
}

// The row that shows `identity` now, copied; false when none does.
bool CopyPropertyRow(const DeviceIdentity& identity, int& row, PropertyRow& out) {
    CAdapterList& list = CAdapterList::GetInstance();
    std::lock_guard guard(list.Lock());
    CAdapterList::RowItem item;
    for (row = 0; list.GetRow(row, item); ++row) {
        if (!IsSameIdentity({item.unit->record, item.device->record}, identity)) continue;
        CopyProperty(item, out);
        return true;
    }
    return false;
}

// The controls of the USB group that a unit without devices hides.
constexpr int kDeviceControls[] = {IDC_PROP_DEVICE_NAME, IDC_PROP_CLASS,       IDC_PROP_SPEED,      IDC_PROP_STATUS,
                                   IDC_PROP_CLASS_LABEL, IDC_PROP_SPEED_LABEL, IDC_PROP_STATUS_LABEL};

}  // namespace

INT_PTR CDeviceProperty::Run(HWND owner) { return DoModal(IDD_DEVICE_PROPERTY, owner); }

bool CDeviceProperty::OnInit() {
    SignalLevel.Attach(Item(IDC_PROP_SIGNAL));
    PropertyRow row;
    int rowIndex = -1;
    // A device the list no longer has leaves the window empty and idle. No unit means no
    // settings page: the button would open "http://0.0.0.0".
    if (!CopyPropertyRow(Device, rowIndex, row)) {
        EnableItem(IDC_PROP_SETTING_PAGE, false);
        return true;
    }
    std::memcpy(UnitAddress, row.unit.ipAddress, sizeof(UnitAddress));
    SetItemText(IDC_PROP_ADAPTER, row.adapterDescription);
    SetItemText(IDC_PROP_ACCESS_POINT, row.accessPoint);
    SetItemText(IDC_PROP_HOST, base::AnsiToWide(base::FieldText(row.unit.hostName)));
    SetItemText(IDC_PROP_MODEL, base::AnsiToWide(base::FieldText(row.unit.modelName)));
    SetItemText(IDC_PROP_IP, DottedAddress(row.unit.ipAddress));
    SetItemText(IDC_PROP_MAC, MacAddressText(row.unit.macAddress));
    if (row.noDevice) {
        for (int id : kDeviceControls) ShowItem(id, false);
        SetItemText(IDC_PROP_DEVICE_LABEL, framework::LoadResourceString(IDS_USB_NOT_CONNECTED));
    } else {
        SetItemText(IDC_PROP_DEVICE_NAME, row.deviceName);
        SetItemText(IDC_PROP_CLASS, row.className);
        SetItemText(IDC_PROP_SPEED, row.speed);
        SetItemText(IDC_PROP_STATUS, DeviceStatusText(row.status));
    }
    // By identity: a search that moves the rows while the window is open must not make
    // it show another unit's Wi-Fi state.
    WorkerThread->SetPropertyUnit(rowIndex, row.unit);
    SetTimer(kRefreshTimer, kRefreshMs);
    return true;
}

bool CDeviceProperty::OnTimer(UINT_PTR) {
    // Not the address of a unit that has gone: it may be another device's by now.
    EnableItem(IDC_PROP_SETTING_PAGE, UnitListed());
    const uint8_t rssi = WorkerThread->UnitRssi.load();
    if (rssi == kNoWlanData) return true;
    SetItemText(IDC_PROP_MODE, framework::LoadResourceString(ModeTextId(WorkerThread->UnitApMode.load())));
    SetItemText(IDC_PROP_CHANNEL,
                ChannelText(WorkerThread->UnitMainChannel.load(), WorkerThread->UnitSubChannel.load()));
    SignalLevel.SetIndex(::SignalLevel(rssi));
    return true;
}

bool CDeviceProperty::OnCommand(UINT id, UINT code, HWND control) {
    if (id == IDC_PROP_SETTING_PAGE && code == BN_CLICKED) {
        OpenSettingPage();
        return true;
    }
    return Dialog::OnCommand(id, code, control);
}

bool CDeviceProperty::OnDrawItem(UINT id, const DRAWITEMSTRUCT& item) {
    if (id != IDC_PROP_SIGNAL) return false;
    SignalLevel.DrawItem(item);
    return true;
}

// The page is the unit's: it stays while the unit is listed, also when the device was
// unplugged from it. The button may still be enabled for up to one refresh after the
// unit went, so the click looks again.
void CDeviceProperty::OpenSettingPage() {
    if (!UnitListed()) return;
    const std::wstring url = L"http://" + DottedAddress(UnitAddress);
    OpenWithShell(hwnd_, url, SW_SHOWNORMAL);
}

bool CDeviceProperty::UnitListed() const {
    CAdapterList& list = CAdapterList::GetInstance();
    std::lock_guard guard(list.Lock());
    for (const CLanAdapter& adapter : list.adapters) {
        for (const CDeviceServer& unit : adapter.servers) {
            if (CDeviceServer::IsSameUnit(unit.record, Device.unit)) return true;
        }
    }
    return false;
}

void CDeviceProperty::OnDestroy() {
    KillTimer(kRefreshTimer);
    WorkerThread->ClearPropertyUnit();
}
