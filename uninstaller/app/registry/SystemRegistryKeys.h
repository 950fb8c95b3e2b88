// The keys that Windows owns in places where products also keep keys of their own: the
// classes, extensions and protocols of the system, the verbs and handlers Windows puts on
// its shell objects, and the containers (below Software\Microsoft, in the classes, in the
// event log) whose entries each belong to one program. A list names keys by path; these
// tables tell a product's key from the key beside it that Windows or every program uses.
// All names are compared without case.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// Two names are the same as the registry and the file system compare them: ordinal,
// without case. `head` begins `name`, compared the same way.
bool IsSameName(std::wstring_view a, std::wstring_view b);
bool BeginsWithName(std::wstring_view name, std::wstring_view head);

// A class, extension, protocol or container of the classes that belongs to Windows or
// that every program shares ("exefile", ".exe", ".jpg", "http", "ms-settings", "*",
// "Directory", "MIME", "Licenses", ...).
bool IsSystemClassName(std::wstring_view name);

// The number of components from `at` that name one of Windows' shell objects, whose
// "shell" and "shellex" keys hold every program's verbs and handlers side by side: "*",
// "AllFilesystemObjects", "DesktopBackground", "Directory", "Directory\Background",
// "Drive", "Folder", "SystemFileAssociations\<type>"; 0 for none.
size_t ShellObjectLength(const std::vector<std::wstring_view>& parts, size_t at);

// The handler lists below "shellex" whose entries are one program's handler each
// (ContextMenuHandlers, DragDropHandlers, PropertySheetHandlers, ...).
bool IsHandlerListName(std::wstring_view name);

// Windows' own entries in those containers: verbs ("find", "open", "cmd", ...), handler
// entries ("Open With", "Sharing", ...), programs of Windows that have an entry of their
// own below Applications, AppID or App Paths, AutoPlay handlers, overlay identifiers and
// event-log sources.
bool IsSystemVerb(std::wstring_view verb);
bool IsSystemHandlerName(std::wstring_view name);
bool IsSystemProgramName(std::wstring_view name);
bool IsSystemAutoplayHandler(std::wstring_view name);
bool IsSystemOverlayIdentifier(std::wstring_view name);
bool IsSystemEventSource(std::wstring_view name);

// What names a product's entry in a container below Software\Microsoft.
enum class ContainerEntry {
    Name,               // any name: Uninstall\<name>
    Program,            // a program's file name: App Paths\<program>
    ClassId,            // a class identifier: ...\NameSpace\{id}
    AutoplayHandler,    // AutoplayHandlers\Handlers\<name>
    OverlayIdentifier,  // ShellIconOverlayIdentifiers\<name>, whose value names its class
};

// Keys below Software\Microsoft whose subkeys each belong to one product; `below` is the
// path inside Software\Microsoft ("Windows\CurrentVersion\Uninstall"). True also says
// what names the product's entry.
bool FindProductContainerBelowMicrosoft(std::wstring_view below, ContainerEntry* entry);

// Keys right below Software that are not a vendor's: they hold every program's values or
// keys (RegisteredApplications, ODBC, Khronos), or belong to a component of Windows
// itself (OpenSSH).
bool IsSharedSoftwareKey(std::wstring_view name);

// Keys right below Software whose subkeys are vendors' or kinds' and hold products one
// level further down: Policies\<vendor>\<product>, Clients\<kind>\<product>.
bool IsTwoLevelSoftwareKey(std::wstring_view name);

// The classes' keys whose subkeys are class identifiers, one a product: CLSID,
// Interface, TypeLib and AppID.
bool IsClassIdContainer(std::wstring_view name);

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" with hexadecimal digits.
bool IsClassIdText(std::wstring_view text);
