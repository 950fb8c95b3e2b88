// The program's message boxes. They go through the process's MessageBoxApi, so that
// tests answer them without a window.
#pragma once

#include <windows.h>

#include <string_view>

namespace framework {

class MessageBoxApi {
public:
    virtual ~MessageBoxApi() = default;
    // As MessageBox: `type` the MB_ flags, the answer IDOK, IDCANCEL and so on.
    virtual int Show(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type) = 0;
};

// The api in force: the system's boxes unless another was installed.
MessageBoxApi& GetMessageBoxApi();
// Installs `api` (null: the system's again). Only while no box is shown.
void SetMessageBoxApi(MessageBoxApi* api);

// A box owned by `owner` (disabled while it is shown), through the api in force.
inline int ShowMessageBox(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type) {
    return GetMessageBoxApi().Show(owner, text, caption, type);
}

}  // namespace framework
