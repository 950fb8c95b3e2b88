// The real library does not import USER32, and neither does this stand-in, so it
// loads like the real one into any process. A process that has windows has USER32
// loaded already; the calls are taken from that module by name, and a process
// without it has no window to tell.
//
// Windows sends this notice rather than posting it: PostMessage refuses
// WM_DEVICECHANGE with an event code of 0x8000 or more (ERROR_MESSAGE_SYNC_ONLY), on
// Windows as under Wine. The send comes from a thread of its own, since the program's
// window thread may be waiting for the very library call that triggers it.
#include "standins/kovrel/DeviceNotice.h"

#include "base/Handle.h"

#include <dbt.h>

#include <memory>
#include <new>
#include <vector>

namespace kovrel {
namespace {

// A window that does not answer within this time is passed over, as Windows does
// with a hung program.
constexpr UINT kSendTimeoutMs = 5000;

using EnumWindowsFunction = BOOL(WINAPI*)(WNDENUMPROC, LPARAM);
using WindowProcessFunction = DWORD(WINAPI*)(HWND, DWORD*);
using SendTimeoutFunction = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM, UINT, UINT, PDWORD_PTR);

// Owns a reference to each of the two modules for as long as the thread runs.
struct Notice {
    WPARAM event;
    DWORD delayMs;
    HMODULE user32;
    HMODULE self;
};

template <class Function>
Function Lookup(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

struct OwnWindows {
    WindowProcessFunction processOf;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectOwnWindow(HWND window, LPARAM param) {
    auto* windows = reinterpret_cast<OwnWindows*>(param);
    DWORD process = 0;
    windows->processOf(window, &process);
    if (process == ::GetCurrentProcessId()) windows->found.push_back(window);
    return TRUE;
}

// The simulated drive takes the first letter from D: on that no volume uses.
DWORD FreeDriveMask() {
    const DWORD used = ::GetLogicalDrives();
    for (int letter = 3; letter < 26; ++letter) {
        if (!(used & (1u << letter))) return 1u << letter;
    }
    return 0;
}

void SendToOwnWindows(const Notice& notice) {
    auto enumWindows = Lookup<EnumWindowsFunction>(notice.user32, "EnumWindows");
    auto processOf = Lookup<WindowProcessFunction>(notice.user32, "GetWindowThreadProcessId");
    auto sendTimeout = Lookup<SendTimeoutFunction>(notice.user32, "SendMessageTimeoutW");
    if (!enumWindows || !processOf || !sendTimeout) return;
    OwnWindows windows{processOf, {}};
    enumWindows(CollectOwnWindow, reinterpret_cast<LPARAM>(&windows));

    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof(volume);
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = FreeDriveMask();
    for (HWND window : windows.found) {
        DWORD_PTR result = 0;
        sendTimeout(window, WM_DEVICECHANGE, notice.event, reinterpret_cast<LPARAM>(&volume), SMTO_ABORTIFHUNG,
                    kSendTimeoutMs, &result);
    }
}

DWORD WINAPI NoticeThread(void* param) {
    const Notice notice = *std::unique_ptr<Notice>(static_cast<Notice*>(param));
    if (notice.delayMs > 0) ::Sleep(notice.delayMs);
    SendToOwnWindows(notice);
    ::FreeLibrary(notice.user32);
    ::FreeLibraryAndExitThread(notice.self, 0);
}

}  // namespace

void AnnounceDeviceChange(DeviceChange change, DWORD delayMs) {
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(0, L"user32.dll", &module)) return;
    base::UniqueModule user32(module);
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&NoticeThread),
                              &module)) {
        return;
    }
    base::UniqueModule self(module);
    const WPARAM event = change == DeviceChange::Arrival ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
    std::unique_ptr<Notice> notice(new (std::nothrow) Notice{event, delayMs, user32.Get(), self.Get()});
    if (!notice) return;
    base::UniqueHandle thread(::CreateThread(nullptr, 0, NoticeThread, notice.get(), 0, nullptr));
    if (!thread) return;
    // The thread owns them now.
    notice.release();
    user32.Release();
    self.Release();
}

}  // namespace kovrel
