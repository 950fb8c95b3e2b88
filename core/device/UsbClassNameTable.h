// USB interface class codes and their English names. The row index doubles as the
// device list's icon index.
#pragma once

#include <cstddef>
#include <cstdint>

struct UsbClassName {
    const wchar_t* name;
    int row;
};

struct UsbClassNameRow {
    uint8_t code;
    const wchar_t* name;
};

class UsbClassNameTable {
public:
    static constexpr size_t kRows = 19;
    static const UsbClassNameRow Rows[kRows];

    // The first row with `code`; a code in no row gives "??Unknown device" and row 0.
    static UsbClassName Find(uint8_t code);
};
