#include "uninstaller/support/system/NamedMutex.h"

#include "uninstaller/support/system/OsKind.h"

#include <windows.h>

#include <string>

int CheckNamedMutex(const wchar_t* name, int global, int own) {
    std::wstring fullName;
    // Session namespaces, and with them the "Global\" prefix, exist from Windows 2000 on.
    if (global && GetOsKind() > OS_WINNT4) fullName = L"Global\\";
    if (name) fullName += name;
    const HANDLE mutex = ::CreateMutexW(nullptr, own ? TRUE : FALSE, fullName.c_str());
    if (mutex == nullptr) {
        // A single-instance marker that cannot be made proves nothing about other instances
        // (another object may hold the name): counted as one that runs.
        if (own) return 1;
        // Refused access means someone (another user's session) holds it. Any other refusal
        // is a name no mutex can have, such as a window title with a backslash: nothing runs
        // under it.
        return ::GetLastError() == ERROR_ACCESS_DENIED ? 1 : 0;
    }
    // A handle kept to someone else's mutex would keep it alive after its owner ends.
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return 1;
    }
    // Asked to own it, the handle stays open until the process ends: the single-instance marker.
    if (!own) ::CloseHandle(mutex);
    return 0;
}
