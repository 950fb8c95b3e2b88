// The component lists of a product: the ListIni names its drivers, services and helper
// programs in its COMPONENT section ("DRIVER_%02d", "SERVICE_%02d", "FILE_%02d", each
// "name;use name;mode"), and a ComponentIni describes each one in its own section
// ("DRIVER_<name>", "SERVICE_<name>", "FILE_<name>").
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

#include "uninstaller/support/UninstallRecords.h"

// Fills the set's driver, service and file entries from the ListIni section; each entry
// names `componentIniPath`, resolved as ResolveComponentIniPath does. Entry arrays the
// set held before are freed. Returns 1; 0 when an argument is missing, the ComponentIni
// path does not fit, or an entry array cannot be allocated (the kinds after it stay
// empty).
int LoadComponentLists(HWND window, ComponentSet* set, const wchar_t* section, const wchar_t* listIniPath,
                       const wchar_t* componentIniPath);

// Fills name, use name and mode from one list value. A value without a mode field
// leaves the entry without a mode (COMPONENT_MODE_NONE): it runs nothing but a FILE
// entry.
void ParseComponentLine(const wchar_t* value, ComponentEntry* entry);

// "INSTALL", "UNINSTALL", "VCHECK", "ICHECK", "STOP" without regard to case; else none.
ComponentMode ParseComponentMode(std::wstring_view text);

// The ComponentIni named by [COMPONENT] INIFILE: a name or relative path is taken in
// the work folder, the folder of the ListIni; a full path stays. 1, or 0 when the result
// does not fit in `capacity` characters.
int ResolveComponentIniPath(const wchar_t* listIniPath, const wchar_t* componentIni, wchar_t* path,
                            size_t capacity);
