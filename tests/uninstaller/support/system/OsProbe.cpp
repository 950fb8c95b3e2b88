// Reports GetOsKind of the Windows version Wine shows this program, as its exit code:
// the kind in bits 0-7, OsFlags in bits 8-15, the service-pack number from bit 16.
#include "uninstaller/support/system/OsKind.h"

int main() {
    DWORD flags = 0;
    const OsKind kind = GetOsKind(&flags, nullptr);
    return static_cast<int>(kind | (flags << 8) | (static_cast<DWORD>(GetServicePackNumber()) << 16));
}
