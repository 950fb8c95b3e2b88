#include "base/ShutdownBlockReason.h"

namespace {

template <class Function>
Function User32Function(const char* name) {
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    return user32 != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(user32, name)))
                             : nullptr;
}

}  // namespace

namespace base {

bool CreateShutdownBlockReason(HWND window, const wchar_t* reason) {
    using Function = BOOL(WINAPI*)(HWND, LPCWSTR);
    static const auto create = User32Function<Function>("ShutdownBlockReasonCreate");
    return create != nullptr && create(window, reason) != FALSE;
}

bool DestroyShutdownBlockReason(HWND window) {
    using Function = BOOL(WINAPI*)(HWND);
    static const auto destroy = User32Function<Function>("ShutdownBlockReasonDestroy");
    return destroy != nullptr && destroy(window) != FALSE;
}

}  // namespace base
