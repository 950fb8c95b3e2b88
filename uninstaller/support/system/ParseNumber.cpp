#include "uninstaller/support/system/ParseNumber.h"

#include <climits>

int ParseNumber(const wchar_t* text, int base) {
    if (base <= 0 || text == nullptr || *text == 0) return -1;
    long long value = 0;
    for (const wchar_t* p = text; *p; ++p) {
        int digit;
        if (*p >= L'0' && *p <= L'9')
            digit = *p - L'0';
        else if (*p >= L'a' && *p <= L'f')
            digit = *p - L'a' + 10;
        else if (*p >= L'A' && *p <= L'F')
            digit = *p - L'A' + 10;
        else
            return -1;
        // A digit equal to the base ("a" in base 10) is refused like any larger one, and so is
        // a value past int: either would turn a mistyped INI value into a wrong number.
        if (digit >= base) return -1;
        value = value * base + digit;
        if (value > INT_MAX) return -1;
    }
    return static_cast<int>(value);
}
