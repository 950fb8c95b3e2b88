#include "app/PropPageConnect.h"

#include "app/PictureSizes.h"
#include "app/SignalLevel.h"
#include "app/res/resource.h"
#include "core/adapters/AdapterList.h"
#include "core/settings/AppSettings.h"
#include "core/worker/CommandThread.h"
#include "framework/Resources.h"

#include <commctrl.h>

#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace {

// Shown with the adapter once the page is filled.
constexpr int kAdapterControls[] = {IDC_EC_USE, IDC_EC_ADAPTER_LABEL, IDC_EC_CURRENT_LABEL, IDC_EC_CURRENT_SIGNAL};
// Shown while the adapter's box is ticked.
constexpr int kDestinationControls[] = {IDC_EC_TARGET_LABEL, IDC_EC_NETWORK_COMBO, IDC_EC_TARGET_SIGNAL, IDC_EC_TARGET};

constexpr int kSignalImagesInitial = 20;
constexpr int kSignalImagesGrow = 1;

// A group box takes '&' as the mark of an access key; a friendly name such as "R&D"
// must show whole, not as "RD" with an underline.
std::wstring GroupCaption(const std::wstring& name) {
    std::wstring caption;
    for (wchar_t c : name) {
        if (c == L'&') caption += L'&';
        caption += c;
    }
    return caption;
}

}  // namespace

CPropPageConnect::CPropPageConnect() : PropertyPage(IDD_PROPPAGE_CONNECT) {}

void CPropPageConnect::DoDataExchange() {
    AdapterBox.Attach(Item(IDC_EC_ADAPTER_COMBO));
    NetworkBox.Attach(Item(IDC_EC_NETWORK_COMBO));
    CurrentSignal.Attach(Item(IDC_EC_CURRENT_SIGNAL));
    UseBox.Attach(Item(IDC_EC_USE));
    TargetSignal.Attach(Item(IDC_EC_TARGET_SIGNAL));
}

bool CPropPageConnect::OnInit() {
    DoDataExchange();
    CreateSignalImages();
    if (AppSettings::GetInstance().easyConnectInForce != 0) {
        ShowPageMessage(IDS_EASYCONNECT_IN_FORCE);
        return true;
    }
    if (Worker) {
        {
            // The worker clears the request in its poll, which runs under DataLock.
            WindowDataLock dataLock(Worker);
            Worker->ScanRequest.store(1);
        }
        SetTimer(kScanTimer, kScanPollMs);
    }
    return true;
}

