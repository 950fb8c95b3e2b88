#include "framework/TrayIcon.h"

#include "base/Seam.h"
#include "base/Text.h"

namespace framework {

namespace {

class ShellTrayIconApi final : public TrayIconApi {
public:
    bool Notify(DWORD message, const NOTIFYICONDATAW& data) override {
        return ::Shell_NotifyIconW(message, const_cast<NOTIFYICONDATAW*>(&data)) != FALSE;
    }
};

TrayIconApi& ShellApi() {
    static ShellTrayIconApi api;
    return api;
}

base::Seam<TrayIconApi> seam(ShellApi);

}  // namespace

TrayIconApi& GetTrayIconApi() { return seam.Get(); }

void SetTrayIconApi(TrayIconApi* api) { seam.Install(api); }

void TrayIcon::Init(HWND owner, UINT id, UINT callbackMessage, HICON icon, std::wstring_view tip) {
    data_ = {};
    data_.cbSize = sizeof(data_);
    data_.hWnd = owner;
    data_.uID = id;
    data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data_.uCallbackMessage = callbackMessage;
    data_.hIcon = icon;
    base::CopyText(data_.szTip, tip);
}

bool TrayIcon::Add() {
    wanted_ = true;
    return GetTrayIconApi().Notify(NIM_ADD, data_);
}

bool TrayIcon::Delete() {
    if (!wanted_) return false;
    wanted_ = false;
    return GetTrayIconApi().Notify(NIM_DELETE, data_);
}

bool TrayIcon::ShowBalloon(std::wstring_view title, std::wstring_view text, DWORD infoFlags) {
    NOTIFYICONDATAW balloon{};
    balloon.cbSize = sizeof(balloon);
    balloon.hWnd = data_.hWnd;
    balloon.uID = data_.uID;
    balloon.uFlags = NIF_INFO;
    balloon.dwInfoFlags = infoFlags;
    base::CopyText(balloon.szInfoTitle, title);
    base::CopyText(balloon.szInfo, text);
    return GetTrayIconApi().Notify(NIM_MODIFY, balloon);
}

UINT TrayIcon::TaskbarCreatedMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

void TrayIcon::OnTaskbarCreated() {
    if (wanted_) Add();
}

}  // namespace framework
