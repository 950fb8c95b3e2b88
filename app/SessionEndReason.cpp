#include "app/SessionEndReason.h"

#include "base/Seam.h"
#include "base/ShutdownBlockReason.h"

namespace {

class SystemSessionEndReasonApi final : public SessionEndReasonApi {
public:
    bool Create(HWND window, const std::wstring& reason) override {
        return base::CreateShutdownBlockReason(window, reason.c_str());
    }
    bool Destroy(HWND window) override { return base::DestroyShutdownBlockReason(window); }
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
