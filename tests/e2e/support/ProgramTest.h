// The fixture of every end-to-end test: a working folder of the test's own, the
// programs it starts ended at the latest in TearDown, and a screenshot of the whole
// screen when the test failed, saved under the build folder ("e2e-failures").
#pragma once

#include "tests/e2e/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace e2e {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts `program` from this test program's folder, in the working folder.
    ChildProcess& Start(const std::wstring& program, const EnvironmentChanges& environment,
                        const std::wstring& arguments = L"");
    // Writes a file into the working folder and returns its full path.
    std::wstring WriteFile(const std::wstring& name, const std::string& bytes);
    const std::wstring& folder() const { return folder_; }

    // Saves the screen as "<build>\e2e-failures\<name>.png"; returns the path, empty on failure.
    static std::wstring SaveScreenshot(const std::wstring& name);

private:
    std::wstring folder_;
    std::vector<std::unique_ptr<ChildProcess>> children_;
};

}  // namespace e2e
