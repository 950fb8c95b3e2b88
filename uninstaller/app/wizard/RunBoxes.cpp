#include "uninstaller/app/wizard/RunBoxes.h"

#include "uninstaller/support/ini/MessageBoxes.h"
#include "uninstaller/support/log/Log.h"

bool IsSilentRun(const UninstallState* state) { return state != nullptr && (state->runFlags & RUNFLAG_SILENT) != 0; }

int ShowRunIniBox(const UninstallState* state, HWND owner, const wchar_t* iniPath, const wchar_t* section,
                  const wchar_t* textKey, const wchar_t* captionKey, UINT style, const wchar_t* argument,
                  int centred) {
    if (IsSilentRun(state)) return IDOK;
    return ShowIniMessageBox(owner, iniPath, section, textKey, captionKey, style, argument, centred);
}

int ShowRunPlainBox(const UninstallState* state, const wchar_t* text, const wchar_t* caption, UINT style) {
    if (IsSilentRun(state)) {
        LogPrint(L"[MessageBox] : %s", text);
        return IDOK;
    }
    if (rtlMode) style |= MB_RTLREADING;
    // Without an owner the box is not centred; it goes through the same seam as every box.
    return CenteredMessageBox(::GetModuleHandleW(nullptr), nullptr, text, caption, style);
}

void ShowRunSystemErrorBox(const UninstallState* state, HWND owner, DWORD errorCode, const wchar_t* caption) {
    if (IsSilentRun(state)) {
        LogPrint(L"[MessageBox] : 0x%08x", errorCode);
        return;
    }
    ShowSystemErrorBox(owner, errorCode, caption, MB_ICONWARNING);
}
