// A program started by a test: its own environment (this process's, with the
// variables given set or removed), its own working folder, and ended at the latest
// when the object goes, so a failing test leaves nothing running.
//
// Under Wine a program's locale comes from the Unix environment it was started with,
// and a program started from a Windows program inherits its parent's: LC_ALL or LANG
// among the changes reach the child's variables but not its language. A test that
// needs Japanese runs itself with LC_ALL=ja_JP.UTF-8 (a CTest entry of its own).
#pragma once

#include "base/Handle.h"

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// Variables to set in the child's environment; an empty value removes the variable.
using EnvironmentChanges = std::vector<std::pair<std::wstring, std::wstring>>;

// This process's environment block with the changes made, names compared without
// regard to case, sorted as Windows keeps it.
std::wstring BuildEnvironmentBlock(const EnvironmentChanges& changes);

// The folder of this test program, ending in a backslash; the programs it drives are
// built beside it.
std::wstring ProgramFolder();

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // `program` is a full path; `arguments` follow it on the command line as given.
    bool Start(const std::wstring& program, const std::wstring& arguments, const EnvironmentChanges& environment,
               const std::wstring& workingFolder);

    bool started() const { return process_.IsValid(); }
    DWORD id() const { return id_; }
    HANDLE handle() const { return process_.Get(); }
    bool running() const;
    // The exit code once the process has ended within `timeoutMs`.
    std::optional<DWORD> WaitForExit(DWORD timeoutMs);
    // Ends the process (code 255) and waits for it.
    void Terminate();

private:
    base::UniqueHandle process_;
    DWORD id_ = 0;
};

}  // namespace e2e
