// One value of the [APPLICATION] "REG_%03d" list: a root prefix and a key path,
// "HLM;Software\Vendor\Product\*.*". The path is a plain key (deleted only when it has
// no subkeys), a key followed by the subtree marker "*.*" (deleted with everything
// below it), or an "@CPL" control-panel entry.
#pragma once

#include <windows.h>

#include <string>

constexpr DWORD REGISTRY_LIST_VALUE_CHARS = 260;

struct RegistryListValue {
    std::wstring prefix;  // "HLM", "HCU", "HCR", "HU" or "HCC" as written
    HKEY root = nullptr;  // null: a prefix that is not recognised
    std::wstring path;
};

// Splits a value; false when it lacks either field.
bool ParseRegistryListValue(const wchar_t* value, RegistryListValue* parsed);

// The root of a prefix, compared with case ("hlm" is not recognised); null otherwise.
HKEY RegistryRootForPrefix(const wchar_t* prefix);

// True when the path holds the subtree marker; `key` receives the text before it with
// one trailing backslash removed (empty: the root itself).
bool SplitSubtreeMarker(const wchar_t* path, std::wstring* key);

// True for a key whose whole subtree must never go, whatever a list says: a root or
// a hive, any key right below one (Software, System, Control Panel, ...), everything
// at or below Software\Microsoft (the Run and Uninstall keys among them),
// Software\Classes, CLSID and the Wow6432Node forms of these. The prefix decides how
// the path is read: under HU the first component is the user's hive (a "_Classes" hive
// holds classes), under HCR the path lies in the classes.
bool IsProtectedRegistryKey(const wchar_t* prefix, const wchar_t* keyPath);

// True for a key that must not go even as a plain key: one whose values belong to
// everyone and that often has no subkeys, so that deleting it would take every other
// program's values with it. A root or a hive, any key right below one (a user's
// Environment), the Run and Uninstall keys, the system's environment.
bool IsSharedValueKey(const wchar_t* prefix, const wchar_t* keyPath);

// Null when the value may be acted on, else why not: the subtree of a protected key, a
// shared key as a plain key, a control-panel class that is a path.
const wchar_t* RegistryListValueProblem(const RegistryListValue& value);
