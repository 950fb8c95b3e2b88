#include "framework/MessageBoxApi.h"

#include "base/Seam.h"

#include <string>

namespace framework {

namespace {

class SystemMessageBoxApi final : public MessageBoxApi {
public:
    int Show(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type) override {
        return ::MessageBoxW(owner, std::wstring(text).c_str(), std::wstring(caption).c_str(), type);
    }
};

MessageBoxApi& SystemApi() {
    static SystemMessageBoxApi api;
    return api;
}

base::Seam<MessageBoxApi> seam(SystemApi);

}  // namespace

MessageBoxApi& GetMessageBoxApi() { return seam.Get(); }

void SetMessageBoxApi(MessageBoxApi* api) { seam.Install(api); }

}  // namespace framework
