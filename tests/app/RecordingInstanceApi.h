// An instance api for tests: records the calls instead of making them.
#pragma once

#include "app/SingleInstance.h"
#include "base/Seam.h"

#include <functional>
#include <vector>

class RecordingInstanceApi : public InstanceApi {
public:
    struct Allowed {
        HWND window;
        UINT message;
    };
    std::vector<DWORD> foregroundAllowedTo;
    std::vector<Allowed> messagesAllowed;
    // Called at each AllowSetForegroundWindow, to see what had happened by then.
    std::function<void()> onAllowForeground;

    bool AllowSetForegroundWindow(DWORD processId) override {
        foregroundAllowedTo.push_back(processId);
        if (onAllowForeground) onAllowForeground();
        return true;
    }
    bool AllowMessage(HWND window, UINT message) override {
        messagesAllowed.push_back({window, message});
        return true;
    }
};

using ScopedInstanceApi = base::ScopedSeam<InstanceApi, &SetInstanceApi>;
