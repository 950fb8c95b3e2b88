#include "app/SingleInstance.h"

#include "app/AppMessages.h"
#include "base/Seam.h"
#include "framework/TrayIcon.h"

#include <versionhelpers.h>

#include <ctime>

namespace {

constexpr int64_t kStartupWindowSeconds = 5;

class SystemInstanceApi final : public InstanceApi {
public:
    bool AllowSetForegroundWindow(DWORD processId) override { return ::AllowSetForegroundWindow(processId) != FALSE; }
    bool AllowMessage(HWND window, UINT message) override {
        return ::ChangeWindowMessageFilterEx(window, message, MSGFLT_ALLOW, nullptr) != FALSE;
    }
};

InstanceApi& SystemApi() {
    static SystemInstanceApi api;
    return api;
}

base::Seam<InstanceApi> seam(SystemApi);

}  // namespace

InstanceApi& GetInstanceApi() { return seam.Get(); }

void SetInstanceApi(InstanceApi* api) { seam.Install(api); }

std::wstring InstanceMutexName(bool versionKnown, DWORD majorVersion) {
    const std::wstring name = kInstanceName;
    return versionKnown && majorVersion >= 5 ? L"Global\\" + name : name;
}

std::wstring InstanceMutexName() {
    // Asking "at least 5.0?" answers the question the name depends on, and unlike
    // reading the version it is not subject to compatibility shims.
    return InstanceMutexName(true, ::IsWindowsVersionOrGreater(5, 0, 0) ? 5 : 4);
}

int32_t StartTimeNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_s(&local, &now) != 0) return static_cast<int32_t>(now);
    return static_cast<int32_t>(std::mktime(&local));
}

UINT InstanceMessageFor(int32_t now, int32_t firstStart) {
    // In 64 bits: a stored time far in the past must not wrap round into "just now".
    const int64_t since = static_cast<int64_t>(now) - firstStart;
    return since >= 0 && since <= kStartupWindowSeconds ? WM_STARTUP_INSTANCE : WM_ACTIVATE_INSTANCE;
}

HWND FindInstanceWindow() {
    for (HWND window = ::GetWindow(::GetDesktopWindow(), GW_CHILD); window;
         window = ::GetWindow(window, GW_HWNDNEXT)) {
        if (::GetPropW(window, kInstanceName)) return window;
    }
    return nullptr;
}

bool HandOverTo(HWND first, UINT message, UINT timeoutMs) {
    DWORD processId = 0;
    if (::GetWindowThreadProcessId(first, &processId) == 0) return false;
    GetInstanceApi().AllowSetForegroundWindow(processId);
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(first, message, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &result) != 0;
}

void AcceptInstanceMessages(HWND mainWindow) {
    InstanceApi& api = GetInstanceApi();
    for (UINT message :
         {WM_ACTIVATE_INSTANCE, WM_STARTUP_INSTANCE, WM_TRAY_NOTIFY, framework::TrayIcon::TaskbarCreatedMessage()}) {
        api.AllowMessage(mainWindow, message);
    }
}
