#include "app/Ipv4Text.h"

#include "base/Format.h"

#include <cstring>

std::wstring Ipv4ToText(uint32_t address) {
    uint8_t bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);
    return base::Format(L"%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

bool Ipv4FromText(std::wstring_view text, uint32_t& address) {
    uint8_t bytes[4];
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != L'.') return false;
            ++at;
        }
        unsigned value = 0;
        size_t digits = 0;
        while (at < text.size() && text[at] >= L'0' && text[at] <= L'9' && digits < 4) {
            value = value * 10 + static_cast<unsigned>(text[at] - L'0');
            ++at;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        bytes[part] = static_cast<uint8_t>(value);
    }
    if (at != text.size()) return false;
    std::memcpy(&address, bytes, sizeof address);
    return true;
}
