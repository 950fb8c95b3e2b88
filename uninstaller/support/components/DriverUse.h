// The driver use registry: which installed applications use which Kovrel driver, so a
// driver that two products share stays until the last of them is removed.
//
//   HKEY_LOCAL_MACHINE\Software\Kovrel Driver
//       <use name>                     REG_DWORD  applications registered for it
//       <application key>\<use name>   REG_DWORD  1: this application registered it
//
// The installing side registers (in the 64-bit view); the component runner checks and
// releases in both views, since a product installed by a 32-bit installer registered in
// the 32-bit one. A release
// takes away only the releasing application's own registration of that one use name,
// so its other use names, and the counts that later driver entries look for, stay; the
// application's key and the "Kovrel Driver" key go only once they hold nothing.
#pragma once

#include <windows.h>

#include "uninstaller/support/UninstallRecords.h"

// Under HKEY_LOCAL_MACHINE.
constexpr wchar_t DRIVER_USE_KEY[] = L"Software\\Kovrel Driver";

// Counts the application once for the use name, however often it registers. 1 when the
// registration is in place, 0 when the registry refused it or a name is empty.
int RegisterDriverUse(const wchar_t* appKey, const wchar_t* useName);

// With `confirmOnly`: 1 when the set's application may remove the driver of the use
// name, that is, no other application is registered in the "Kovrel Driver" key (and for
// "KOVREL Driver", the product "Quenlo" is not installed), in either registry view; 0
// also when the key is missing from both. Without `confirmOnly`: releases the application's registration of the use
// name (clearing the Dumar COM ports first when it was the last user of "Dumar Driver")
// and returns 1; 0 when the key is missing.
int ReleaseDriverUse(const ComponentSet* set, const wchar_t* useName, int confirmOnly);
