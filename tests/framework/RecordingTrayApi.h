// A tray api for tests: records every notification call instead of placing icons.
#pragma once

#include "base/Seam.h"
#include "framework/TrayIcon.h"

#include <vector>

class RecordingTrayApi : public framework::TrayIconApi {
public:
    struct Call {
        DWORD message;
        NOTIFYICONDATAW data;
    };
    std::vector<Call> calls;
    bool refuse = false;

    bool Notify(DWORD message, const NOTIFYICONDATAW& data) override {
        calls.push_back({message, data});
        return !refuse;
    }
    std::vector<DWORD> Messages() const {
        std::vector<DWORD> messages;
        for (const Call& c : calls) messages.push_back(c.message);
        return messages;
    }
};

using ScopedTrayApi = base::ScopedSeam<framework::TrayIconApi, &framework::SetTrayIconApi>;
