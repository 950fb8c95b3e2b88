#include "app/GuiThreadState.h"

#include "base/Seam.h"

namespace {

class SystemGuiThreadApi final : public GuiThreadApi {
public:
    DWORD Flags(DWORD threadId) override {
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        return ::GetGUIThreadInfo(threadId, &info) ? info.flags : 0;
    }
};

GuiThreadApi& SystemApi() {
    static SystemGuiThreadApi api;
    return api;
}

base::Seam<GuiThreadApi> seam(SystemApi);

}  // namespace

GuiThreadApi& GetGuiThreadApi() { return seam.Get(); }

void SetGuiThreadApi(GuiThreadApi* api) { seam.Install(api); }

bool InMenuOrMoveSizeLoop() {
    // The move/size loop counts like a menu: a window opened from a timer there (an
    // automatic pass's progress window) would stand under the user's drag. Each menu
    // flag is asked for, though Windows sets GUI_INMENUMODE with the other two.
    constexpr DWORD kLoops = GUI_INMENUMODE | GUI_SYSTEMMENUMODE | GUI_POPUPMENUMODE | GUI_INMOVESIZE;
    return (GetGuiThreadApi().Flags(::GetCurrentThreadId()) & kLoops) != 0;
}
