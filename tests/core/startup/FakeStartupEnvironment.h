// Two folders of a test's own stand in for the Startup folders; either may be "not
// available" (empty). The module path is the shortcut's target. The shortcuts in
// `refused` cannot be deleted, as the common folder's cannot for a standard user.
#pragma once

#include "core/startup/StartupShortcut.h"

#include <shlobj.h>

#include <set>
#include <string>

class FakeStartupEnvironment : public StartupEnvironment {
public:
    std::wstring perUser;
    std::wstring common;
    std::wstring module;
    std::set<std::wstring> refused;

    bool GetFolder(int csidl, std::wstring& folder) const override {
        const std::wstring* f = csidl == CSIDL_STARTUP ? &perUser : csidl == CSIDL_COMMON_STARTUP ? &common : nullptr;
        if (!f || f->empty()) return false;
        folder = *f;
        return true;
    }
    std::wstring GetModulePath() const override { return module; }
    bool DeleteShortcut(const std::wstring& path) const override {
        if (refused.count(path)) {
            ::SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        return ::DeleteFileW(path.c_str()) != FALSE;
    }
};
