// Helpers for the window tests: a model of units and devices put into the process's
// adapter list, a canvas to draw into and read back, and a top-level window that
// records the messages its children send it.
#pragma once

#include "base/Handle.h"
#include "core/adapters/AdapterList.h"
#include "standins/madeuppc/MadeUpPc.h"
#include "tests/core/device/DeviceTestRecords.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// One unit and its devices, for PutModel.
struct UnitModel {
    ServerRecord record;
    std::vector<CUsbDevice> devices;
};

inline CUsbDevice ModelDevice(std::string_view product, uint16_t interfaceClass, int status = STATUS_ABLE_TO_CONNECT,
                              bool connected = false) {
    DeviceFields fields;
    fields.key = product;
    fields.product = product;
    fields.interfaceClass = interfaceClass;
    CUsbDevice device(MakeDevice(fields));
    device.status = status;
    device.connected = connected ? 1 : 0;
    return device;
}

// Replaces the adapter list with one wired adapter holding `units` and the wireless
// adapters given by name (signal quality and current profile).
struct WirelessModel {
    std::wstring name;
    int signalQuality = 0;
    std::wstring currentProfile;
    std::wstring easyConnectProfile;
};

inline void PutModel(std::initializer_list<UnitModel> units, std::initializer_list<WirelessModel> wireless = {}) {
    CAdapterList& list = CAdapterList::GetInstance();
    std::lock_guard guard(list.Lock());
    list.adapters.clear();
    CLanAdapter wired;
    wired.name = L"Ethernet";
    wired.description = L"Ethernet card";
    for (const UnitModel& unit : units) {
        CDeviceServer server(unit.record);
        for (const CUsbDevice& device : unit.devices) server.devices.push_back(device);
        wired.servers.push_back(std::move(server));
    }
    list.adapters.push_back(std::move(wired));
    for (const WirelessModel& w : wireless) {
        CLanAdapter adapter;
        adapter.name = w.name;
        adapter.description = w.name + L" card";
        adapter.isWireless = 1;
        adapter.signalQuality = w.signalQuality;
        adapter.currentProfile = w.currentProfile;
        adapter.easyConnectProfile = w.easyConnectProfile;
        list.adapters.push_back(std::move(adapter));
    }
}

// The PC every dialog of the test program sees: the default made-up PC, installed once,
// before the first dialog opens the process's Wi-Fi client, and kept until the process
// ends.
inline void UseMadeUpPc() {
    static MadeUpPc pc;
    static const bool installed = [] {
        BuildDefaultMadeUpPc(pc);
        InstallMadeUpPc(pc);
        return true;
    }();
    (void)installed;
}

inline void ClearModel() {
    CAdapterList& list = CAdapterList::GetInstance();
    std::lock_guard guard(list.Lock());
    list.adapters.clear();
}

// A 32-bit top-down DIB with a memory device context selected into it.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        base::WindowDc screen(nullptr);
        bitmap_.Reset(::CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0));
        dc_.Reset(::CreateCompatibleDC(screen.Get()));
        previous_ = ::SelectObject(dc_.Get(), bitmap_.Get());
    }
    ~Canvas() { ::SelectObject(dc_.Get(), previous_); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Dc() const { return dc_.Get(); }
    void Fill(COLORREF colour) {
        base::UniqueBrush brush(::CreateSolidBrush(colour));
        RECT all{0, 0, width_, height_};
        ::FillRect(dc_.Get(), &all, brush.Get());
    }
    COLORREF Pixel(int x, int y) const {
        ::GdiFlush();
        const uint32_t p = bits_[y * width_ + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // True when the two canvases hold the same pixels in the rectangle.
    bool SameIn(const Canvas& other, const RECT& r) const {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (Pixel(x, y) != other.Pixel(x, y)) return false;
        return true;
    }
    bool AllIn(COLORREF colour, const RECT& r) const {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (Pixel(x, y) != colour) return false;
        return true;
    }

private:
    int width_;
    int height_;
    uint32_t* bits_ = nullptr;
    base::UniqueBitmap bitmap_;
    base::UniqueDc dc_;
    HGDIOBJ previous_ = nullptr;
};

// A hidden top-level window that records the messages sent to it in a range, for a
// control placed inside it.
class RecordingParent {
public:
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Message> received;

    RecordingParent(UINT first, UINT last) : first_(first), last_(last) {
        static const ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"RecordingParent";
            return ::RegisterClassW(&wc);
        }();
        (void)atom;
        window_ = ::CreateWindowExW(0, L"RecordingParent", L"", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), this);
    }
    ~RecordingParent() { ::DestroyWindow(window_); }
    RecordingParent(const RecordingParent&) = delete;
    RecordingParent& operator=(const RecordingParent&) = delete;

    HWND Handle() const { return window_; }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<RecordingParent*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message >= self->first_ && message <= self->last_) {
            self->received.push_back({message, wParam, lParam});
            return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    UINT first_;
    UINT last_;
    HWND window_ = nullptr;
};

