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
    // As the shell: an add of an icon that is there, and a change of one that is not, fail.
    bool checkPlacement = false;
    // The next adds fail and place nothing (no taskbar yet).
    int addsRefused = 0;
    // The next adds fail as ones that timed out do: the busy shell places the icon later.
    int addsTimingOut = 0;
    bool iconPlaced = false;

    bool Notify(DWORD message, const NOTIFYICONDATAW& data) override {
        calls.push_back({message, data});
        if (refuse) return false;
        switch (message) {
        case NIM_ADD:
            if (addsRefused > 0) {
                --addsRefused;
                return false;
            }
            if (addsTimingOut > 0) {
                --addsTimingOut;
                iconPlaced = true;
                return false;
            }
            if (checkPlacement && iconPlaced) return false;
            iconPlaced = true;
            return true;
        case NIM_MODIFY:
            return !checkPlacement || iconPlaced;
        case NIM_DELETE:
            iconPlaced = false;
            return true;
        default:
            return true;
        }
    }
    std::vector<DWORD> Messages() const {
        std::vector<DWORD> messages;
        for (const Call& c : calls) messages.push_back(c.message);
        return messages;
    }
};

using ScopedTrayApi = base::ScopedSeam<framework::TrayIconApi, &framework::SetTrayIconApi>;
