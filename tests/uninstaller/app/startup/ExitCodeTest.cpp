#include "uninstaller/app/startup/ExitCodes.h"
#include "uninstaller/app/startup/Startup.h"
#include "uninstaller/app/worker/RemovalSteps.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ExitCase {
    int code;
    uint16_t runFlags;
    int rebootFlag;
    int exitCode;
};

class ExitCodeTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitCodeTest, ARestartDueUnderTBecomesTwoOnlyForARemoval) {
    const ExitCase& c = GetParam();
    LogCapture log;
    UninstallState state = {};
    InitSectionNames(&state);
    state.runFlags = c.runFlags;
    state.rebootFlag = c.rebootFlag;
    EXPECT_EQ(c.exitCode, ExitUninstaller(&state, c.code));
    EXPECT_EQ(nullptr, state.sectionNames);
    EXPECT_TRUE(log.Contains(L"*** return [" + std::to_wstring(c.exitCode) + L"] ***"));
}

constexpr uint16_t T = RUNFLAG_NO_RESTART;

INSTANTIATE_TEST_SUITE_P(
    Codes, ExitCodeTest,
    ::testing::Values(ExitCase{EXIT_REMOVED, T, 1, EXIT_RESTART_DUE}, ExitCase{EXIT_SECOND_STAGE, T, 1, EXIT_RESTART_DUE},
                      ExitCase{EXIT_REMOVED, 0, 1, EXIT_REMOVED}, ExitCase{EXIT_REMOVED, T, 0, EXIT_REMOVED},
                      // A refusal or a failure stays what it is, restart or not.
                      ExitCase{EXIT_DECLINED, T, 1, EXIT_DECLINED}, ExitCase{EXIT_REFUSED, T, 1, EXIT_REFUSED},
                      ExitCase{EXIT_FAILED, T, 1, EXIT_FAILED}));

TEST(FirstStageExitCode, ARemovalCountsOnlyOnceTheSecondStageRuns) {
    EXPECT_EQ(EXIT_REMOVED, FirstStageExitCode(RemovalOutcome::Removed, true));
    EXPECT_EQ(EXIT_FAILED, FirstStageExitCode(RemovalOutcome::Removed, false));
    EXPECT_EQ(EXIT_REFUSED, FirstStageExitCode(RemovalOutcome::Refused, false));
    EXPECT_EQ(EXIT_FAILED, FirstStageExitCode(RemovalOutcome::Failed, false));
}

TEST(ExitUninstaller, FreesTheSetsAndMonitorRecordsOfTheRun) {
    UninstallState state = {};
    InitSectionNames(&state);
    state.sectionNames[0].componentSet = AllocateRecords<ComponentSet>();
    state.sectionNames[0].componentSet->drivers = AllocateRecords<ComponentEntry>(2);
    state.sectionNames[0].componentSet->error = AllocateRecords<ComponentError>();
    state.sectionNames[0].monitorInfo = AllocateRecords<MonitorInfo>();
    state.sectionNames[0].monitorInfo->portNames = AllocateRecords<wchar_t[260]>(3);
    EXPECT_EQ(EXIT_REMOVED, ExitUninstaller(&state, EXIT_REMOVED));
    EXPECT_EQ(nullptr, state.sectionNames);
}

}  // namespace
