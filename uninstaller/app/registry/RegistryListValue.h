// One value of the [APPLICATION] "REG_%03d" list: a root prefix and a key path,
// "HLM;Software\Vendor\Product\*.*". The path is a plain key (deleted only when it has
// no subkeys), a key followed by the subtree marker "*.*" (deleted with everything
// below it), or an "@CPL" control-panel entry.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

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

// True for a key that belongs to one product by its place and name, which a list may
// remove with its values or with its subtree: a key of a vendor below Software (and
// below Software\AppDataLow\Software), and inside the places that Windows and every
// program share only a product's own entry directly below a container that holds one
// program each: Uninstall\<name>, App Paths\<program>, ...\NameSpace\{id}, AutoPlay
// handlers, overlay identifiers, EventLog\Application\<source>; in the classes
// CLSID|Interface|TypeLib|AppID\{id}, AppID\<program>.exe, Applications\<program>, a
// verb or handler of the product's on one of Windows' shell objects (Directory\shell\<verb>,
// *\shellex\ContextMenuHandlers\<name>), a ProgID, extension or protocol that is not
// the system's. Never a container itself, Windows' own entries in it, a root or a hive.
// The prefix decides how the path is read: under HU the first component is the user's
// hive (a "_Classes" hive holds classes), under HCR the path lies in the classes.
bool IsProductRegistryKey(const wchar_t* prefix, const wchar_t* keyPath);

// Null when the value may be acted on, else why not: the subtree of a protected key, a
// key that is not the product's as a plain key, a control-panel entry whose class is
// not a class identifier, or a product-shaped entry that is Windows' own after all (its
// class, type library or program lies in the Windows folder: SystemRegistrations.h).
// Read from the registry, so the answer when the list is checked is asked again when
// the key is removed.
const wchar_t* RegistryListValueProblem(const RegistryListValue& value);

// The [SHARED] SHAREDKEY names: HKLM\Software\<company> and its <product> subkey go
// when the product is removed, so both must be keys that a vendor owns. Null when
// sound (or when a name is missing, which removes nothing), else why not.
const wchar_t* SharedKeyProblem(std::wstring_view company, std::wstring_view product);
