#include "uninstaller/app/worker/StepPauses.h"

#include <atomic>

namespace {

std::atomic<bool> g_pausesEnabled{true};

}  // namespace

void StepPause(DWORD milliseconds) {
    if (g_pausesEnabled.load()) ::Sleep(milliseconds);
}

void SetStepPausesEnabled(bool enabled) { g_pausesEnabled.store(enabled); }
