// TandrelTest.exe: Tandrel on a made-up PC, for runs that must see the same adapters
// on every host (see standins/madeuppc/README.md), whose tray can also keep a log of
// its balloons (TANDREL_BALLOON_LOG). Everything after the PC's installation is the
// program's own code.
#include "app/TandrelApp.h"
#include "base/Text.h"
#include "standins/madeuppc/BalloonLog.h"
#include "standins/madeuppc/MadeUpPc.h"

#include <windows.h>

#include <string>

namespace {

constexpr int kBadPcExitCode = 2;

CTandrelApp theApp;

std::wstring EnvironmentValue(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Made before the first use of the Wi-Fi client, so it is destroyed after it: the
    // client closes its handle through the PC at exit.
    static MadeUpPc pc;
    const std::wstring path = EnvironmentValue(L"TANDREL_TEST_PC");
    if (path.empty()) {
        BuildDefaultMadeUpPc(pc);
    } else if (std::wstring error; !LoadMadeUpPc(path, pc, error)) {
        ReportFakeFault(base::WideToUtf8(L"TANDREL_TEST_PC: " + error));
        return kBadPcExitCode;
    }
    InstallMadeUpPc(pc);
    const std::wstring balloons = EnvironmentValue(L"TANDREL_BALLOON_LOG");
    static BalloonLog balloonLog(balloons, framework::GetTrayIconApi());
    if (!balloons.empty()) framework::SetTrayIconApi(&balloonLog);
    theApp.InitInstance();
    return theApp.ExitInstance();
}