void CPropPageConnect::CreateSignalImages() {
    const SignalPictures pictures = SignalPicturesFor(LogicalPixelsX());
    SignalImages.Reset(::ImageList_Create(pictures.width, pictures.height, ILC_COLOR24 | ILC_MASK, kSignalImagesInitial,
                                          kSignalImagesGrow));
    if (!SignalImages) return;
    HINSTANCE module = ::GetModuleHandleW(nullptr);
    for (int level = 0; level < CBitmapStatic::kLevels; ++level) {
        base::UniqueBitmap picture(static_cast<HBITMAP>(::LoadImageW(
            module, MAKEINTRESOURCEW(pictures.firstBitmap + level), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
        if (picture) ::ImageList_AddMasked(SignalImages.Get(), picture.Get(), CBitmapStatic::kTransparent);
    }
    NetworkBox.SetImageList(SignalImages.Get());
}

bool CPropPageConnect::OnTimer(UINT_PTR id) {
    if (id != kScanTimer) return false;
    if (Worker && Worker->ScanRequest.load() != 0) return true;
    KillTimer(kScanTimer);
    if (Worker) Fill();
    return true;
}

void CPropPageConnect::Fill() {
    std::vector<EasyConnectAdapter> adapters;
    {
        WindowDataLock dataLock(Worker);
        adapters = CopyEasyConnectAdapters(CAdapterList::GetInstance());
    }
    if (adapters.empty()) {
        ShowPageMessage(IDS_NO_WIRELESS_NETWORK);
        return;
    }
    AdapterBox.Reset();
    for (const EasyConnectAdapter& adapter : adapters) AdapterBox.InsertString(-1, adapter.name);
    AdapterBox.Select(0);
    if (adapters.size() >= 2) {
        ShowItem(IDC_EC_ADAPTER_COMBO, true);
    } else {
        SetItemText(IDC_EC_GROUP, GroupCaption(adapters.front().name));
    }
    Entries.clear();
    for (EasyConnectAdapter& adapter : adapters) Entries.push_back(MakeEasyConnectEntry(std::move(adapter)));
    // Before the adapter is shown, which hides the box 1008 again for an adapter whose
    // networks Windows would not list.
    for (int id : kAdapterControls) ShowItem(id, true);
    OnSelChangeAdapter();
}

void CPropPageConnect::OnSelChangeAdapter() {
    const int index = AdapterBox.Selection();
    if (index < 0 || static_cast<size_t>(index) >= Entries.size()) return;
    AdapterIndex = index;
    AdapterEasyConnectEntry& entry = Entries[static_cast<size_t>(index)];
    if (Worker) {
        std::optional<EasyConnectAdapter> fresh;
        {
            WindowDataLock dataLock(Worker);
            CAdapterList& list = CAdapterList::GetInstance();
            std::lock_guard guard(list.Lock());
            if (const CLanAdapter* adapter = FindEntryAdapter(list, entry)) fresh = CopyEasyConnectAdapter(*adapter);
        }
        // An adapter that has left the list is shown as it was last seen; OK passes it over.
        if (fresh) RefreshEasyConnectEntry(entry, std::move(*fresh));
    }

    const EasyConnectAdapter& adapter = entry.adapter;
    SetItemText(IDC_EC_DESCRIPTION, adapter.description);
    CurrentSignal.SetIndex(SignalLevel(adapter.signalQuality));
    // Without the user's location consent Windows says that the adapter is connected
    // but not to which network: that is no "not connected".
    const UINT unnamed = adapter.connectedNameWithheld ? IDS_CONNECTED_NAME_WITHHELD : IDS_NOT_CONNECTED;
    SetItemText(IDC_EC_CURRENT,
                adapter.currentProfile.empty() ? framework::LoadResourceString(unnamed) : adapter.currentProfile);
    NetworkBox.Reset();
    for (const EasyConnectNetwork& network : adapter.networks) {
        const int level = SignalLevel(network.signalQuality);
        NetworkBox.InsertItem(-1, network.ssidText, level, level);
    }
    // The destination shown for the adapter before would otherwise stay when this one
    // sees no network to choose.
    SetItemText(IDC_EC_TARGET, L"");
    if (entry.enabled && !ChosenNetwork(entry)) {
        SetItemText(IDC_EC_TARGET, entry.savedNetwork);
        TargetSignal.SetIndex(0);
    } else {
        NetworkBox.Select(entry.enabled ? entry.networkIndex : 0);
        OnSelChangeNetwork();
    }
    UseBox.SetChecked(entry.enabled != 0);
    // Without the user's location consent Windows lists no network to choose from: the
    // page says so in place of the choice, and the entry keeps what it had.
    if (adapter.networksDenied) {
        ShowPageMessage(IDS_LOCATION_ACCESS_NEEDED);
    } else {
        ShowItem(IDC_EC_MESSAGE, false);
    }
    ShowItem(IDC_EC_USE, !adapter.networksDenied);
    OnClickedUseEasyConnect();
}

void CPropPageConnect::OnSelChangeNetwork() {
    AdapterEasyConnectEntry* entry = ShownEntry();
    if (!entry) return;
    const int selected = NetworkBox.Selection();
    const std::vector<EasyConnectNetwork>& networks = entry->adapter.networks;
    if (selected < 0 || static_cast<size_t>(selected) >= networks.size()) {
        TargetSignal.SetIndex(0);
        return;
    }
    const EasyConnectNetwork& network = networks[static_cast<size_t>(selected)];
    entry->networkIndex = selected;
    SetItemText(IDC_EC_TARGET, network.ssidText);
    TargetSignal.SetIndex(SignalLevel(network.signalQuality));
}

void CPropPageConnect::OnClickedUseEasyConnect() {
    const bool ticked = UseBox.IsChecked();
    AdapterEasyConnectEntry* entry = ShownEntry();
    if (entry) entry->enabled = ticked ? 1 : 0;
    const bool choosing = ticked && !(entry && entry->adapter.networksDenied);
    for (int id : kDestinationControls) ShowItem(id, choosing);
}

void CPropPageConnect::OnOK() {
    // Nothing was filled (an easy connection in force, no scan, no wireless adapter).
    if (Entries.empty() || !Worker) return;
    WindowDataLock dataLock(Worker);
    CAdapterList& list = CAdapterList::GetInstance();
    std::lock_guard guard(list.Lock());
    if (list.GetWirelessAdapterCount() == 0) return;
    for (const AdapterEasyConnectEntry& entry : Entries) {
        if (CLanAdapter* adapter = FindEntryAdapter(list, entry)) StoreEasyConnectChoice(entry, *adapter);
    }
    list.StoreEasyConnect();
}

bool CPropPageConnect::OnCommand(UINT id, UINT code, HWND) {
    if (id == IDC_EC_USE && code == BN_CLICKED) {
        OnClickedUseEasyConnect();
        return true;
    }
    if (id == IDC_EC_ADAPTER_COMBO && code == CBN_SELCHANGE) {
        OnSelChangeAdapter();
        return true;
    }
    if (id == IDC_EC_NETWORK_COMBO && code == CBN_SELCHANGE) {
        OnSelChangeNetwork();
        return true;
    }
    return false;
}

bool CPropPageConnect::OnDrawItem(UINT id, const DRAWITEMSTRUCT& item) {
    if (id == IDC_EC_CURRENT_SIGNAL) {
        CurrentSignal.DrawItem(item);
        return true;
    }
    if (id == IDC_EC_TARGET_SIGNAL) {
        TargetSignal.DrawItem(item);
        return true;
    }
    return false;
}

void CPropPageConnect::OnDestroy() {
    Entries.clear();
    KillTimer(kScanTimer);
}

void CPropPageConnect::ShowPageMessage(UINT textId) {
    SetItemText(IDC_EC_MESSAGE, framework::LoadResourceString(textId));
    ShowItem(IDC_EC_MESSAGE, true);
}

AdapterEasyConnectEntry* CPropPageConnect::ShownEntry() {
    if (AdapterIndex < 0 || static_cast<size_t>(AdapterIndex) >= Entries.size()) return nullptr;
    return &Entries[static_cast<size_t>(AdapterIndex)];
}
