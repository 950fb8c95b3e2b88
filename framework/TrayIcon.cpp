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
    placed_ = false;
    if (GetTrayIconApi().Notify(NIM_ADD, data_)) {
        Placed();
        return true;
    }
    if (!retrying_) retrying_ = ::SetTimer(data_.hWnd, kRetryTimer, kRetryMs, nullptr) != 0;
    return false;
}

bool TrayIcon::Delete() {
    StopRetry();
    balloonWaiting_ = false;
    if (!wanted_) return false;
    wanted_ = false;
    placed_ = false;
    return GetTrayIconApi().Notify(NIM_DELETE, data_);
}

bool TrayIcon::ShowBalloon(std::wstring_view title, std::wstring_view text, DWORD infoFlags) {
    balloon_ = {};
    balloon_.cbSize = sizeof(balloon_);
    balloon_.hWnd = data_.hWnd;
    balloon_.uID = data_.uID;
    balloon_.uFlags = NIF_INFO;
    balloon_.dwInfoFlags = infoFlags;
    base::CopyText(balloon_.szInfoTitle, title);
    base::CopyText(balloon_.szInfo, text);
    if (wanted_ && !placed_) {
        balloonWaiting_ = true;
        return false;
    }
    balloonWaiting_ = false;
    return GetTrayIconApi().Notify(NIM_MODIFY, balloon_);
}

UINT TrayIcon::TaskbarCreatedMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

void TrayIcon::OnTaskbarCreated() {
    if (wanted_) Add();
}

bool TrayIcon::OnTimer(UINT_PTR id) {
    if (id != kRetryTimer) return false;
    if (wanted_ && !placed_) Retry();
    if (!wanted_ || placed_) StopRetry();
    return true;
}

void TrayIcon::Retry() {
    TrayIconApi& api = GetTrayIconApi();
    if (api.Notify(NIM_MODIFY, data_) || api.Notify(NIM_ADD, data_)) Placed();
}

void TrayIcon::Placed() {
    placed_ = true;
    StopRetry();
    if (balloonWaiting_) {
        balloonWaiting_ = false;
        GetTrayIconApi().Notify(NIM_MODIFY, balloon_);
    }
}

void TrayIcon::StopRetry() {
    if (!retrying_) return;
    ::KillTimer(data_.hWnd, kRetryTimer);
    retrying_ = false;
}

}  // namespace framework
