#include "app/TandrelDlg.h"

#include "app/AboutDlg.h"
#include "app/AppMessages.h"
#include "app/HiddenOwnerWindow.h"
#include "app/PictureSizes.h"
#include "app/SignalLevel.h"
#include "app/SingleInstance.h"
#include "app/ToolTipText.h"
#include "app/WirelessAdapters.h"
#include "app/res/resource.h"
#include "core/kovrel/KovrelLibrary.h"
#include "core/settings/AppSettings.h"
#include "core/settings/ProgramFile.h"
#include "core/wifi/WlanClient.h"
#include "framework/Resources.h"

#include <string>
#include <vector>

namespace {

constexpr UINT kTrayIconId = 0;

// The controls of the Wi-Fi panel shown while the PC has a wireless adapter.
constexpr int kWlanPanelControls[] = {IDC_MAIN_ADAPTER_COMBO,       IDC_MAIN_ADAPTER_LABEL, IDC_MAIN_DESTINATION_LABEL,
                                      IDC_MAIN_ADAPTER_DESCRIPTION, IDC_MAIN_DESTINATION,   IDC_MAIN_SIGNAL};

HINSTANCE Program() { return ::GetModuleHandleW(nullptr); }

HICON LoadProgramIcon(int width, int height) {
    return static_cast<HICON>(
        ::LoadImageW(Program(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
}

}  // namespace

CTandrelDlg::CTandrelDlg() = default;

// The worker object lives as long as the dialog: handlers still on the stack when the
// exit ends the window may use it.
CTandrelDlg::~CTandrelDlg() { StopWorker(); }

INT_PTR CTandrelDlg::Run() {
    const HiddenOwnerWindow owner(GetApplicationTitle(), IDR_MAINFRAME);
    return DoModal(IDD_TANDREL_DIALOG, owner.Handle());
}

bool CTandrelDlg::CreateToolBar() { return ToolBar.Create(hwnd_, WS_CHILD | WS_VISIBLE, ID_TOOLBAR) != FALSE; }

std::unique_ptr<CCommandThread> CTandrelDlg::CreateWorker() {
    auto worker = std::make_unique<CCommandThread>();
    if (!worker->CreateSuspended()) return nullptr;
    return worker;
}

bool CTandrelDlg::OnInit() {
    AppSettings& settings = AppSettings::GetInstance();
    SignalPicture.Attach(Item(IDC_MAIN_SIGNAL));
    DeviceList.Subclass(Item(IDC_MAIN_DEVICE_LIST));
    AdapterBox.Attach(Item(IDC_MAIN_ADAPTER_COMBO));

    ShowAllowed = settings.isResident ? settings.isMinimizeOnBoot == 0 : true;

    // Without its toolbar the window still works, so the set-up goes on: stopping here
    // would leave no worker, tray icon or timer for the handlers that expect them.
    if (CreateToolBar()) {
        const SIZE size = ToolBar.CalcFixedSize();
        ::SetWindowPos(ToolBar.Handle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    Banner.Reset(static_cast<HBITMAP>(::LoadImageW(Program(), MAKEINTRESOURCEW(BannerBitmapFor(LogicalPixelsX())),
                                                   IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
    if (Banner) {
        ::SendDlgItemMessageW(hwnd_, IDC_MAIN_BANNER, STM_SETIMAGE, IMAGE_BITMAP,
                              reinterpret_cast<LPARAM>(Banner.Get()));
    }

    // Before the property: a second start that finds the window must get through.
    AcceptInstanceMessages(hwnd_);
    SetProperty(kInstanceName, reinterpret_cast<HANDLE>(1));
    // No taskbar button: the tray icon stands for the program. WS_EX_APPWINDOW would
    // give the window one although it is owned (Run); taken away before the window
    // first shows, as Windows asks of a change to the taskbar styles.
    ModifyExStyle(WS_EX_APPWINDOW, 0);

    BigIcon.Reset(LoadProgramIcon(::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON)));
    SmallIcon.Reset(LoadProgramIcon(::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON)));
    TrayIconData.Init(hwnd_, kTrayIconId, WM_TRAY_NOTIFY, SmallIcon.Get(), kInstanceName);
    TrayIconData.Add();

    SetText(Text() + L"  (Version" + framework::ReadProductVersion(GetProgramPath()) + L")");

    if (HMENU system = ::GetSystemMenu(hwnd_, FALSE)) {
        const std::wstring about = framework::LoadResourceString(IDS_ABOUTBOX);
        if (!about.empty()) {
            ::AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(system, MF_STRING, IDM_ABOUTBOX, about.c_str());
        }
        const std::wstring setting = framework::LoadResourceString(IDS_SETTING);
        if (!setting.empty()) ::AppendMenuW(system, MF_STRING, IDM_SETTING, setting.c_str());
        const std::wstring exit = framework::LoadResourceString(IDS_EXIT);
        if (!exit.empty()) ::AppendMenuW(system, MF_STRING, IDM_EXIT, exit.c_str());
    }

    Send(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(BigIcon.Get()));
    Send(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(SmallIcon.Get()));

    DeviceList.InitList();
    EnableToolButton(ID_EASYCONNECT_APPLY, false);
    EnableToolButton(ID_EASYCONNECT_CANCEL, false);
    EnableToolButton(ID_SHOW_PROPERTY, false);

    CWlanClient::GetInstance().Open();
    Worker = CreateWorker();
    if (!settings.isCookieNotAvailable) KovrelLibrary().SetCookie();
    if (Worker) {
        Worker->NotifyWnd.store(hwnd_);
        Worker->Resume();
    }
    OnSearchAgain();
    Timers.Start(*this);
    return true;
}

bool CTandrelDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    if (message == framework::TrayIcon::TaskbarCreatedMessage()) {
        TrayIconData.OnTaskbarCreated();
        return true;
    }
    switch (message) {
    case WM_SYSCOMMAND:
        return OnSysCommand(static_cast<UINT>(wParam & 0xFFF0));
    case WM_PAINT:
        return OnPaint();
    case WM_QUERYDRAGICON:
        result = reinterpret_cast<LRESULT>(BigIcon.Get());
        return true;
    case WM_TRAY_NOTIFY:
        OnTrayNotify(lParam);
        return true;
    case WM_THREAD_UPDATE:
        OnThreadUpdate(wParam, lParam);
        return true;
    case WM_DEVICECHANGE:
        OnDeviceChange(wParam);
        return true;
    case WM_ACTIVATE_INSTANCE:
        OnActivateInstance();
        return true;
    case WM_STARTUP_INSTANCE:
        OnStartupInstance();
        return true;
    case WM_CLOSE:
        OnClose();
        return true;
    case WM_WINDOWPOSCHANGING:
        OnWindowPosChanging(*reinterpret_cast<WINDOWPOS*>(lParam));
        return false;
    case WM_DEVICE_LOST:
        OnDeviceLost();
        return true;
    case WM_SHOW_DEVICE_PROPERTY:
        OnShowDeviceProperty();
        return true;
    case WM_AUTO_CONNECT:
        OnAutoConnectMessage();
        return true;
    case WM_QUERYENDSESSION:
        result = OnQueryEndSession() ? TRUE : FALSE;
        return true;
    case WM_ENDSESSION:
        OnEndSession(wParam != FALSE);
        return true;
    default:
        return false;
    }
}

bool CTandrelDlg::OnCommand(UINT id, UINT code, HWND control) {
    switch (id) {
    case ID_TRAY_QUIT:
        OnTrayQuit();
        return true;
    case ID_EASYCONNECT_APPLY:
        OnEasyConnectApply();
        return true;
    case ID_EASYCONNECT_CANCEL:
        OnEasyConnectCancel();
        return true;
    case ID_SEARCH_AGAIN:
        OnSearchAgain();
        return true;
    case ID_SHOW_PROPERTY:
        OnShowProperty();
        return true;
    case ID_SHOW_HELP:
        OnHelp();
        return true;
    case ID_SETTINGS:
        OnSettings();
        return true;
    case IDC_MAIN_ADAPTER_COMBO:
        if (code != CBN_SELCHANGE) return false;
        OnAdapterSelChange();
        return true;
    default:
        return Dialog::OnCommand(id, code, control);
    }
}

bool CTandrelDlg::OnNotify(UINT id, NMHDR& header, LRESULT& result) {
    if (header.code == TTN_NEEDTEXTW || header.code == TTN_NEEDTEXTA) return OnToolTipText(header, result);
    if (id == IDC_MAIN_DEVICE_LIST && header.code == LVN_ITEMCHANGED) {
        OnListItemChanged();
        result = 0;
        return true;
    }
    if (id == IDC_MAIN_DEVICE_LIST && header.code == NM_DBLCLK) {
        OnListDblClk();
        result = 0;
        return true;
    }
    return false;
}

bool CTandrelDlg::OnDrawItem(UINT id, const DRAWITEMSTRUCT& item) {
    if (id == IDC_MAIN_DEVICE_LIST) {
        DeviceList.DrawItem(item);
        return true;
    }
    if (id == IDC_MAIN_SIGNAL) {
        SignalPicture.DrawItem(item);
        return true;
    }
    return false;
}

void CTandrelDlg::OnDestroy() {
    TrayIconData.Delete();
    // The exit has stopped the worker and saved the settings already. A window destroyed
    // any other way (its dialog loop ended by WM_QUIT, say) must not leave the worker
    // posting to a window that is gone, nor lose what the user changed since the last save.
    StopWorker();
    SaveSettingsOnce();
}

bool CTandrelDlg::OnTimer(UINT_PTR id) {
    if (TrayIconData.OnTimer(id)) return true;
    if (id == kExitTimer) {
        RunExitWhenFree();
        return true;
    }
    Timers.OnTimer(*this, id);
    return false;
}

bool CTandrelDlg::OnSysCommand(UINT command) {
    switch (command) {
    case IDM_ABOUTBOX: {
        if (ExitBegun || !NothingModalOpen()) return true;
        ModalScope modal(ModalDepth);
        CAboutDlg about;
        about.Run(hwnd_);
        return true;
    }
    case IDM_SETTING:
        RunSettingSheet();
        return true;
    case IDM_EXIT:
        RequestExit();
        return true;
    default:
        return false;
    }
}

bool CTandrelDlg::OnPaint() {
    if (!IsIconic()) return false;
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(hwnd_, &paint);
    Send(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc));
    const int iconWidth = ::GetSystemMetrics(SM_CXICON);
    const int iconHeight = ::GetSystemMetrics(SM_CYICON);
    const RECT client = ClientRect();
    ::DrawIconEx(dc, (client.right - client.left - iconWidth + 1) / 2, (client.bottom - client.top - iconHeight + 1) / 2,
                 BigIcon.Get(), 0, 0, 0, nullptr, DI_NORMAL);
    ::EndPaint(hwnd_, &paint);
    return true;
}

void CTandrelDlg::OnTrayNotify(LPARAM mouseMessage) {
    if (mouseMessage == WM_LBUTTONDOWN) {
        if (!IsIdle()) return;
        if (IsVisible()) {
            BringToForeground();
        } else {
            ShowToUser();
        }
    } else if (mouseMessage == WM_RBUTTONDOWN) {
        // A menu is a modal loop: none where the worker waits for this thread. The tray
        // sends its click, so it may arrive inside such a wait (a window's wait for
        // DataLock, say); it comes back as a posted notice, handled after the wait,
        // rather than being lost. Unlike the other requests it opens over an open box
        // or window: its one command is Quit, which must end the program whatever is
        // open, and closes those windows first.
        if (!MayStartModal()) {
            Post(WM_TRAY_NOTIFY, 0, mouseMessage);
            return;
        }
        ModalScope modal(ModalDepth);
        POINT cursor{};
        ::GetCursorPos(&cursor);
        BringToForeground();
        base::UniqueMenu menu(::LoadMenuW(Program(), MAKEINTRESOURCEW(IDR_TRAY_MENU)));
        if (HMENU popup = menu ? ::GetSubMenu(menu.Get(), 0) : nullptr) {
            ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, hwnd_, nullptr);
        }
        // Without it the menu of a tray icon may not close when the user clicks elsewhere.
        Post(WM_NULL);
    }
}

void CTandrelDlg::OnThreadUpdate(WPARAM what, LPARAM easyConnectResult) {
    AppSettings& settings = AppSettings::GetInstance();
    CAdapterList& list = CAdapterList::GetInstance();
    {
        WindowDataLock dataLock(Worker.get());
        const std::vector<WirelessAdapterView> adapters = CopyWirelessAdapters(list);
        if (what == 1) {
            if (!adapters.empty()) {
                if (WlanPanelState != 2) ShowWlanPanel(true);
                std::vector<std::wstring> names;
                for (const WirelessAdapterView& adapter : adapters) names.push_back(adapter.name);
                BringComboInLine(AdapterBox, names);
                if (AdapterBox.Selection() < 0) AdapterBox.Select(0);
                ShowAdapter(AdapterBox.Selection());
            } else if (WlanPanelState != 1) {
                ShowWlanPanel(false);
            }
        }
        EnableToolButton(ID_EASYCONNECT_APPLY, settings.easyConnectInForce == 0 && CopyEasyConnectPending(list));
        WirelessAdapterView selected;
        if (!adapters.empty() && CopyAdapterForBox(list, AdapterBox.Selection(), selected)) {
            SignalPicture.SetIndex(SignalLevel(selected.signalQuality));
        }
    }

    const int kind = HIWORD(easyConnectResult);
    if (LOWORD(easyConnectResult) != 0 && (kind == 5 || kind == 6)) {
        const bool applied = kind == 5;
        EnableToolButton(ID_EASYCONNECT_CANCEL, applied);
        settings.easyConnectInForce = applied ? 1 : 0;
    }

    if (what == 1) {
        DeviceList.FillRows();
        DeviceList.Enable(true);
        EnableToolButton(ID_SHOW_PROPERTY, DeviceList.Chosen().has_value());
        EnableToolButton(ID_SEARCH_AGAIN, true);
    }
    if (what == 1) Timers.OnListChanged(*this);
}

void CTandrelDlg::ShowAdapter(int comboIndex) {
    WirelessAdapterView adapter;
    if (!CopyAdapterForBox(CAdapterList::GetInstance(), comboIndex, adapter)) return;
    SetItemText(IDC_MAIN_ADAPTER_DESCRIPTION, adapter.description);
    // Without the user's location consent Windows says that the adapter is connected
    // but not to which network: that is no "not connected".
    const UINT unnamed = adapter.connectedNameWithheld ? IDS_CONNECTED_NAME_WITHHELD : IDS_NOT_CONNECTED;
    SetItemText(IDC_MAIN_DESTINATION,
                adapter.currentProfile.empty() ? framework::LoadResourceString(unnamed) : adapter.currentProfile);
    SignalPicture.SetIndex(SignalLevel(adapter.signalQuality));
    AdapterShown = true;
}

void CTandrelDlg::OnAdapterSelChange() {
    WindowDataLock dataLock(Worker.get());
    ShowAdapter(AdapterBox.Selection());
}

void CTandrelDlg::ShowWlanPanel(bool show) {
    for (int id : kWlanPanelControls) ShowItem(id, show);
    if (show) {
        SetItemText(IDC_MAIN_NO_WIRELESS, L"");
        ShowItem(IDC_MAIN_NO_WIRELESS, false);
        WlanPanelState = 2;
    } else {
        SetItemText(IDC_MAIN_NO_WIRELESS, framework::LoadResourceString(IDS_NO_WIRELESS_NETWORK));
        ShowItem(IDC_MAIN_NO_WIRELESS, true);
        WlanPanelState = 1;
    }
}

bool CTandrelDlg::OnToolTipText(NMHDR& header, LRESULT& result) {
    if (!FillToolTipText(header)) return false;
    ::SetWindowPos(header.hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOOWNERZORDER);
    result = 0;
    return true;
}

void CTandrelDlg::OnWindowPosChanging(WINDOWPOS& position) {
    if (!ShowAllowed) position.flags &= ~SWP_SHOWWINDOW;
}

// Toolbar 304 is enabled while a device is chosen, rather than while a row is selected: a
// selected row that the adapter list no longer has chooses none.
void CTandrelDlg::OnListItemChanged() {
    DeviceList.OnSelectionChanged();
    EnableToolButton(ID_SHOW_PROPERTY, DeviceList.Chosen().has_value());
}

void CTandrelDlg::OnSettings() {
    if (!IsIdle()) return;
    RunSettingSheet();
}

void CTandrelDlg::RunSettingSheet() {
    // The dialog is disabled while its sheet runs, but a command may still be sent to it.
    if (SettingSheet) {
        if (HWND sheet = SettingSheet->Handle()) ::SetForegroundWindow(sheet);
        return;
    }
    if (ExitBegun || !NothingModalOpen()) return;
    ModalScope modal(ModalDepth);
    CSettingDialog sheet(framework::LoadResourceString(IDS_SETTING_CAPTION));
    sheet.SetWorker(Worker.get());
    SettingSheet = &sheet;
    const INT_PTR result = sheet.Run(hwnd_);
    SettingSheet = nullptr;
    // A new easy-connection choice changes no adapter the worker reports on, so no
    // update would bring the apply button in line with it.
    if (result > 0) {
        EnableToolButton(ID_EASYCONNECT_APPLY, AppSettings::GetInstance().easyConnectInForce == 0 &&
                                                   CopyEasyConnectPending(CAdapterList::GetInstance()));
    }
}

void CTandrelDlg::ShowToUser() {
    ShowAllowed = true;
    // A second start's WM_STARTUP_INSTANCE may have minimised the hidden window; shown
    // as it is, it would come back as a bare caption, which the user would have to
    // restore by hand.
    Show(IsIconic() ? SW_RESTORE : SW_SHOW);
}

// The toolbar's painting is not held from a periodic check to the update that answers
// it: WM_SETREDRAW FALSE clears WS_VISIBLE, and hit-testing passes over a window
// without it, so for the whole check the buttons would let clicks fall through to the
// dialog; LockWindowUpdate would keep them clickable but not show them pressed, and
// there is one such lock for the whole desktop. An update sets each button once and
// only a button whose state changes repaints, so nothing flickers without the hold.
void CTandrelDlg::EnableToolButton(int command, bool enable) {
    if (ToolBar && ToolBar.IsButtonEnabled(command) != enable) ToolBar.EnableButton(command, enable);
}
