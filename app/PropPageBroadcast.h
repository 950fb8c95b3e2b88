// The settings sheet's "Device search" page (dialog 162): the directed broadcast
// addresses that the worker adds to every search for units, so that units on networks
// other than the PC's own are found, and the switch that enables them.
//
// The page edits its own list box; AppSettings takes the box's state and the addresses
// (in the list's sorted order) only on the sheet's OK.
//
// Threads: user-interface thread. The worker reads BroadcastAddress in every search,
// so OnOK replaces it under the settings' lock (AppSettings.h).
#pragma once

#include "framework/CheckBox.h"
#include "framework/IpAddress.h"
#include "framework/ListBox.h"
#include "framework/PropertySheet.h"

class CPropPageBroadcast : public framework::PropertyPage {
public:
    CPropPageBroadcast();

protected:
    // Binds the list box (1025), the address field (1024) and the check box (1008).
    void DoDataExchange();
    bool OnInit() override;
    // isBroadcastEnable from the box, BroadcastAddress from the list.
    void OnOK() override;
    bool OnCommand(UINT id, UINT code, HWND control) override;
    bool OnNotify(UINT id, NMHDR& header, LRESULT& result) override;

    void OnClickedEnable();
    void OnIpFieldChanged();
    // Adds the entered address to the list. An address already listed is refused with
    // "This IP address already exist.", and so is a blank field or 0.0.0.0.
    void OnAdd();
    void OnSelChangeList();
    void OnRemove();
    // The address field, the list and "Add" follow `enable`; "Remove" is enabled
    // exactly when an address is selected, whatever `enable` is.
    void EnableControls(bool enable);

    framework::ListBox AddressList;
    framework::IpAddress AddressField;
    framework::CheckBox EnableBox;

private:
    void EnableAddForField();
    void EnableRemoveForSelection();
};
