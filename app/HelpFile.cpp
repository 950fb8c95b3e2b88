#include "app/HelpFile.h"

#include "core/settings/ProgramFile.h"

#include <shellapi.h>

namespace {

constexpr LCID kJapaneseLocale = 1041;

}  // namespace

std::wstring HelpFilePath(std::wstring_view programPath, LCID locale) {
    const size_t slash = programPath.find_last_of(L"\\/");
    const std::wstring folder(slash == std::wstring_view::npos ? std::wstring_view() : programPath.substr(0, slash + 1));
    return folder + (locale == kJapaneseLocale ? L"Help_jpn.chm" : L"Help_eng.chm");
}

void OpenHelp(HWND owner) {
    // From the program's folder: the current folder is wherever the program was started
    // from (the Startup shortcut, a command line), rarely where the help file lies.
    const std::wstring path = HelpFilePath(GetProgramPath(), ::GetUserDefaultLCID());
    ::ShellExecuteW(owner, L"open", path.c_str(), nullptr, nullptr, SW_SHOW);
}
