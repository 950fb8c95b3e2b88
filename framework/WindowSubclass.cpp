#include "framework/WindowSubclass.h"

#include <commctrl.h>

namespace framework {

namespace {

// One subclass of ours per window at most; the object is the reference data.
constexpr UINT_PTR kSubclassId = 1;

}  // namespace

bool WindowSubclass::InstallSubclass(HWND window) {
    RemoveSubclass();
    if (!window || !::SetWindowSubclass(window, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) {
        return false;
    }
    subclassed_ = window;
    return true;
}

void WindowSubclass::RemoveSubclass() {
    if (!subclassed_) return;
    ::RemoveWindowSubclass(subclassed_, SubclassProc, kSubclassId);
    subclassed_ = nullptr;
}

LRESULT CALLBACK WindowSubclass::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                              DWORD_PTR reference) {
    auto* self = reinterpret_cast<WindowSubclass*>(reference);
    if (message == WM_NCDESTROY) {
        self->RemoveSubclass();
        return ::DefSubclassProc(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    if (self->OnSubclassMessage(window, message, wParam, lParam, result)) return result;
    return ::DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace framework
