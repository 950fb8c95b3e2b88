#include "uninstaller/app/wizard/MainWindow.h"

#include "uninstaller/app/Resource.h"
#include "uninstaller/app/secondstage/SecondStage.h"
#include "uninstaller/app/secondstage/SecondStageAtRestart.h"
#include "uninstaller/app/wizard/FrameDialog.h"
#include "uninstaller/app/wizard/SessionEndBlock.h"
#include "uninstaller/app/wizard/WizardMessages.h"
#include "uninstaller/app/wizard/WizardPages.h"
#include "uninstaller/app/wizard/WizardRun.h"
#include "uninstaller/support/ini/MessageBoxes.h"
#include "uninstaller/support/log/Log.h"

namespace {

constexpr wchar_t MAIN_WINDOW_TITLE[] = L"ZV UnInstaller";
constexpr DWORD TITLE_CHARS = 260;

SecondStageStarter g_secondStageStarter = RelaunchFromTemp;

UninstallState* State(HWND window) {
    return reinterpret_cast<UninstallState*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

void SetIcon(HWND window, HINSTANCE instance, WPARAM which, int size) {
    HANDLE icon = ::LoadImageW(instance, MAKEINTRESOURCEW(IDI_UNINSTALLER), IMAGE_ICON, size, size, 0);
    if (icon != nullptr) ::SendMessageW(window, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
}

void DestroyWindowIcon(HWND window, WPARAM which) {
    HICON icon = reinterpret_cast<HICON>(::SendMessageW(window, WM_SETICON, which, 0));
    if (icon != nullptr) ::DestroyIcon(icon);
}

void OnDeferredInit(HWND window, UninstallState* state) {
    if (!InitMainWindow(window, state)) {
        CurrentWizardRun().declined = true;
        state->cancelled = 1;
        ::PostMessageW(window, WM_CLOSE_ALL, 0, 0);
        return;
    }
    HWND frame = ::CreateDialogParamW(state->instance, MAKEINTRESOURCEW(IDD_WIZARD_FRAME), window, FrameDialogProc,
                                      reinterpret_cast<LPARAM>(state));
    if (frame == nullptr) {
        LogPrint(L"  Wizard Error: 0x%08x", ::GetLastError());
        state->cancelled = 1;
        ::PostMessageW(window, WM_CLOSE_ALL, 0, 0);
        return;
    }
    state->frameWindow = frame;
}

// A close while the worker removes would hand a half-done removal to the second stage,
// so it is ignored; one before the removal has begun declines it. After the removal a
// close from the user is the finish page's Finish, so the restart chosen there holds;
// until that page shows, the close waits for it.
void OnCloseRequest(HWND window, UninstallState* state, bool fromUser) {
    WizardRun& run = CurrentWizardRun();
    if (run.phase == RemovalPhase::Running) return;
    HWND frame = state->frameWindow;
    if (fromUser && run.phase == RemovalPhase::Done && frame != nullptr && ::IsWindow(frame)) {
        if (PageStyleOf(state->pageIndex) == PAGE_STYLE_FINISH) {
            ::PostMessageW(frame, WM_COMMAND, MAKEWPARAM(IDC_NEXT, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(frame, IDC_NEXT)));
        }
        return;
    }
    if (run.phase == RemovalPhase::NotStarted && !state->cancelled) {
        run.declined = true;
        state->cancelled = 1;
    }
    ::DestroyWindow(window);
}

// A removal that ran to its end hands over what is left, by the second stage or, when the
// session ends first, at the restart; anything else keeps the program and its INI files,
// so the removal can be run again.
bool HandsOver(const UninstallState* state) {
    const WizardRun& run = CurrentWizardRun();
    return !state->cancelled && run.phase == RemovalPhase::Done && !run.sessionEnded;
}

}  // namespace

void SetSecondStageStarter(SecondStageStarter starter) {
    g_secondStageStarter = starter != nullptr ? starter : RelaunchFromTemp;
}

ATOM RegisterMainWindowClass(const UninstallState* state) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = state->instance;
    windowClass.hIcon = ::LoadIconW(state->instance, MAKEINTRESOURCEW(IDI_UNINSTALLER));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = state->className;
    return ::RegisterClassExW(&windowClass);
}

HWND CreateMainWindow(UninstallState* state) {
    return ::CreateWindowExW(0, state->className, MAIN_WINDOW_TITLE, WS_MINIMIZE | WS_CAPTION | WS_SYSMENU, 0, 0,
                             CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, state->instance, state);
}

int InitMainWindow(HWND window, UninstallState* state) {
    SetIcon(window, state->instance, ICON_BIG, 32);
    SetIcon(window, state->instance, ICON_SMALL, 16);
    wchar_t title[TITLE_CHARS];
    if (::GetPrivateProfileStringW(L"MESSAGE", L"TITLE", L"", title, TITLE_CHARS, state->uiIniPath) > 0) {
        ::SetWindowTextW(window, title);
    }
    if (state->runFlags & RUNFLAG_SILENT) return 1;
    const int answer = ShowIniMessageBox(window, state->uiIniPath, L"MESSAGE", L"CHECK_00", L"TITLE",
                                         MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND, nullptr, 0);
    if (answer == IDNO) {
        LogPrint(L"[MessageBox] : CHECK_00");
        return 0;
    }
    return 1;
}

void OnMainWindowDestroy(HWND window, UninstallState* state) {
    if (state->standardFont != nullptr) ::DeleteObject(state->standardFont);
    if (state->titleFont != nullptr) ::DeleteObject(state->titleFont);
    state->standardFont = nullptr;
    state->titleFont = nullptr;
    DestroyWindowIcon(window, ICON_BIG);
    DestroyWindowIcon(window, ICON_SMALL);
    if (HandsOver(state)) CurrentWizardRun().secondStageStarted = g_secondStageStarter(window, state);
}

void OnSessionEnding(UninstallState* state) {
    if (!HandsOver(state)) return;
    WizardRun& run = CurrentWizardRun();
    run.sessionEnded = true;
    run.leftToRestart = LeaveSecondStageToRestart(state);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    UninstallState* state = State(window);
    if (state == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        ::DeleteMenu(::GetSystemMenu(window, FALSE), SC_RESTORE, MF_BYCOMMAND);
        ::DrawMenuBar(window);
        if (!(state->runFlags & RUNFLAG_SILENT)) ::SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW);
        ::PostMessageW(window, WM_DEFERRED_INIT, 0, 0);
        return 0;
    case WM_DEFERRED_INIT:
        OnDeferredInit(window, state);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_ACTIVE && state->frameWindow != nullptr && ::IsWindow(state->frameWindow)) {
            ::SetActiveWindow(state->frameWindow);
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) ::PostMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_QUERYENDSESSION:
        if (SessionEndRefused()) return FALSE;
        return ::DefWindowProcW(window, message, wParam, lParam);
    case WM_ENDSESSION:
        // The frame, when it is there, closes the wizard; this window may be told first,
        // or alone once the frame has gone on the way to the hand-over.
        if (wParam) OnSessionEnding(state);
        return 0;
    case WM_CLOSE:
        OnCloseRequest(window, state, true);
        return 0;
    case WM_CLOSE_ALL:
        OnCloseRequest(window, state, false);
        return 0;
    case WM_DESTROY:
        OnMainWindowDestroy(window, state);
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}
