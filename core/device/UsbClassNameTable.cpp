#include "core/device/UsbClassNameTable.h"

const UsbClassNameRow UsbClassNameTable::Rows[kRows] = {
    {0x00, L"Undefine(00h)"},
    {0x01, L"Audio device"},
    {0x02, L"Communications device"},
    {0x03, L"Human interface device(HID)"},
    {0x05, L"Physical interface device"},
    {0x06, L"Image device"},
    {0x07, L"Printer device"},
    {0x08, L"Mass storage device"},
    {0x09, L"Hub"},
    {0x0A, L"Communications device(0Ah)"},
    {0x0B, L"Smart card"},
    {0x0D, L"Content security"},
    {0x0E, L"Video device"},
    {0x0F, L"Personal healthcare"},
    {0xDC, L"Diagnostic device"},
    {0xE0, L"Wireless controller"},
    {0xEF, L"Miscellaneous device"},
    // The name says F0h, but application-specific interfaces carry class 0xFE.
    {0xFE, L"Application definition(F0h)"},
    {0xFF, L"Vender definition(FFh)"},
};

UsbClassName UsbClassNameTable::Find(uint8_t code) {
    for (size_t i = 0; i < kRows; ++i) {
        if (Rows[i].code == code) return {Rows[i].name, static_cast<int>(i)};
    }
    return {L"??Unknown device", 0};
}
