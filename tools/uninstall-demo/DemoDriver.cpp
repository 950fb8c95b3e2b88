#include "DemoDriver.h"

#include "DemoProduct.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "tools/screencap/Png.h"
#include "tools/screencap/ScreenCapture.h"
#include "uninstaller/app/Resource.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <functional>

namespace {

constexpr DWORD kStepWaitMs = 120000;
constexpr int kMessageBoxTextId = 0xFFFF;

bool WaitFor(const std::function<bool()>& condition, DWORD milliseconds = kStepWaitMs) {
    const ULONGLONG end = ::GetTickCount64() + milliseconds;
    while (!condition()) {
        if (::GetTickCount64() > end) return false;
        ::Sleep(50);
    }
    return true;
}

struct Search {
    DWORD processId;
    int controlId;
    HWND found;
};

// A visible top-level dialog of the process that holds the control.
HWND FindDialogWith(DWORD processId, int controlId) {
    Search search = {processId, controlId, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            Search* s = reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (owner != s->processId || !::IsWindowVisible(window) || ::GetDlgItem(window, s->controlId) == nullptr)
                return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND VisiblePage(HWND frame, int controlId) {
    for (HWND child = ::GetWindow(frame, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::IsWindowVisible(child) && ::GetDlgItem(child, controlId) != nullptr) return child;
    }
    return nullptr;
}

void Press(HWND dialog, int controlId) { ::PostMessageW(::GetDlgItem(dialog, controlId), BM_CLICK, 0, 0); }

// The window as the screen shows it, after it has had time to paint.
void Shoot(const DemoRun& run, HWND window, const wchar_t* name) {
    ::Sleep(400);
    const std::wstring out = run.shotsFolder + L"\\" + name + L".png";
    screencap::Image image;
    if (!screencap::CaptureWindow(window, image) || !screencap::WritePng(out, image)) {
        std::fprintf(stderr, "run: cannot save the picture %s\n", base::WideToUtf8(out).c_str());
        return;
    }
    std::printf("  picture: %s\n", base::WideToUtf8(out).c_str());
}

// Answers the confirmation, then goes through the pages as a person would, taking their
// pictures: the restart page is answered with "restart later", so the demo never
// restarts the prefix.
bool DriveWizard(const DemoRun& run, DWORD processId) {
    HWND box = nullptr;
    if (!WaitFor([&] { return (box = FindDialogWith(processId, kMessageBoxTextId)) != nullptr; })) return false;
    Shoot(run, box, L"1-confirmation");
    Press(box, IDYES);

    HWND frame = nullptr;
    if (!WaitFor([&] { return (frame = FindDialogWith(processId, IDC_NEXT)) != nullptr; })) return false;
    if (VisiblePage(frame, IDC_PROGRESS_BAR) != nullptr) Shoot(run, frame, L"2-progress");

    HWND finish = nullptr;
    if (!WaitFor([&] {
            finish = VisiblePage(frame, IDC_FINISH_TITLE);
            return finish != nullptr;
        }))
        return false;
    if (::GetDlgItem(finish, IDC_RESTART_LATER) != nullptr) {
        Shoot(run, frame, L"3-finish-restart");
        Press(finish, IDC_RESTART_LATER);
        WaitFor([&] { return ::SendMessageW(::GetDlgItem(finish, IDC_RESTART_LATER), BM_GETCHECK, 0, 0) != 0; },
                5000);
    } else {
        Shoot(run, frame, L"3-finish");
    }
    Press(frame, IDC_NEXT);
    return true;
}

bool AnyUninstallerRuns() {
    base::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more; more = ::Process32NextW(snapshot.Get(), &entry)) {
        if (_wcsicmp(entry.szExeFile, L"Uninst.exe") == 0) return true;
    }
    return false;
}

}  // namespace

int RunDemoUninstaller(const DemoRun& run) {
    const std::wstring program = kInstallFolder + L"\\Uninst.exe";
    std::wstring commandLine = L"\"" + program + L"\" " + run.arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          kInstallFolder.c_str(), &startup, &process)) {
        std::fprintf(stderr, "run: cannot start %s\n", base::WideToUtf8(program).c_str());
        return -1;
    }
    ::CloseHandle(process.hThread);
    if (!run.shotsFolder.empty() && !DriveWizard(run, process.dwProcessId))
        std::fprintf(stderr, "run: the wizard did not show the page expected\n");
    // Without pictures a person answers the wizard, however long that takes.
    const DWORD wait = run.shotsFolder.empty() ? INFINITE : kStepWaitMs;
    DWORD code = static_cast<DWORD>(-1);
    if (::WaitForSingleObject(process.hProcess, wait) == WAIT_OBJECT_0) ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    // The second stage deletes the program and its INI files once the first has ended.
    WaitFor([] { return !AnyUninstallerRuns(); });
    return static_cast<int>(code);
}
