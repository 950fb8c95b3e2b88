// A message-box api for tests: records every box and answers it at once, without a window.
#pragma once

#include "base/Seam.h"
#include "framework/MessageBoxApi.h"

#include <string>
#include <vector>

class RecordingMessageBoxApi : public framework::MessageBoxApi {
public:
    struct Box {
        HWND owner;
        std::wstring text;
        std::wstring caption;
        UINT type;
    };
    std::vector<Box> boxes;
    int answer = IDOK;

    int Show(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type) override {
        boxes.push_back({owner, std::wstring(text), std::wstring(caption), type});
        return answer;
    }
};

using ScopedMessageBoxApi = base::ScopedSeam<framework::MessageBoxApi, &framework::SetMessageBoxApi>;
