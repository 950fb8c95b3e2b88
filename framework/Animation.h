// An animation control playing an AVI from the resources.
#pragma once

#include "framework/Window.h"

#include <commctrl.h>

namespace framework {

class Animation : public Window {
public:
    using Window::Window;

    bool Open(HINSTANCE module, UINT resourceId) const {
        return Send(ACM_OPENW, reinterpret_cast<WPARAM>(module), reinterpret_cast<LPARAM>(MAKEINTRESOURCEW(resourceId))) !=
               FALSE;
    }
    // Frames `from` to `to` (-1: the last), `repeat` times (-1: without end).
    bool Play(int from, int to, int repeat) const {
        return Send(ACM_PLAY, static_cast<WPARAM>(repeat), MAKELPARAM(from, to)) != FALSE;
    }
    bool Stop() const { return Send(ACM_STOP) != FALSE; }
};

}  // namespace framework
