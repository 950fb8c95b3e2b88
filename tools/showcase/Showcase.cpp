// showcase.exe: the screenshots of tools/run.sh on a virtual display.
//   showcase PROGRAM OUTPUT-FOLDER SUFFIX
// Starts PROGRAM (Tandrel.exe or TandrelTest.exe, beside this tool) in the current
// folder, waits until its first search has filled the list, saves the main dialog as
// OUTPUT-FOLDER\main-SUFFIX.png, the About box as about-SUFFIX.png and the settings
// sheet's easy-connection page (when the PC has a Wi-Fi adapter: its box ticked and
// the second network chosen, so that the choice shows) as settings-SUFFIX.png,
// cancels the sheet, quits through the tray icon's menu and prints the three paths.
// The program's language is this tool's own (start it with LC_ALL=ja_JP.UTF-8 for
// Japanese).
// Exit codes: 0 done, 1 bad command line, 2 a window did not come, 3 a picture could
// not be saved, 4 the program did not end through its menu.
#include "base/Text.h"
#include "tests/e2e/support/ChildProcess.h"
#include "tests/e2e/support/RemoteMemory.h"
#include "tests/e2e/support/SettingsSheetDriver.h"
#include "tests/e2e/support/TandrelDriver.h"
#include "tools/screencap/ScreenCapture.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr UINT kActivateInstance = WM_USER + 8;
constexpr DWORD kBoundMs = 60000;

void Print(FILE* stream, const std::wstring& text) {
    const std::string utf8 = base::WideToUtf8(text + L"\n");
    std::fputs(utf8.c_str(), stream);
    std::fflush(stream);
}

// Captures the window once two captures in a row agree, so the picture is not taken
// half-painted.
bool SaveSettledWindow(HWND window, const std::wstring& path) {
    screencap::Image last, now;
    const bool settled = e2e::WaitUntil(
        [&] {
            if (!screencap::CaptureWindow(window, now)) return false;
            const bool same = now.width == last.width && now.height == last.height && now.rgb == last.rgb;
            last = std::move(now);
            return same;
        },
        10000, 200);
    return settled && screencap::WritePng(path, last);
}

enum class PageShot { Saved, NoWindow, NotSaved };

// Opens the settings sheet from the toolbar, waits for its easy-connection page to be
// filled, ticks the page's box and chooses the second network when there is an
// adapter to show, saves the sheet and cancels it.
PageShot SaveEasyConnectionPage(HWND main, const std::wstring& path) {
    HWND sheet = e2e::tandrel::OpenSettingsFromToolbar(main, kBoundMs);
    HWND page = sheet ? e2e::tandrel::ShowSettingsPage(sheet, 0, IDC_EC_USE, kBoundMs) : nullptr;
    auto shown = [&](int id) { return ::IsWindowVisible(::GetDlgItem(page, id)) != FALSE; };
    if (!page || !e2e::WaitUntil([&] { return shown(IDC_EC_USE) || shown(IDC_EC_MESSAGE); }, kBoundMs)) {
        return PageShot::NoWindow;
    }
    if (shown(IDC_EC_USE)) {
        if (!e2e::PressButton(page, IDC_EC_USE) ||
            !e2e::WaitUntil([&] { return shown(IDC_EC_NETWORK_COMBO); }, kBoundMs)) {
            return PageShot::NoWindow;
        }
        HWND networks = ::GetDlgItem(page, IDC_EC_NETWORK_COMBO);
        if (e2e::SendBounded(networks, CB_GETCOUNT, 0, 0).value_or(0) >= 2) {
            e2e::SendBounded(networks, CB_SETCURSEL, 1, 0);
            e2e::SendBounded(page, WM_COMMAND, MAKEWPARAM(IDC_EC_NETWORK_COMBO, CBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(networks));
        }
    }
    const bool saved = SaveSettledWindow(sheet, path);
    e2e::PressButton(sheet, IDCANCEL);
    if (!e2e::WaitUntil([&] { return !::IsWindow(sheet); }, kBoundMs)) return PageShot::NoWindow;
    return saved ? PageShot::Saved : PageShot::NotSaved;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        Print(stderr, L"usage: showcase PROGRAM OUTPUT-FOLDER SUFFIX");
        return 1;
    }
    const std::wstring program = argv[1], folder = argv[2], suffix = argv[3];
    wchar_t current[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, current);
    e2e::ChildProcess child;
    if (!child.Start(e2e::ProgramFolder() + program, L"", {}, current)) {
        Print(stderr, L"showcase: cannot start " + program);
        return 2;
    }
    HWND main = e2e::tandrel::WaitForMainWindow(child.id(), kBoundMs);
    // Shown whatever the settings say, as a second start would show it.
    if (!main || !e2e::SendBounded(main, kActivateInstance, 0, 0) || !e2e::tandrel::WaitForFilledList(main, kBoundMs)) {
        Print(stderr, L"showcase: the main window did not show a filled list");
        return 2;
    }
    const std::wstring mainPath = folder + L"\\main-" + suffix + L".png";
    if (!SaveSettledWindow(main, mainPath)) {
        Print(stderr, L"showcase: cannot save " + mainPath);
        return 3;
    }
    const std::optional<e2e::DialogSeen> about = e2e::tandrel::OpenAbout(main, kBoundMs);
    if (!about) {
        Print(stderr, L"showcase: the About box did not open");
        return 2;
    }
    const std::wstring aboutPath = folder + L"\\about-" + suffix + L".png";
    if (!SaveSettledWindow(about->window, aboutPath)) {
        Print(stderr, L"showcase: cannot save " + aboutPath);
        return 3;
    }
    e2e::PressButton(about->window, IDOK);
    if (!e2e::WaitUntil([&] { return !::IsWindow(about->window); }, kBoundMs)) {
        Print(stderr, L"showcase: the About box did not close");
        return 2;
    }
    const std::wstring settingsPath = folder + L"\\settings-" + suffix + L".png";
    switch (SaveEasyConnectionPage(main, settingsPath)) {
    case PageShot::Saved:
        break;
    case PageShot::NoWindow:
        Print(stderr, L"showcase: the settings sheet did not show its first page");
        return 2;
    case PageShot::NotSaved:
        Print(stderr, L"showcase: cannot save " + settingsPath);
        return 3;
    }
    if (!e2e::tandrel::QuitThroughTray(child.id(), kBoundMs) || !child.WaitForExit(kBoundMs)) {
        Print(stderr, L"showcase: the program did not end through its tray menu");
        return 4;
    }
    Print(stdout, mainPath);
    Print(stdout, aboutPath);
    Print(stdout, settingsPath);
    return 0;
}
