// A program file of the test's own: a module loaded under the program's name from a
// folder of the test's own, so that start-up finds its INI files there.
#pragma once

#include "AppTestSupport.h"
#include "TestFolder.h"
#include "uninstaller/app/startup/Startup.h"
#include "uninstaller/support/system/Paths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

class ProgramFolder {
public:
    ProgramFolder(const wchar_t* folderName, const wchar_t* programName) : folder_(folderName) {
        wchar_t source[MAX_PATH] = {};
        GetModuleFolder(source, MAX_PATH);
        AppendPath(source, MAX_PATH, L"unapp_program_module.dll");
        const std::wstring program = folder_.Path(programName);
        EXPECT_TRUE(::CopyFileW(source, program.c_str(), FALSE));
        module_ = ::LoadLibraryW(program.c_str());
        EXPECT_NE(nullptr, module_);
    }
    ~ProgramFolder() {
        if (module_) ::FreeLibrary(module_);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    HMODULE Module() const { return module_; }
    std::wstring Path(const std::wstring& tail) const { return folder_.Path(tail); }
    const std::wstring& Path() const { return folder_.Path(); }

private:
    TestFolder folder_;
    HMODULE module_ = nullptr;
};

// Start-up as the program runs it, for a program of the test's own.
class StartedState {
public:
    explicit StartedState(HMODULE program) { state_.instance = program; }
    ~StartedState() { ExitUninstaller(&state_, 0); }
    StartedState(const StartedState&) = delete;
    StartedState& operator=(const StartedState&) = delete;
    int Init(const char* commandLine) { return InitUninstaller(&state_, commandLine); }
    UninstallState* operator->() { return &state_; }
    UninstallState* get() { return &state_; }

private:
    UninstallState state_ = {};
};
