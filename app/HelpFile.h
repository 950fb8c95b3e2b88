// The help file: "Help_jpn.chm" for a Japanese user locale (1041), else "Help_eng.chm",
// in the program's own folder.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// The help file beside the program at `programPath`, for the user locale `locale`.
std::wstring HelpFilePath(std::wstring_view programPath, LCID locale);

// Opens the help file with the shell, `owner` owning what it shows. A failure is not
// reported: there is nothing the user could do about it.
void OpenHelp(HWND owner);
