// The set-up library beside the uninstaller ("_Setup64.dll" on 64-bit Windows,
// "_Setup.dll", "_Setupnt.dll" on Windows NT 4): the rights check and the removal of
// firewall entries. It is loaded by full path from the program's own folder and its
// exports are looked up by name, so any library with these exports may stand in.
//
// Every export returns non-zero for done and 0 for failed. The library of this project
// (standins/setup, README there) returns 1 for removed and 2 for an entry that was not
// there; callers test only for 0.
#pragma once

#include "base/Handle.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

// "CheckUserPrivilege": `reserved` is 0; `detail` points to one DWORD of the caller
// that receives why the rights were refused (the library's README).
using CheckUserPrivilegeFunction = int(WINAPI*)(int reserved, DWORD* detail);
// "WindowsFirewallRemoveApp": the full path of an allowed application.
using FirewallRemoveAppFunction = int(WINAPI*)(const wchar_t* path);
// "WindowsFirewallRemovePort": protocol 0 TCP or 1 UDP, then the port number.
using FirewallRemovePortFunction = int(WINAPI*)(int protocol, int port);
// "WindowsFirewallRemovePolicy": the name of a firewall rule (Windows Vista on).
using FirewallRemovePolicyFunction = int(WINAPI*)(const wchar_t* name);

constexpr char SETUP_EXPORT_CHECK_USER_PRIVILEGE[] = "CheckUserPrivilege";
constexpr char SETUP_EXPORT_REMOVE_APP[] = "WindowsFirewallRemoveApp";
constexpr char SETUP_EXPORT_REMOVE_PORT[] = "WindowsFirewallRemovePort";
constexpr char SETUP_EXPORT_REMOVE_POLICY[] = "WindowsFirewallRemovePolicy";

// The library's file name for this Windows: "_Setup64.dll" on 64-bit Windows (osFlags
// 0x2), else "_Setupnt.dll" below Windows 2000, else "_Setup.dll".
const wchar_t* SetupLibraryName(uint16_t osKind, uint32_t osFlags);

// Where the library is looked for: the program's own folder unless a test names another
// (null or empty: back to the program's folder). Not for concurrent use.
void SetSetupLibraryFolder(const wchar_t* folder);

// Loads `name` from that folder by full path, written to `path` (`pathCapacity`
// characters, empty when the path cannot be formed). An empty module when the path does
// not fit or the library cannot be loaded; `error` (may be null) then receives the
// Win32 error code.
base::UniqueModule LoadSetupLibrary(const wchar_t* name, wchar_t* path, size_t pathCapacity, DWORD* error);

// The export `name` of the library as a `Function`; null when it is missing.
template <class Function>
Function FindSetupExport(const base::UniqueModule& library, const char* name) {
    if (!library) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library.Get(), name)));
}
