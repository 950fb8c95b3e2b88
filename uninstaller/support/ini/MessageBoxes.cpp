#include "uninstaller/support/ini/MessageBoxes.h"

#include "base/Text.h"
#include "uninstaller/support/ini/IniText.h"
#include "uninstaller/support/system/OsKind.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

int rtlMode = 0;

namespace {

constexpr size_t kCaptionChars = 256;
constexpr size_t kMessageChars = 2048;

int SystemMessageBox(HINSTANCE instance, HWND owner, const wchar_t* text, const wchar_t* caption, UINT style) {
    MSGBOXPARAMSW params = {};
    params.cbSize = sizeof(params);
    params.hwndOwner = owner;
    params.hInstance = instance;
    params.lpszText = text;
    params.lpszCaption = caption;
    params.dwStyle = style;
    return ::MessageBoxIndirectW(&params);
}

MessageBoxFunction& BoxFunction() {
    static MessageBoxFunction function = SystemMessageBox;
    return function;
}

UINT ReadingOrder() { return rtlMode ? MB_RTLREADING : 0; }

// A control's device context with a font selected for measuring; the previous font is put
// back and the context released on every way out.
class ControlDc {
public:
    ControlDc(HWND control, HFONT font) : control_(control), dc_(control ? ::GetDC(control) : nullptr) {
        if (dc_ && font) previous_ = ::SelectObject(dc_, font);
    }
    ~ControlDc() {
        if (!dc_) return;
        if (previous_) ::SelectObject(dc_, previous_);
        ::ReleaseDC(control_, dc_);
    }
    ControlDc(const ControlDc&) = delete;
    ControlDc& operator=(const ControlDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND control_;
    HDC dc_;
    HGDIOBJ previous_ = nullptr;
};

// The one centred box being shown: its hook and the window to centre it on.
HHOOK centringHook = nullptr;
HWND centringOwner = nullptr;

}  // namespace

void SetMessageBoxFunction(MessageBoxFunction function) {
    BoxFunction() = function ? std::move(function) : MessageBoxFunction(SystemMessageBox);
}

HHOOK PendingMessageBoxHook() { return centringHook; }

int ShowIniMessageBox(HWND owner, const wchar_t* iniPath, const wchar_t* section, const wchar_t* textKey,
                      const wchar_t* captionKey, UINT style, const wchar_t* argument, int centred) {
    HINSTANCE instance = owner ? reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(owner, GWLP_HINSTANCE))
                               : ::GetModuleHandleW(nullptr);

    // Without a key the profile functions would list the section's key names instead.
    wchar_t caption[kCaptionChars] = L"Error Message";
    if (section && captionKey) {
        ::GetPrivateProfileStringW(section, captionKey, L"Error Message", caption, kCaptionChars, iniPath);
    }

    wchar_t text[kMessageChars] = L"Error!";
    if (section && textKey) {
        DWORD length = ::GetPrivateProfileStringW(section, textKey, L"Error!", text, kMessageChars, iniPath);
        UnescapeIniText(text, static_cast<int>(length));
    }

    std::vector<wchar_t> message;
    const wchar_t* shown = text;
    if (argument) {
        message.resize(std::wcslen(text) + std::wcslen(argument) + 1);
        FormatIniText(message.data(), message.size(), text, argument);
        shown = message.data();
    }

    UINT boxStyle = style | MB_SETFOREGROUND | ReadingOrder();
    if (centred) return CenteredMessageBox(instance, owner, shown, caption, boxStyle);
    return BoxFunction()(instance, owner, shown, caption, boxStyle);
}

int CenteredMessageBox(HINSTANCE instance, HWND owner, const wchar_t* text, const wchar_t* caption, UINT style) {
    if (owner && GetOsKind() != OS_WIN95) {
        centringOwner = owner;
        centringHook = ::SetWindowsHookExW(WH_CBT, MessageBoxCbtHookProc, nullptr, ::GetCurrentThreadId());
    }
    int button = BoxFunction()(instance, owner, text, caption, style);
    // A box that never activated (refused, or shown on another desktop) leaves the hook behind.
    if (centringHook) {
        ::UnhookWindowsHookEx(centringHook);
        centringHook = nullptr;
    }
    centringOwner = nullptr;
    return button;
}

LRESULT CALLBACK MessageBoxCbtHookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code < 0) return ::CallNextHookEx(centringHook, code, wParam, lParam);
    if (code == HCBT_ACTIVATE) {
        CenterWindowOnOwner(reinterpret_cast<HWND>(wParam), centringOwner);
        if (centringHook) ::UnhookWindowsHookEx(centringHook);
        centringHook = nullptr;
    }
    return 0;
}

