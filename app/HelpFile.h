// The help file: "Help_jpn.chm" for a Japanese user locale (1041), else "Help_eng.chm",
// in the program's own folder; and the shell's open that shows it, which the property
// window's setting page uses as well.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// The help file beside the program at `programPath`, for the user locale `locale`.
std::wstring HelpFilePath(std::wstring_view programPath, LCID locale);

// The shell's open of a file or an address (the help file, a unit's setting page),
// behind a seam so that tests can see where it runs.
class HelpApi {
public:
    virtual ~HelpApi() = default;
    // ShellExecute "open", shown with `show` (SW_...).
    virtual void Open(HWND owner, const std::wstring& path, int show) = 0;
};
HelpApi& GetHelpApi();
// Null: the shell's again. Only while no other thread uses it.
void SetHelpApi(HelpApi* api);

// Opens the help file with the shell (OpenWithShell, SW_SHOW).
void OpenHelp(HWND owner);
// Opens `path`, a file or an address, with the shell, `owner` owning what it shows, on
// a thread in a single-threaded apartment: the shell may hand it to handlers that need
// one. A failure is not reported: there is nothing the user could do about it.
void OpenWithShell(HWND owner, const std::wstring& path, int show);
