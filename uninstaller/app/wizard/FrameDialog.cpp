#include "uninstaller/app/wizard/FrameDialog.h"

#include "uninstaller/app/Resource.h"
#include "uninstaller/app/wizard/FrameBanner.h"
#include "uninstaller/app/wizard/IniFont.h"
#include "uninstaller/app/wizard/MainWindow.h"
#include "uninstaller/app/wizard/SessionEndBlock.h"
#include "uninstaller/app/wizard/WizardLayout.h"
#include "uninstaller/app/wizard/WizardMessages.h"
#include "uninstaller/app/wizard/WizardPages.h"
#include "uninstaller/app/wizard/WizardRun.h"
#include "uninstaller/support/ini/MessageBoxes.h"
#include "uninstaller/support/log/Log.h"

namespace {

FrameGraphics* Graphics(HWND frame) {
    return reinterpret_cast<FrameGraphics*>(::GetWindowLongPtrW(frame, GWLP_USERDATA));
}

// Selects the small picture's palette of the finish banner into the frame's context;
// true when the realisation changed entries of the system palette. When another window
// changed the palette, `updateColors` maps the frame's pixels to it.
bool RealizeFramePalette(HWND frame, bool updateColors) {
    const FrameGraphics* graphics = Graphics(frame);
    if (graphics == nullptr || graphics->pictures[PICTURE_LEFT_ICON].palette == nullptr) return false;
    HDC dc = ::GetDC(frame);
    if (dc == nullptr) return false;
    HPALETTE old = ::SelectPalette(dc, graphics->pictures[PICTURE_LEFT_ICON].palette, FALSE);
    const UINT changed = ::RealizePalette(dc);
    if (updateColors && changed != 0 && changed != GDI_ERROR) ::UpdateColors(dc);
    ::SelectPalette(dc, old, FALSE);
    ::ReleaseDC(frame, dc);
    return changed != 0 && changed != GDI_ERROR;
}

void FreeGraphics(HWND frame) {
    FrameGraphics* graphics = Graphics(frame);
    if (graphics == nullptr) return;
    ::SetWindowLongPtrW(frame, GWLP_USERDATA, 0);
    FreeFrameGraphics(graphics);
    FreeRecords(graphics);
}

void CloseAll(HWND frame, UninstallState* state) {
    if (state->pageWindows != nullptr) {
        for (int i = 0; i < state->pageCount; ++i) {
            if (state->pageWindows[i] != nullptr) ::DestroyWindow(state->pageWindows[i]);
        }
        FreeRecords(state->pageWindows);
        state->pageWindows = nullptr;
    }
    ::DestroyWindow(frame);
}

HWND MainWindow(HWND frame) { return ::GetWindow(frame, GW_OWNER); }

void OnEndSession(HWND frame, UninstallState* state, bool ending) {
    // A session end that another program cancelled leaves the session, and the wizard,
    // as they were: closing here would hand over to the second stage without the
    // restart choice of the finish page, which could then restart Windows unasked.
    if (!ending) return;
    if (CurrentWizardRun().phase == RemovalPhase::Running) {
        // Windows ends the process once the session ends: a removal cut short must not
        // hand over to a second stage, and the pictures stay until the frame goes.
        state->cancelled = 1;
        return;
    }
    // Posting the close is not enough: Windows may end the process before it is handled,
    // and the hand-over with it.
    OnSessionEnding(state);
    FreeGraphics(frame);
    ::PostMessageW(MainWindow(frame), WM_CLOSE_ALL, 0, 0);
}

}  // namespace

int InitFrameDialog(HWND frame, UninstallState* state) {
    state->standardFont = CreateWizardFont(L"STANDARD", L"STANDARD_VISTA", state->uiIniPath, state->osKind);
    FrameGraphics* graphics = AllocateRecords<FrameGraphics>();
    if (graphics != nullptr) {
        ::SetWindowLongPtrW(frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(graphics));
        LoadPageBitmaps(frame, state, graphics);
    }
    if (rtlMode) MirrorLayout(frame, FRAME_LAYOUT);
    ApplyLayout(frame, state->standardFont, FRAME_LAYOUT, LAYOUT_SIZE_FRAME, state->uiIniPath);
    if (!CreatePages(frame, state)) {
        LogPrint(L"  Wizard Error: the pages could not be created.");
        state->cancelled = 1;
        ::PostMessageW(frame, WM_CLOSE_ALL, 0, 0);
        return 0;
    }
    CenterWindowOnOwner(frame, nullptr);
    state->uninstallPages = 1;
    state->finishPages = 1;
    state->refreshPages = 0;
    state->pageIndex = PAGE_PROGRESS;
    ActivatePage(frame, state, PAGE_PROGRESS);
    if (!(state->runFlags & RUNFLAG_SILENT)) ::ShowWindow(frame, SW_SHOW);
    return 1;
}

INT_PTR CALLBACK FrameDialogProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        AttachWizardState(frame, lParam);
        reinterpret_cast<UninstallState*>(lParam)->frameWindow = frame;
        ::PostMessageW(frame, WM_DEFERRED_INIT, 0, 0);
        return TRUE;
    }
    UninstallState* state = WizardState(frame);
    if (state == nullptr) return FALSE;
    switch (message) {
    case WM_DEFERRED_INIT:
        InitFrameDialog(frame, state);
        return TRUE;
    case WM_PAINT:
        PaintFrame(frame, state, Graphics(frame), PageStyleOf(state->pageIndex));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_BACK) {
            GoBack(frame, state);
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_NEXT) {
            GoNext(frame, state);
            return TRUE;
        }
        return FALSE;
    case WM_QUERYNEWPALETTE:
        if (RealizeFramePalette(frame, false)) ::InvalidateRect(frame, nullptr, TRUE);
        return FALSE;
    case WM_PALETTECHANGED:
        if (reinterpret_cast<HWND>(wParam) != frame) RealizeFramePalette(frame, true);
        return FALSE;
    case WM_QUERYENDSESSION:
        if (SessionEndRefused()) return SetDialogResult(frame, FALSE);
        return FALSE;
    case WM_ENDSESSION:
        OnEndSession(frame, state, wParam != FALSE);
        return TRUE;
    case WM_DESTROY:
        FreeGraphics(frame);
        ::PostMessageW(MainWindow(frame), WM_CLOSE_ALL, 0, 0);
        return TRUE;
    case WM_CLOSE_ALL:
        CloseAll(frame, state);
        return TRUE;
    default:
        return FALSE;
    }
}
