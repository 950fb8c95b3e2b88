#include "app/PropPageSetting.h"

#include "app/res/resource.h"
#include "core/settings/AppSettings.h"

CPropPageSetting::CPropPageSetting() : PropertyPage(IDD_PROPPAGE_SETTING) {}

void CPropPageSetting::DoDataExchange() {
    StartupBox.Attach(Item(IDC_OPT_STARTUP));
    MinimizeBox.Attach(Item(IDC_OPT_MINIMIZE));
    ResidentBox.Attach(Item(IDC_OPT_RESIDENT));
    BackgroundScanBox.Attach(Item(IDC_OPT_BGSCAN));
    MediaStreamingBox.Attach(Item(IDC_OPT_MSTREAMING));
    NoCookieBox.Attach(Item(IDC_OPT_NO_COOKIE));
    AutoConnectBox.Attach(Item(IDC_OPT_AUTOCONNECT));
}

bool CPropPageSetting::OnInit() {
    DoDataExchange();
    const AppSettings& settings = AppSettings::GetInstance();
    MinimizeBox.SetChecked(settings.isMinimizeOnBoot != 0);
    StartupBox.SetChecked(IsStartupShortcutPresent(Environment()));
    ResidentBox.SetChecked(settings.isResident != 0);
    NoCookieBox.SetChecked(settings.isCookieNotAvailable != 0);
    BackgroundScanBox.SetChecked(settings.isBGScanOffDisable != 0);
    MediaStreamingBox.SetChecked(settings.isMStreamingOnDisable != 0);
    AutoConnectBox.SetChecked(settings.isAutoConnectSetting != 0);
    OnClickedResident();
    return true;
}

void CPropPageSetting::OnOK() {
    AppSettings& settings = AppSettings::GetInstance();
    settings.isMinimizeOnBoot = MinimizeBox.IsChecked() ? 1 : 0;
    SetStartupShortcut(StartupBox.IsChecked(), Environment());
    settings.isResident = ResidentBox.IsChecked() ? 1 : 0;
    settings.isCookieNotAvailable = NoCookieBox.IsChecked() ? 1 : 0;
    settings.isBGScanOffDisable = BackgroundScanBox.IsChecked() ? 1 : 0;
    settings.isMStreamingOnDisable = MediaStreamingBox.IsChecked() ? 1 : 0;
    settings.isAutoConnectSetting = AutoConnectBox.IsChecked() ? 1 : 0;
}

bool CPropPageSetting::OnCommand(UINT id, UINT code, HWND) {
    if (id != IDC_OPT_RESIDENT || code != BN_CLICKED) return false;
    OnClickedResident();
    return true;
}

void CPropPageSetting::OnClickedResident() { MinimizeBox.Enable(ResidentBox.IsChecked()); }
