// The program's icon in the notification area (tray), with its tip and balloon.
//
// The shell's notification calls go through the process's TrayIconApi, so that tests
// can record them instead of placing icons (a test machine may have no tray at all).
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string_view>

namespace framework {

class TrayIconApi {
public:
    virtual ~TrayIconApi() = default;
    // Shell_NotifyIcon: NIM_ADD, NIM_MODIFY or NIM_DELETE with the record.
    virtual bool Notify(DWORD message, const NOTIFYICONDATAW& data) = 0;
};

// The api in force: the shell's unless another was installed.
TrayIconApi& GetTrayIconApi();
// Installs `api` (null: the shell's again). Only while no tray icon is in use.
void SetTrayIconApi(TrayIconApi* api);

class TrayIcon {
public:
    // Balloon title and text capacities of the record, terminator included.
    static constexpr size_t kTitleCapacity = sizeof(NOTIFYICONDATAW::szInfoTitle) / sizeof(wchar_t);
    static constexpr size_t kTextCapacity = sizeof(NOTIFYICONDATAW::szInfo) / sizeof(wchar_t);

    TrayIcon() = default;
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // The record of the icon: `owner` gets `callbackMessage` with the mouse message in
    // lParam. The tip is cut to the record's 128 characters.
    void Init(HWND owner, UINT id, UINT callbackMessage, HICON icon, std::wstring_view tip);
    const NOTIFYICONDATAW& Data() const { return data_; }

    // Places the icon. The shell may refuse or time out while the taskbar starts or is
    // busy (a start from the Startup folder at logon), and no TaskbarCreated follows
    // when the taskbar already exists: from now on the icon is wanted, and until it is
    // placed it is tried again every kRetryMs on the owner's timer kRetryTimer.
    bool Add();
    // Removes the icon; it is no longer wanted.
    bool Delete();
    // A balloon over the icon. Title and text are copied, each cut to its field, and
    // never read as formats. `infoFlags` is NIIF_INFO, NIIF_ERROR and the like. While
    // the icon waits to be placed the balloon waits with it (the latest one) and shows
    // once the icon is there; false then, and when the shell refuses it.
    bool ShowBalloon(std::wstring_view title, std::wstring_view text, DWORD infoFlags);
    bool IsPlaced() const { return placed_; }

    // The message the shell broadcasts when the taskbar is created anew (Explorer
    // restarted): every icon must then be added again.
    static UINT TaskbarCreatedMessage();
    // Adds the icon again while it is wanted.
    void OnTaskbarCreated();

    // The owner's timer for another try at placing the icon; the owner's own timers use
    // other ids, and it hands WM_TIMER to OnTimer.
    static constexpr UINT_PTR kRetryTimer = 0x5452;
    static constexpr UINT kRetryMs = 2000;
    // True when `id` is kRetryTimer: tries again, and ends the timer once the icon is
    // placed or no longer wanted.
    bool OnTimer(UINT_PTR id);

private:
    // Tries NIM_MODIFY before NIM_ADD: an add that timed out may still have placed the
    // icon, and a second add of it would then fail for good.
    void Retry();
    void Placed();
    void StopRetry();

    NOTIFYICONDATAW data_{};
    bool wanted_ = false;
    bool placed_ = false;
    bool retrying_ = false;
    bool balloonWaiting_ = false;
    NOTIFYICONDATAW balloon_{};
};

}  // namespace framework