POINT CenteredWindowPosition(const RECT& window, const RECT& owner, const RECT& area) {
    const LONG width = window.right - window.left;
    const LONG height = window.bottom - window.top;
    POINT p;
    p.x = owner.left + ((owner.right - owner.left) - width) / 2;
    p.y = owner.top + ((owner.bottom - owner.top) - height) / 2;
    if (p.x < area.left) p.x = area.left;
    if (p.y < area.top) p.y = area.top;
    if (p.x + width > area.right) p.x = area.right - width;
    if (p.y + height > area.bottom) p.y = area.bottom - height;
    return p;
}

void CenterWindowOnOwner(HWND window, HWND owner) {
    RECT windowRect;
    if (!::GetWindowRect(window, &windowRect)) return;
    RECT area = {};
    RECT ownerRect = {};
    const OsKind osKind = GetOsKind();
    if (osKind == OS_WIN95 || osKind == OS_WINNT4) {
        if (!owner || !::IsWindowVisible(owner)) owner = ::GetDesktopWindow();
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        ::GetWindowRect(owner, &ownerRect);
    } else {
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof(monitor);
        ::GetMonitorInfoW(::MonitorFromRect(&windowRect, MONITOR_DEFAULTTONEAREST), &monitor);
        area = monitor.rcMonitor;
        if (owner && ::IsWindowVisible(owner)) {
            ::GetWindowRect(owner, &ownerRect);
        } else {
            ownerRect = area;
        }
    }
    POINT p = CenteredWindowPosition(windowRect, ownerRect, area);
    ::SetWindowPos(window, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int ShowSystemErrorBox(HWND owner, DWORD errorCode, const wchar_t* caption, UINT style) {
    wchar_t* text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, errorCode, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                     reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    int button = BoxFunction()(nullptr, owner, text ? text : L"", caption, style | ReadingOrder());
    if (text) ::LocalFree(text);
    return button;
}

void FitPathText(const wchar_t* path, wchar_t* output, size_t capacity, int width, const TextMeasure& measure) {
    if (!output || capacity == 0) return;
    const wchar_t* source = path ? path : L"";
    base::CopyText(output, capacity, source);
    auto fits = [&](const wchar_t* text, size_t length) {
        return measure(text, static_cast<int>(length)) < width;
    };
    if (fits(source, std::wcslen(source))) return;

    // The whole path takes part, however long: a copy cut to a fixed length would lose the
    // trailing folders and the file name, which are what the label is to show.
    const std::wstring_view whole(source);

    // Keep the drive and as many whole trailing folders as fit.
    for (size_t start = 3; start < whole.size();) {
        const size_t backslash = whole.find(L'\\', start);
        if (backslash == std::wstring_view::npos) break;
        std::wstring candidate(whole.substr(0, 3));
        candidate += L"...";
        candidate += whole.substr(backslash);
        base::CopyText(output, capacity, candidate);
        if (fits(candidate.c_str(), candidate.size())) return;
        // A folder name of up to two characters behind this backslash is passed over.
        start = backslash + 4;
    }

    // The longest head that fits with "..." behind it, at least one character. Widths grow
    // with the length, so a binary search finds what cutting one character at a time would,
    // without measuring a long path thousands of times.
    const int dots = measure(L"...", 3);
    size_t keep = 1;
    size_t low = 2;
    size_t high = whole.size();
    while (low <= high) {
        const size_t middle = low + (high - low) / 2;
        if (measure(source, static_cast<int>(middle)) + dots < width) {
            keep = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    std::wstring head(whole.substr(0, std::min(keep, whole.size())));
    head += L"...";
    base::CopyText(output, capacity, head);
}

void FitPathToControl(HWND dialog, int controlId, const wchar_t* path, wchar_t* output, size_t capacity,
                      HFONT font) {
    HWND control = ::GetDlgItem(dialog, controlId);
    RECT client = {};
    const ControlDc dc(control, font);
    if (!dc.Get() || !::GetClientRect(control, &client)) {
        if (output && capacity) base::CopyText(output, capacity, path ? path : L"");
        return;
    }
    FitPathText(path, output, capacity, client.right - client.left, [&dc](const wchar_t* text, int length) {
        SIZE size = {};
        ::GetTextExtentPoint32W(dc.Get(), text, length, &size);
        return static_cast<int>(size.cx);
    });
}

int ForceForegroundWindow(HWND window, int osKind) {
    if (osKind < 5) return 1;
    HWND foreground = ::GetForegroundWindow();
    DWORD foregroundThread = foreground ? ::GetWindowThreadProcessId(foreground, nullptr) : 0;
    DWORD windowThread = ::GetWindowThreadProcessId(window, nullptr);
    BOOL attached = foregroundThread && windowThread && foregroundThread != windowThread &&
                    ::AttachThreadInput(windowThread, foregroundThread, TRUE);
    BOOL switched = ::SetForegroundWindow(window);
    if (attached) ::AttachThreadInput(windowThread, foregroundThread, FALSE);
    return switched ? 1 : 0;
}
