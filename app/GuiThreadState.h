// Loops of Windows' own that a thread may be inside: a menu being tracked (the menu bar,
// the system menu, a context menu) or a window being moved or sized by the user. They
// dispatch the thread's timers and posted messages like any modal loop of the
// program's, but the program does not run them itself, so it asks Windows
// (GetGUIThreadInfo). Behind a seam, so that tests can put the thread into such a loop
// without a user's mouse.
#pragma once

#include <windows.h>

class GuiThreadApi {
public:
    virtual ~GuiThreadApi() = default;
    // GUITHREADINFO's flags of the thread; 0 when Windows cannot tell.
    virtual DWORD Flags(DWORD threadId) = 0;
};
GuiThreadApi& GetGuiThreadApi();
// Null: the system's again. Only while no other thread uses it.
void SetGuiThreadApi(GuiThreadApi* api);

// The calling thread is in menu mode or in a window's move/size loop.
bool InMenuOrMoveSizeLoop();
