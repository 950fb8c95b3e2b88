// Two folders of a test's own stand in for the Startup folders; either may be "not
// available" (empty). The module path is the shortcut's target.
#pragma once

#include "core/startup/StartupShortcut.h"

#include <shlobj.h>

#include <string>

class FakeStartupEnvironment : public StartupEnvironment {
public:
    std::wstring perUser;
    std::wstring common;
    std::wstring module;

    bool GetFolder(int csidl, std::wstring& folder) const override {
        const std::wstring* f = csidl == CSIDL_STARTUP ? &perUser : csidl == CSIDL_COMMON_STARTUP ? &common : nullptr;
        if (!f || f->empty()) return false;
        folder = *f;
        return true;
    }
    std::wstring GetModulePath() const override { return module; }
};
