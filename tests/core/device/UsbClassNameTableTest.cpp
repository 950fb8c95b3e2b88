#include "core/device/UsbClassNameTable.h"
#include "core/device/UsbDevice.h"

#include "tests/core/device/DeviceTestRecords.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ClassCase {
    uint16_t interfaceClass;
    const wchar_t* name;
    int row;
};

TEST(UsbClassNameTable, EveryRowAndUnknownCodes) {
    const ClassCase cases[] = {
        {0x00, L"Undefine(00h)", 0},
        {0x01, L"Audio device", 1},
        {0x02, L"Communications device", 2},
        {0x03, L"Human interface device(HID)", 3},
        {0x05, L"Physical interface device", 4},
        {0x06, L"Image device", 5},
        {0x07, L"Printer device", 6},
        {0x08, L"Mass storage device", 7},
        {0x09, L"Hub", 8},
        {0x0A, L"Communications device(0Ah)", 9},
        {0x0B, L"Smart card", 10},
        {0x0D, L"Content security", 11},
        {0x0E, L"Video device", 12},
        {0x0F, L"Personal healthcare", 13},
        {0xDC, L"Diagnostic device", 14},
        {0xE0, L"Wireless controller", 15},
        {0xEF, L"Miscellaneous device", 16},
        {0xFE, L"Application definition(F0h)", 17},
        {0xFF, L"Vender definition(FFh)", 18},
        // Unknown codes.
        {0x04, L"??Unknown device", 0},
        {0x0C, L"??Unknown device", 0},
        {0xF0, L"??Unknown device", 0},
        // Only the low byte names the class.
        {0x0108, L"Mass storage device", 7},
        {0xFF04, L"??Unknown device", 0},
    };
    for (const ClassCase& c : cases) {
        const CUsbDevice d(MakeDevice({.interfaceClass = c.interfaceClass}));
        const UsbClassName found = d.GetUsbClass();
        EXPECT_EQ(std::wstring(found.name), c.name) << c.interfaceClass;
        EXPECT_EQ(found.row, c.row) << c.interfaceClass;
    }
}

}  // namespace
