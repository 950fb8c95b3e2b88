// A message-box api for tests: records every box and answers it at once, without a
// window; `answer` decides what the user pressed (and may do what a user could do
// meanwhile).
#pragma once

#include "base/Seam.h"
#include "framework/MessageBoxApi.h"

#include <functional>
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
    std::vector<Box> shown;
    std::function<int(const Box&)> answer = [](const Box&) { return IDOK; };

    int Show(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type) override {
        shown.push_back({owner, std::wstring(text), std::wstring(caption), type});
        // A copy: the answer may show another box, which would move the vector.
        const Box box = shown.back();
        return answer(box);
    }
};

using ScopedMessageBoxApi = base::ScopedSeam<framework::MessageBoxApi, &framework::SetMessageBoxApi>;
