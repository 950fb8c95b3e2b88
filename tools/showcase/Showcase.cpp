// showcase.exe: the screenshots of tools/run.sh on a virtual display.
//   showcase PROGRAM OUTPUT-FOLDER SUFFIX
// Starts PROGRAM (Tandrel.exe or TandrelTest.exe, beside this tool) in the current
// folder, waits until its first search has filled the list, saves the main dialog as
// OUTPUT-FOLDER\main-SUFFIX.png and the About box as about-SUFFIX.png, quits through
// the tray icon's menu and prints the two paths. The program's language is this
// tool's own (start it with LC_ALL=ja_JP.UTF-8 for Japanese).
// Exit codes: 0 done, 1 bad command line, 2 a window did not come, 3 a picture could
// not be saved, 4 the program did not end through its menu.
#include "base/Text.h"
#include "tests/e2e/support/ChildProcess.h"
#include "tests/e2e/support/RemoteMemory.h"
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
    if (!e2e::WaitUntil([&] { return !::IsWindow(about->window); }, kBoundMs) ||
        !e2e::tandrel::QuitThroughTray(child.id(), kBoundMs) || !child.WaitForExit(kBoundMs)) {
        Print(stderr, L"showcase: the program did not end through its tray menu");
        return 4;
    }
    Print(stdout, mainPath);
    Print(stdout, aboutPath);
    return 0;
}
