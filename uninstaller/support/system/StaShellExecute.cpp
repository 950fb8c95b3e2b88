#include "uninstaller/support/system/StaShellExecute.h"

#include "base/Handle.h"

#include <objbase.h>

namespace {

ShellExecuteCall g_call = nullptr;

struct Launch {
    SHELLEXECUTEINFOW* execute;
    ShellExecuteCall call;
    BOOL started;
    DWORD error;
};

DWORD WINAPI LaunchThread(void* parameter) {
    Launch* launch = static_cast<Launch*>(parameter);
    const HRESULT initialised = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    launch->started = launch->call(launch->execute);
    launch->error = launch->started ? ERROR_SUCCESS : ::GetLastError();
    if (SUCCEEDED(initialised)) ::CoUninitialize();
    return 0;
}

}  // namespace

void SetShellExecuteCall(ShellExecuteCall call) { g_call = call; }

bool ShellExecuteFromSta(SHELLEXECUTEINFOW* execute, DWORD* error) {
    execute->fMask |= SEE_MASK_NOASYNC;
    Launch launch = {execute, g_call != nullptr ? g_call : ::ShellExecuteExW, FALSE, ERROR_SUCCESS};
    base::UniqueHandle thread(::CreateThread(nullptr, 0, LaunchThread, &launch, 0, nullptr));
    if (!thread) {
        if (error != nullptr) *error = ::GetLastError();
        return false;
    }
    ::WaitForSingleObject(thread.Get(), INFINITE);
    if (error != nullptr) *error = launch.error;
    return launch.started != FALSE;
}
