// A worker message box for tests: records what would have been shown.
#pragma once

#include "base/Seam.h"
#include "core/wifi/WorkerMessageBox.h"

#include <string>
#include <vector>

class RecordingMessageBox : public WorkerMessageBox {
public:
    struct Shown {
        UINT textId;
        std::wstring englishFormat;
        std::wstring argument;
        UINT type;
    };
    std::vector<Shown> shown;

    int Show(UINT textId, std::wstring_view englishFormat, std::wstring_view argument, UINT type) override {
        shown.push_back({textId, std::wstring(englishFormat), std::wstring(argument), type});
        return IDOK;
    }
};

using ScopedWorkerMessageBox = base::ScopedSeam<WorkerMessageBox, &SetWorkerMessageBox>;
