// Whether a class, type library or program that a listed key belongs to is Windows' own,
// told by where its server lies: in the Windows folder. The folder is compared by its
// identity on disk (the final path of the server's nearest existing folder), so that any
// spelling reaches it: environment variables, a short name, a bare file name the loader
// finds in the system folder, another drive or link that leads there. Only the machine's
// registrations are read (HKLM\Software\Classes, both registry views): the user's
// classes are for anyone to write.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

enum class ClassIdKind { Class, AppId, TypeLib, Interface };

// The id's registration names a server, type library or service program in the Windows
// folder: a class's InprocServer32 or LocalServer32, an AppID's class or service, a type
// library's files, an interface's type library or proxy class.
bool IsWindowsClassId(ClassIdKind kind, std::wstring_view id);

// The key's default value names a class of Windows (a shell handler's entry, an overlay
// identifier).
bool NamesWindowsClass(HKEY root, const std::wstring& keyPath);

// A program's file name ("notepad.exe") that names a file in the Windows folder or the
// system folders.
bool IsWindowsProgramFile(std::wstring_view name);
