// The system timer's period that a DAC amplifier's playback needs, asked for while one
// is connected. Tandrel mostly sits hidden in the tray, and Windows 11 lowers the
// timer resolution of a process without a visible window below what it asked for
// unless the process opts out of that throttling; so the period comes with the opt-out
// and ends with it.
#pragma once

#include <windows.h>

class TimerPeriodApi {
public:
    virtual ~TimerPeriodApi() = default;
    // timeBeginPeriod; true when granted.
    virtual bool BeginPeriod(UINT periodMs) = 0;
    // timeEndPeriod of a granted period.
    virtual void EndPeriod(UINT periodMs) = 0;
    // SetProcessInformation(ProcessPowerThrottling) for the timer resolution: true keeps
    // the resolution asked for however the process is shown, false leaves it to the
    // system again. False when the system has no such setting (before Windows 11).
    virtual bool KeepTimerResolution(bool keep) = 0;
};

// What KeepTimerResolution hands SetProcessInformation: `keep` has the system honour
// the process's timer requests whatever it would decide, false leaves it to decide.
PROCESS_POWER_THROTTLING_STATE TimerResolutionThrottling(bool keep);

// The system's unless another was installed.
TimerPeriodApi& GetTimerPeriodApi();
// Null: the system's again. Only while no other thread uses it.
void SetTimerPeriodApi(TimerPeriodApi* api);

// Asks for `periodMs`; when granted, also keeps it while the program is hidden.
bool BeginTimerPeriod(UINT periodMs);
// Ends a period BeginTimerPeriod granted, and its opt-out.
void EndTimerPeriod(UINT periodMs);
