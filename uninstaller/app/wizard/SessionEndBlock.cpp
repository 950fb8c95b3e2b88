#include "uninstaller/app/wizard/SessionEndBlock.h"

#include "base/ShutdownBlockReason.h"
#include "uninstaller/app/Resource.h"
#include "uninstaller/app/wizard/WizardRun.h"
#include "uninstaller/support/ini/IniText.h"

#include <cwchar>

namespace {

BOOL SystemCreateReason(HWND window, const wchar_t* reason) { return base::CreateShutdownBlockReason(window, reason); }

BOOL SystemDestroyReason(HWND window) { return base::DestroyShutdownBlockReason(window); }

const SessionEndBlockApi kSystemApi = {SystemCreateReason, SystemDestroyReason};
SessionEndBlockApi g_api = kSystemApi;

// The frame and the main window that owns it: both are top-level, and both are asked.
template <class Visit>
void ForEachTopLevelWindow(const UninstallState* state, Visit visit) {
    HWND frame = state->frameWindow;
    if (frame == nullptr || !::IsWindow(frame)) return;
    visit(frame);
    if (HWND owner = ::GetWindow(frame, GW_OWNER)) visit(owner);
}

// The longest reason the system shows whole.
constexpr DWORD kReasonChars = MAX_STR_BLOCKREASON;

}  // namespace

void SetSessionEndBlockApi(const SessionEndBlockApi* api) { g_api = api ? *api : kSystemApi; }

bool SessionEndRefused() { return CurrentWizardRun().phase == RemovalPhase::Running; }

void BlockSessionEnd(const UninstallState* state) {
    // One character more than a reason may hold tells a text that does not fit.
    wchar_t reason[kReasonChars + 1] = {};
    GetIniText(state->uiIniPath, L"BIT_LABEL", L"UNINSTALL_CONTENTS", nullptr, reason, sizeof(reason));
    const size_t length = wcslen(reason);
    if (length == 0 || length >= kReasonChars) {
        HINSTANCE instance = state->instance != nullptr ? state->instance : ::GetModuleHandleW(nullptr);
        if (::LoadStringW(instance, IDS_SESSION_END_REFUSED, reason, kReasonChars) == 0) reason[0] = 0;
    }
    ForEachTopLevelWindow(state, [&](HWND window) { g_api.createReason(window, reason); });
}

void AllowSessionEnd(const UninstallState* state) {
    ForEachTopLevelWindow(state, [](HWND window) { g_api.destroyReason(window); });
}
