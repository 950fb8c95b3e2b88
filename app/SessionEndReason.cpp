#include "app/SessionEndReason.h"

#include "base/Seam.h"

namespace {

using CreateReasonFunction = BOOL(WINAPI*)(HWND, LPCWSTR);
using DestroyReasonFunction = BOOL(WINAPI*)(HWND);

template <class Function>
Function User32Function(const char* name) {
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(user32, name))) : nullptr;
}

class SystemSessionEndReasonApi final : public SessionEndReasonApi {
public:
    bool Create(HWND window, const std::wstring& reason) override {
        static const auto create = User32Function<CreateReasonFunction>("ShutdownBlockReasonCreate");
        return create && create(window, reason.c_str()) != FALSE;
    }
    bool Destroy(HWND window) override {
        static const auto destroy = User32Function<DestroyReasonFunction>("ShutdownBlockReasonDestroy");
        return destroy && destroy(window) != FALSE;
    }
};

SessionEndReasonApi& SystemApi() {
    static SystemSessionEndReasonApi api;
    return api;
}

base::Seam<SessionEndReasonApi> seam(SystemApi);

}  // namespace

SessionEndReasonApi& GetSessionEndReasonApi() { return seam.Get(); }

void SetSessionEndReasonApi(SessionEndReasonApi* api) { seam.Install(api); }

SessionEndReason::SessionEndReason(HWND window, const std::wstring& reason)
    : window_(window), given_(GetSessionEndReasonApi().Create(window, reason)) {}

SessionEndReason::~SessionEndReason() {
    if (given_) GetSessionEndReasonApi().Destroy(window_);
}
