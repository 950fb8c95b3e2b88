#include "uninstaller/app/wizard/MessageLoop.h"

#include <windows.h>

namespace {

bool OfferToPages(const UninstallState* state, MSG* message) {
    if (state->pageWindows == nullptr) return false;
    for (int i = 0; i < state->pageCount; ++i) {
        HWND page = state->pageWindows[i];
        if (page == nullptr || !::IsWindow(page)) return false;
        if (::IsDialogMessageW(page, message)) return true;
    }
    return false;
}

}  // namespace

int RunMessageLoop(const UninstallState* state) {
    MSG message;
    for (;;) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(message.wParam);
        if (got == -1) return -1;
        if (OfferToPages(state, &message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}
