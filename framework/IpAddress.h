// An IP address control.
#pragma once

#include "framework/Window.h"

#include <commctrl.h>

#include <array>
#include <cstdint>

namespace framework {

class IpAddress : public Window {
public:
    using Window::Window;

    // The four fields, first field first; a blank field reads as 0.
    std::array<uint8_t, 4> Fields() const {
        DWORD address = 0;
        Send(IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
        return {static_cast<uint8_t>(FIRST_IPADDRESS(address)), static_cast<uint8_t>(SECOND_IPADDRESS(address)),
                static_cast<uint8_t>(THIRD_IPADDRESS(address)), static_cast<uint8_t>(FOURTH_IPADDRESS(address))};
    }
    bool IsBlank() const { return Send(IPM_ISBLANK) != FALSE; }
    void Clear() const { Send(IPM_CLEARADDRESS); }
};

}  // namespace framework
