// The power-throttling setting that goes with a timer period: the period must be
// honoured while the program is hidden, and the undo must give the choice back.
#include "core/worker/TimerPeriod.h"

#include <gtest/gtest.h>

namespace {

TEST(TimerResolutionThrottling, KeepingTakesControlWithTheIgnoringOffAndTheUndoClearsBothMasks) {
    const PROCESS_POWER_THROTTLING_STATE keep = TimerResolutionThrottling(true);
    EXPECT_EQ(keep.Version, static_cast<ULONG>(PROCESS_POWER_THROTTLING_CURRENT_VERSION));
    EXPECT_EQ(keep.ControlMask, static_cast<ULONG>(PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION));
    EXPECT_EQ(keep.StateMask & PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION, 0u)
        << "the bit in the state mask would have the system ignore the period asked for";

    const PROCESS_POWER_THROTTLING_STATE undo = TimerResolutionThrottling(false);
    EXPECT_EQ(undo.Version, static_cast<ULONG>(PROCESS_POWER_THROTTLING_CURRENT_VERSION));
    EXPECT_EQ(undo.ControlMask, 0u);
    EXPECT_EQ(undo.StateMask, 0u);
}

}  // namespace
