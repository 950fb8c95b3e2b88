// screencap.exe: saves what the screen shows as a PNG, on a machine with neither
// ImageMagick nor xwd (run it under Wine in the same prefix and display as the program
// shown):
//   screencap [--title TEXT | --class NAME | --pid ID] OUTPUT.png
// Without a choice the whole screen; else the topmost visible top-level window whose
// caption or class name is exactly TEXT or NAME, or which belongs to process ID.
// Exit codes: 0 saved, 1 bad command line, 2 no such window, 3 capture failed,
// 4 the file could not be written.
#include "base/Text.h"
#include "tools/screencap/ScreenCapture.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct Choice {
    enum class By { Screen, Title, Class, Process } by = By::Screen;
    std::wstring text;
    DWORD process = 0;
    HWND found = nullptr;
};

bool Matches(HWND window, const Choice& choice) {
    wchar_t text[512];
    switch (choice.by) {
    case Choice::By::Title:
        ::GetWindowTextW(window, text, static_cast<int>(std::size(text)));
        return choice.text == text;
    case Choice::By::Class:
        ::GetClassNameW(window, text, static_cast<int>(std::size(text)));
        return choice.text == text;
    case Choice::By::Process: {
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        return process == choice.process;
    }
    case Choice::By::Screen: break;
    }
    return false;
}

// EnumWindows walks the top-level windows from the top of the z-order down.
BOOL CALLBACK TakeFirstMatch(HWND window, LPARAM param) {
    auto* choice = reinterpret_cast<Choice*>(param);
    RECT rect;
    if (!::IsWindowVisible(window) || !::GetWindowRect(window, &rect) || ::IsRectEmpty(&rect)) return TRUE;
    if (!Matches(window, *choice)) return TRUE;
    choice->found = window;
    return FALSE;
}

void Print(FILE* stream, std::wstring_view text) {
    const std::string utf8 = base::WideToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

int Usage() {
    Print(stderr, L"usage: screencap [--title TEXT | --class NAME | --pid ID] OUTPUT.png\n");
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Choice choice;
    int i = 1;
    if (argc == 4) {
        const std::wstring option = argv[1];
        choice.text = argv[2];
        if (option == L"--title") {
            choice.by = Choice::By::Title;
        } else if (option == L"--class") {
            choice.by = Choice::By::Class;
        } else if (option == L"--pid") {
            choice.by = Choice::By::Process;
            wchar_t* end = nullptr;
            choice.process = static_cast<DWORD>(std::wcstoul(argv[2], &end, 10));
            if (choice.text.empty() || *end != 0) return Usage();
        } else {
            return Usage();
        }
        i = 3;
    } else if (argc != 2) {
        return Usage();
    }
    const std::wstring output = argv[i];

    screencap::Image image;
    if (choice.by == Choice::By::Screen) {
        if (!screencap::CaptureScreen(image)) {
            Print(stderr, L"screencap: the screen could not be captured\n");
            return 3;
        }
    } else {
        ::EnumWindows(TakeFirstMatch, reinterpret_cast<LPARAM>(&choice));
        if (!choice.found) {
            Print(stderr, L"screencap: no visible window " + choice.text + L"\n");
            return 2;
        }
        if (!screencap::CaptureWindow(choice.found, image)) {
            Print(stderr, L"screencap: the window could not be captured\n");
            return 3;
        }
    }
    if (!screencap::WritePng(output, image)) {
        Print(stderr, L"screencap: cannot write " + output + L"\n");
        return 4;
    }
    Print(stdout, output + L"\n");
    return 0;
}
