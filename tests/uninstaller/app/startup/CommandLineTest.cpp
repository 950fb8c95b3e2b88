#include "uninstaller/app/startup/CommandLine.h"

#include "uninstaller/support/log/Log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SwitchCase {
    const char* line;
    bool secondStage;
    int rebootFlag;
    uint16_t runFlags;
    uint16_t logFlags;
};

class CommandLineTest : public ::testing::TestWithParam<SwitchCase> {
protected:
    void SetUp() override { ResetLog(); }
    void TearDown() override { ResetLog(); }
};

TEST_P(CommandLineTest, SetsWhatItsTokensName) {
    const SwitchCase& c = GetParam();
    UninstallState state = {};
    EXPECT_EQ(c.secondStage, ParseCommandLine(&state, c.line)) << c.line;
    EXPECT_EQ(c.rebootFlag, state.rebootFlag) << c.line;
    EXPECT_EQ(c.runFlags, state.runFlags) << c.line;
    EXPECT_EQ(c.logFlags, LogFlags) << c.line;
}

constexpr uint16_t S = RUNFLAG_SILENT;
constexpr uint16_t T = RUNFLAG_NO_RESTART;

INSTANTIATE_TEST_SUITE_P(
    Switches, CommandLineTest,
    ::testing::Values(SwitchCase{"", false, 0, 0, 0}, SwitchCase{"-s", false, 0, S, 0},
                      SwitchCase{"-S", false, 0, S, 0}, SwitchCase{"-silent", false, 0, S, 0},
                      // Only a blank separates; quotes and tabs belong to the token.
                      SwitchCase{"\"-s\"", false, 0, 0, 0}, SwitchCase{"-t\t-s", false, 0, T, 0},
                      SwitchCase{"/s", false, 0, 0, 0}, SwitchCase{"-", false, 0, 0, 0},
                      SwitchCase{"-r -t", false, 1, T, 0}, SwitchCase{"  -u   -s  ", true, 0, S, 0},
                      SwitchCase{"-U -R -S -T", true, 1, S | T, 0}, SwitchCase{"-dlog -s", false, 0, S, LOGFLAG_FILE},
                      SwitchCase{"-d -s", false, 0, S, 0}, SwitchCase{"-dlog -dout", false, 0, 0, LOGFLAG_DEBUGGER},
                      SwitchCase{"-x -silentmode", false, 0, S, 0}));

TEST(CommandLine, ReadsSwitchesBeyondFiveHundredCharacters) {
    ResetLog();
    // A long first argument must neither hide the switches behind it nor cut one in two.
    std::string line = "-p" + std::string(600, 'x') + " -t -dlog";
    UninstallState state = {};
    ParseCommandLine(&state, line.c_str());
    EXPECT_EQ(RUNFLAG_NO_RESTART, state.runFlags);
    EXPECT_EQ(LOGFLAG_FILE, LogFlags);
    ResetLog();
}

}  // namespace
