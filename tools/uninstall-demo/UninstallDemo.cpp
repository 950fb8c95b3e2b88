// uninstall_demo.exe install SOURCE-FOLDER SERVICE-PROGRAM
//                    run [--shots FOLDER] [UNINSTALLER-SWITCHES...]
//                    list
// The demo of the uninstaller: installs the demo product "Gadget Link", runs its
// uninstaller (driving the wizard and taking pictures of its pages when asked to), and
// lists what is left of the product.
#include "DemoDriver.h"
#include "DemoProduct.h"

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

int Usage() {
    std::fputws(L"usage: uninstall_demo install SOURCE-FOLDER SERVICE-PROGRAM\n"
                L"       uninstall_demo run [--shots FOLDER] [SWITCHES...]\n"
                L"       uninstall_demo list\n",
                stderr);
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return Usage();
    const std::wstring command = argv[1];
    if (command == L"install" && argc == 4) {
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const bool installed = InstallDemoProduct(argv[2], argv[3]);
        ::CoUninitialize();
        return installed ? 0 : 1;
    }
    if (command == L"run") {
        DemoRun run;
        int next = 2;
        if (argc >= 4 && std::wcscmp(argv[2], L"--shots") == 0) {
            run.shotsFolder = argv[3];
            next = 4;
        }
        for (; next < argc; ++next) run.arguments += std::wstring(run.arguments.empty() ? L"" : L" ") + argv[next];
        const int code = RunDemoUninstaller(run);
        std::printf("Uninst.exe ended with exit code %d\n", code);
        return code < 0 ? 1 : 0;
    }
    if (command == L"list" && argc == 2) return ListDemoProduct() == 0 ? 0 : 1;
    return Usage();
}
