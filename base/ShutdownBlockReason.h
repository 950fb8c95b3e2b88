// The reason Windows shows the user while a program holds up the end of the session:
// ShutdownBlockReasonCreate and ShutdownBlockReasonDestroy, looked up by name, since
// Windows before Vista lacks them. Both are called from the window's own thread.
#pragma once

#include <windows.h>

namespace base {

// False when the system refused or has no such call.
bool CreateShutdownBlockReason(HWND window, const wchar_t* reason);
bool DestroyShutdownBlockReason(HWND window);

}  // namespace base
