#include "app/PropPageBroadcast.h"

#include "app/AppMessageBox.h"
#include "app/Ipv4Text.h"
#include "app/res/resource.h"
#include "core/settings/AppSettings.h"

#include <commctrl.h>

#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

CPropPageBroadcast::CPropPageBroadcast() : PropertyPage(IDD_PROPPAGE_BROADCAST) {}

void CPropPageBroadcast::DoDataExchange() {
    AddressList.Attach(Item(IDC_BC_LIST));
    AddressField.Attach(Item(IDC_BC_ADDRESS));
    EnableBox.Attach(Item(IDC_BC_ENABLE));
}

bool CPropPageBroadcast::OnInit() {
    DoDataExchange();
    AppSettings& settings = AppSettings::GetInstance();
    const bool enabled = settings.isBroadcastEnable != 0;
    EnableBox.SetChecked(enabled);
    EnableControls(enabled);
    // This thread is the only writer of the addresses, so it reads them without the lock.
    for (uint32_t address : settings.BroadcastAddress) AddressList.AddString(Ipv4ToText(address));
    return true;
}

void CPropPageBroadcast::OnOK() {
    AppSettings& settings = AppSettings::GetInstance();
    settings.isBroadcastEnable = EnableBox.IsChecked() ? 1 : 0;
    std::vector<uint32_t> addresses;
    const int count = AddressList.Count();
    for (int i = 0; i < count; ++i) {
        uint32_t address;
        if (Ipv4FromText(AddressList.TextAt(i), address)) addresses.push_back(address);
    }
    // The worker reads the list in every search, so it is never seen half replaced.
    std::lock_guard guard(settings.Lock());
    settings.BroadcastAddress = std::move(addresses);
}

bool CPropPageBroadcast::OnCommand(UINT id, UINT code, HWND) {
    switch (id) {
    case IDC_BC_ENABLE:
        if (code != BN_CLICKED) return false;
        OnClickedEnable();
        return true;
    case IDC_BC_ADD:
        if (code != BN_CLICKED) return false;
        OnAdd();
        return true;
    case IDC_BC_REMOVE:
        if (code != BN_CLICKED) return false;
        OnRemove();
        return true;
    case IDC_BC_LIST:
        if (code != LBN_SELCHANGE) return false;
        OnSelChangeList();
        return true;
    default:
        return false;
    }
}

bool CPropPageBroadcast::OnNotify(UINT id, NMHDR& header, LRESULT& result) {
    if (id == IDC_BC_ADDRESS && header.code == IPN_FIELDCHANGED) {
        OnIpFieldChanged();
        result = 0;
        return true;
    }
    return PropertyPage::OnNotify(id, header, result);
}

void CPropPageBroadcast::OnClickedEnable() {
    EnableControls(EnableBox.IsChecked());
    EnableAddForField();
}

void CPropPageBroadcast::OnIpFieldChanged() { EnableAddForField(); }

void CPropPageBroadcast::OnAdd() {
    const bool blank = AddressField.IsBlank();
    const auto fields = AddressField.Fields();
    AddressField.Clear();
    uint32_t address;
    std::memcpy(&address, fields.data(), sizeof address);
    // A blank field would be added as 0.0.0.0, which no search can use: the page says
    // so instead of listing it.
    if (blank || address == 0) {
        ShowAppMessageBox(hwnd_, IDS_ADDRESS_INVALID, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const std::wstring text = Ipv4ToText(address);
    if (AddressList.FindExact(text) >= 0) {
        ShowAppMessageBox(hwnd_, IDS_ADDRESS_EXISTS, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    AddressList.AddString(text);
}

void CPropPageBroadcast::OnSelChangeList() { EnableRemoveForSelection(); }

void CPropPageBroadcast::OnRemove() {
    const int selected = AddressList.Selection();
    if (selected >= 0) AddressList.DeleteString(selected);
    EnableRemoveForSelection();
}

void CPropPageBroadcast::EnableControls(bool enable) {
    EnableItem(IDC_BC_ADDRESS, enable);
    EnableItem(IDC_BC_LIST, enable);
    EnableItem(IDC_BC_ADD, enable);
    EnableRemoveForSelection();
}

void CPropPageBroadcast::EnableAddForField() { EnableItem(IDC_BC_ADD, !AddressField.IsBlank()); }

void CPropPageBroadcast::EnableRemoveForSelection() { EnableItem(IDC_BC_REMOVE, AddressList.Selection() >= 0); }
