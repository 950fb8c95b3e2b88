#include "app/PropPageSetting.h"

#include "app/res/resource.h"
#include "base/Format.h"
#include "core/settings/AppSettings.h"
#include "core/settings/ProgramFile.h"
#include "framework/MessageBoxApi.h"
#include "framework/Resources.h"

#include <string>
#include <vector>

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
    const std::vector<std::wstring> staying = SetStartupShortcut(StartupBox.IsChecked(), Environment());
    settings.isResident = ResidentBox.IsChecked() ? 1 : 0;
    settings.isCookieNotAvailable = NoCookieBox.IsChecked() ? 1 : 0;
    settings.isBGScanOffDisable = BackgroundScanBox.IsChecked() ? 1 : 0;
    settings.isMStreamingOnDisable = MediaStreamingBox.IsChecked() ? 1 : 0;
    settings.isAutoConnectSetting = AutoConnectBox.IsChecked() ? 1 : 0;
    // Last, once every choice is in memory: a save while the box is open (Windows
    // ending the session) keeps them all.
    if (!staying.empty()) OnStartupShortcutStays(staying);
}

bool CPropPageSetting::OnCommand(UINT id, UINT code, HWND) {
    if (id != IDC_OPT_RESIDENT || code != BN_CLICKED) return false;
    OnClickedResident();
    return true;
}

void CPropPageSetting::OnClickedResident() { MinimizeBox.Enable(ResidentBox.IsChecked()); }

// Unticked, yet a shortcut could not go (the one for all users, for a standard user):
// Tandrel keeps starting with Windows, and the box comes back ticked at the next
// opening. The user is told which shortcut stays, and the box shows it at once.
void CPropPageSetting::OnStartupShortcutStays(const std::vector<std::wstring>& paths) {
    StartupBox.SetChecked(true);
    std::wstring list;
    for (const std::wstring& path : paths) list += (list.empty() ? L"" : L"\r") + path;
    const std::wstring text = base::Format(framework::LoadResourceString(IDS_STARTUP_SHORTCUT_STAYS), list);
    framework::ShowMessageBox(Parent(), text, GetApplicationTitle(), MB_OK | MB_ICONEXCLAMATION);
}
