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

    // Places the icon. Also when the shell refuses (no taskbar yet, as at a logon that
    // starts the program before the taskbar), the icon is wanted from now on and is
    // placed when the taskbar comes.
    bool Add();
    // Removes the icon; it is no longer wanted.
    bool Delete();
    // A balloon over the icon. Title and text are copied, each cut to its field, and
    // never read as formats. `infoFlags` is NIIF_INFO, NIIF_ERROR and the like.
    bool ShowBalloon(std::wstring_view title, std::wstring_view text, DWORD infoFlags);

    // The message the shell broadcasts when the taskbar is created anew (Explorer
    // restarted): every icon must then be added again.
    static UINT TaskbarCreatedMessage();
    // Adds the icon again while it is wanted.
    void OnTaskbarCreated();

private:
    NOTIFYICONDATAW data_{};
    bool wanted_ = false;
};

}  // namespace framework
