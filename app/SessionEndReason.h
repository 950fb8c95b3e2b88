// The reason Windows shows the user while the program holds up the end of the session:
// ShutdownBlockReasonCreate and ShutdownBlockReasonDestroy, looked up by name (Windows
// before Vista lacks them), behind a seam so that tests can see when a reason is given.
#pragma once

#include <windows.h>

#include <string>

class SessionEndReasonApi {
public:
    virtual ~SessionEndReasonApi() = default;
    virtual bool Create(HWND window, const std::wstring& reason) = 0;
    virtual bool Destroy(HWND window) = 0;
};
SessionEndReasonApi& GetSessionEndReasonApi();
// Null: the system's again. Only while no other thread uses it.
void SetSessionEndReasonApi(SessionEndReasonApi* api);

// Gives `window` the reason for as long as it lives. Both calls are made from the
// window's own thread, as the system requires: construct and destroy it there.
class SessionEndReason {
public:
    SessionEndReason(HWND window, const std::wstring& reason);
    ~SessionEndReason();
    SessionEndReason(const SessionEndReason&) = delete;
    SessionEndReason& operator=(const SessionEndReason&) = delete;

private:
    HWND window_;
    bool given_;
};