// Handles this thread's messages until `done` holds or `ms` have passed; false on time-out.
template <class Done>
bool PumpUntil(Done done, DWORD ms = 20000) {
    const ULONGLONG end = ::GetTickCount64() + ms;
    while (!done()) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= end) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 50)),
                                    QS_ALLINPUT);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return true;
}

// Calls `tick` every 10 ms from inside any message loop of this thread, a modal
// window's included, for as long as it lives. One at a time.
class ThreadTicker {
public:
    explicit ThreadTicker(std::function<void()> tick) {
        Current() = std::move(tick);
        id_ = ::SetTimer(nullptr, 0, 10, Proc);
    }
    ~ThreadTicker() {
        ::KillTimer(nullptr, id_);
        Current() = nullptr;
    }
    ThreadTicker(const ThreadTicker&) = delete;
    ThreadTicker& operator=(const ThreadTicker&) = delete;

private:
    static std::function<void()>& Current() {
        static std::function<void()> tick;
        return tick;
    }
    static void CALLBACK Proc(HWND, UINT, UINT_PTR, DWORD) {
        if (Current()) Current()();
    }
    UINT_PTR id_ = 0;
};

// Counts the dialog-class windows (boxes, dialogs, property sheets) created on this
// thread with `owner` as their owner, for as long as it lives: one that comes and goes
// between two looks at the screen counts too. One at a time.
class CreatedWindowCounter {
public:
    explicit CreatedWindowCounter(HWND owner) {
        Owner() = owner;
        Created() = 0;
        hook_ = ::SetWindowsHookExW(WH_CBT, Hook, nullptr, ::GetCurrentThreadId());
    }
    ~CreatedWindowCounter() {
        if (hook_) ::UnhookWindowsHookEx(hook_);
        Owner() = nullptr;
    }
    CreatedWindowCounter(const CreatedWindowCounter&) = delete;
    CreatedWindowCounter& operator=(const CreatedWindowCounter&) = delete;

    bool Installed() const { return hook_ != nullptr; }
    size_t Count() const { return Created(); }

private:
    static HWND& Owner() {
        static HWND owner;
        return owner;
    }
    static size_t& Created() {
        static size_t created;
        return created;
    }
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) {
            const CREATESTRUCTW& create = *reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
            const bool dialogClass = IS_INTRESOURCE(create.lpszClass)
                                         ? reinterpret_cast<ULONG_PTR>(create.lpszClass) == 0x8002
                                         : std::wstring_view(create.lpszClass) == L"#32770";
            if (dialogClass && create.hwndParent == Owner() && !(create.style & WS_CHILD)) ++Created();
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    HHOOK hook_ = nullptr;
};

// The text of the first child of `dialog` in the class "Static" whose id is `id`
// (0xFFFF for a template's control without an id).
inline std::wstring ChildStaticText(HWND dialog, WORD id) {
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[16] = {};
        ::GetClassNameW(child, className, 16);
        if (::lstrcmpiW(className, L"Static") != 0 || static_cast<WORD>(::GetDlgCtrlID(child)) != id) continue;
        wchar_t text[256] = {};
        ::GetWindowTextW(child, text, 256);
        return text;
    }
    return L"(none)";
}
