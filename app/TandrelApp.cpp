#include "app/TandrelApp.h"

#include "app/SingleInstance.h"
#include "app/TandrelDlg.h"
#include "core/settings/AppSettings.h"
#include "framework/Application.h"

namespace {

constexpr wchar_t kNonAutoConnectFile[] = L"nonAutoConnectDeviceList.dat";

void WriteStartTime(const RegistryProfile& profile) {
    profile.OpenSection(L"Config").WriteInt(L"wakeupTime", static_cast<uint32_t>(StartTimeNow()));
}

}  // namespace

void CTandrelApp::HandOverToRunningInstance() {
    HWND first = FindInstanceWindow();
    if (!first) return;
    // Only wakeupTime is read: the settings belong to the first instance.
    const RegistryProfile profile = RegistryProfile::ForProgram(L"Corvell");
    const int32_t firstStart = static_cast<int32_t>(profile.OpenSection(L"Config").GetInt(L"wakeupTime", 0));
    HandOverTo(first, InstanceMessageFor(StartTimeNow(), firstStart));
}

BOOL CTandrelApp::InitInstance() {
    instanceMutex_.Reset(::CreateMutexW(nullptr, TRUE, InstanceMutexName().c_str()));
    if (!instanceMutex_) return FALSE;
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        HandOverToRunningInstance();
        return FALSE;
    }

    // The Japanese main dialog names this class; failing, it would not open at all,
    // but there is nothing to do about it here.
    framework::RegisterDialogClass(kInstanceName);
    framework::InitCommonControlClasses();
    framework::RegisterForRestart();

    base::UniqueHandle file(::CreateFileW(kNonAutoConnectFile, GENERIC_READ, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));

    AppSettings& settings = AppSettings::GetInstance();
    settings.Load();
    WriteStartTime(settings.GetProfile());

    CTandrelDlg dialog;
    dialog.Run();
    return FALSE;
}
