#include "core/worker/TimerPeriod.h"

#include "base/Seam.h"

#include <mmsystem.h>

namespace {

using SetProcessInformationFunction = BOOL(WINAPI*)(HANDLE, PROCESS_INFORMATION_CLASS, LPVOID, DWORD);

class SystemTimerPeriodApi final : public TimerPeriodApi {
public:
    bool BeginPeriod(UINT periodMs) override { return ::timeBeginPeriod(periodMs) == TIMERR_NOERROR; }
    void EndPeriod(UINT periodMs) override { ::timeEndPeriod(periodMs); }
    bool KeepTimerResolution(bool keep) override {
        // Looked up, since Windows 7 has no SetProcessInformation; a system without
        // the timer-resolution setting (before Windows 11) refuses the call, which then
        // leaves nothing to undo.
        static const auto setProcessInformation = reinterpret_cast<SetProcessInformationFunction>(
            reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetProcessInformation")));
        if (!setProcessInformation) return false;
        PROCESS_POWER_THROTTLING_STATE state = TimerResolutionThrottling(keep);
        return setProcessInformation(::GetCurrentProcess(), ProcessPowerThrottling, &state, sizeof(state)) != FALSE;
    }
};

TimerPeriodApi& SystemApi() {
    static SystemTimerPeriodApi api;
    return api;
}

base::Seam<TimerPeriodApi> seam(SystemApi);

}  // namespace

PROCESS_POWER_THROTTLING_STATE TimerResolutionThrottling(bool keep) {
    PROCESS_POWER_THROTTLING_STATE state{};
    state.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
    // The control mask takes the setting from the system; the state mask's bit set
    // would then turn the ignoring of timer requests on, so it stays clear. Both masks
    // clear hand the choice back to the system.
    state.ControlMask = keep ? PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION : 0;
    state.StateMask = 0;
    return state;
}

TimerPeriodApi& GetTimerPeriodApi() { return seam.Get(); }

void SetTimerPeriodApi(TimerPeriodApi* api) { seam.Install(api); }

bool BeginTimerPeriod(UINT periodMs) {
    TimerPeriodApi& api = GetTimerPeriodApi();
    if (!api.BeginPeriod(periodMs)) return false;
    api.KeepTimerResolution(true);
    return true;
}

void EndTimerPeriod(UINT periodMs) {
    TimerPeriodApi& api = GetTimerPeriodApi();
    api.EndPeriod(periodMs);
    api.KeepTimerResolution(false);
}
