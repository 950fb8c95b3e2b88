// The settings sheet's "Easy connection" page (dialog 106): for each wireless adapter
// of the PC, the Wi-Fi network that the easy connection switches it to.
//
// At opening the page asks the worker for a fresh scan of the visible networks and
// polls every 50 ms until the worker has done it; then it shows one adapter at a time:
// its description, its current network with the signal level, and the networks it
// sees with their signal pictures. The sheet's OK writes each adapter's choice into
// the adapter list and rebuilds the settings' easy-connection pairs from it. While an
// easy connection is in force, or when the PC has no wireless adapter, the page only
// says so.
//
// Threads: user-interface thread. The page reads and writes the adapter list only
// while it holds the worker's DataLock and the list's lock (AdapterList.h), and keeps
// copies in between (AdapterEasyConnectEntry.h); no lock is held while it updates its
// controls. It waits for DataLock as the main dialog does (WindowDataLock), answering
// sent messages, since the worker's poll holds the lock across slow library calls.
#pragma once

#include "app/AdapterEasyConnectEntry.h"
#include "app/BitmapStatic.h"
#include "base/Handle.h"
#include "framework/CheckBox.h"
#include "framework/ComboBox.h"
#include "framework/PropertySheet.h"

#include <vector>

class CCommandThread;

class CPropPageConnect : public framework::PropertyPage {
public:
    static constexpr UINT_PTR kScanTimer = 1;
    static constexpr UINT kScanPollMs = 50;

    CPropPageConnect();

    // The worker that scans for the page; without one the page stays empty. It must
    // not be stopped while the page exists.
    void SetWorker(CCommandThread* worker) { Worker = worker; }

protected:
    // Binds the network box (1016), the two signal pictures (1061, 1062) and the box 1008.
    void DoDataExchange();
    bool OnInit() override;
    // Each adapter's choice into the adapter list, then the settings' pairs from it.
    void OnOK() override;
    bool OnCommand(UINT id, UINT code, HWND control) override;
    bool OnTimer(UINT_PTR id) override;
    bool OnDrawItem(UINT id, const DRAWITEMSTRUCT& item) override;
    void OnDestroy() override;

    // Shows the adapter chosen in the adapter box 1011 with its entry's choice.
    void OnSelChangeAdapter();
    // Takes the network chosen in 1016 as the entry's choice.
    void OnSelChangeNetwork();
    // Shows the network controls while the box is ticked; the entry takes its state.
    void OnClickedUseEasyConnect();

    CCommandThread* Worker = nullptr;
    // The entry of the adapter shown.
    int AdapterIndex = 0;
    framework::ComboBox AdapterBox;
    framework::ComboBoxEx NetworkBox;
    base::UniqueImageList SignalImages;
    CBitmapStatic CurrentSignal;
    CBitmapStatic TargetSignal;
    framework::CheckBox UseBox;
    // One per wireless adapter in list order, once the scan is in; empty before.
    std::vector<AdapterEasyConnectEntry> Entries;

private:
    void CreateSignalImages();
    // The scan is in: one entry per wireless adapter, the first one shown.
    void Fill();
    // Shows string `textId` in place of the page's controls.
    void ShowPageMessage(UINT textId);
    AdapterEasyConnectEntry* ShownEntry();
};
