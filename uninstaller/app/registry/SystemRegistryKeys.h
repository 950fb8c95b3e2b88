// The keys that Windows owns in places where products also keep keys of their own: the
// classes and extensions of the system, and the keys below Software\Microsoft that hold
// one product each. A list names keys by path; these tables tell a product's key from
// the key beside it that every program uses.
#pragma once

#include <string_view>

// A class, extension or container of the classes that belongs to Windows ("exefile",
// ".exe", "*", "Directory", "MIME", ...), compared without case.
bool IsSystemClassName(std::wstring_view name);

// Keys below Software\Microsoft whose subkeys each belong to one product; `below` is the
// path inside Software\Microsoft ("Windows\CurrentVersion\Uninstall"). True also sets
// whether the product's subkey must be a class identifier ("{...}").
bool IsProductContainerBelowMicrosoft(std::wstring_view below, bool* needsClassId);

// Keys right below Software that hold every program's values or keys
// (RegisteredApplications, ODBC): none is a vendor's.
bool IsSharedSoftwareKey(std::wstring_view name);

// Keys right below Software whose subkeys are vendors' or kinds' and hold products one
// level further down: Policies\<vendor>\<product>, Clients\<kind>\<product>.
bool IsTwoLevelSoftwareKey(std::wstring_view name);

// The classes' keys whose subkeys are class identifiers, one a product: CLSID,
// Interface, TypeLib and AppID.
bool IsClassIdContainer(std::wstring_view name);

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" with hexadecimal digits.
bool IsClassIdText(std::wstring_view text);
