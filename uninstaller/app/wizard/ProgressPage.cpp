#include "uninstaller/app/wizard/ProgressPage.h"

#include "uninstaller/app/Resource.h"
#include "uninstaller/app/wizard/FrameBanner.h"
#include "uninstaller/app/wizard/SessionEndBlock.h"
#include "uninstaller/app/wizard/WizardLayout.h"
#include "uninstaller/app/wizard/WizardMessages.h"
#include "uninstaller/app/wizard/WizardPages.h"
#include "uninstaller/app/wizard/WizardRun.h"
#include "uninstaller/app/worker/RemovalWorker.h"
#include "uninstaller/support/ini/IniText.h"
#include "uninstaller/support/ini/MessageBoxes.h"
#include "uninstaller/support/log/Log.h"

namespace {

// Touched on the user-interface thread only. One progress page per run: its creation
// starts afresh.
struct ProgressPageGlobals {
    HANDLE worker;
    int busy;
    HCURSOR waitCursor;
    HCURSOR replacedCursor;
};
ProgressPageGlobals g_page = {};
WorkerContext g_workerContext;

constexpr DWORD BANNER_TEXT_BYTES = 520;

void InitPage(HWND page, UninstallState* state) {
    if (::GetWindowLongPtrW(page, GWLP_USERDATA) == 0) {
        BannerTexts* texts = AllocateRecords<BannerTexts>();
        if (texts == nullptr) return;
        ::SetWindowLongPtrW(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(texts));
        GetIniText(state->uiIniPath, L"BIT_LABEL", L"UNINSTALL_TITLE", nullptr, texts->title, BANNER_TEXT_BYTES);
        GetIniText(state->uiIniPath, L"BIT_LABEL", L"UNINSTALL_CONTENTS", nullptr, texts->contents,
                   BANNER_TEXT_BYTES);
    }
    if (rtlMode) MirrorLayout(page, PROGRESS_LAYOUT);
    ApplyLayout(page, state->standardFont, PROGRESS_LAYOUT, LAYOUT_MOVE_PAGE, state->uiIniPath);
}

// Freed on the page's destruction and at the end of the session, whichever comes first.
void FreeBannerTexts(HWND page) {
    FreeRecords(reinterpret_cast<void*>(::SetWindowLongPtrW(page, GWLP_USERDATA, 0)));
}

void CloseWorkerHandle(const UninstallState* state) {
    if (g_page.worker != nullptr) ::CloseHandle(g_page.worker);
    g_page.worker = nullptr;
    g_page.busy = 0;
    AllowSessionEnd(state);
}

void StartWorker(HWND page, UninstallState* state) {
    WizardRun& run = CurrentWizardRun();
    if (run.phase != RemovalPhase::NotStarted) return;
    HWND frame = ::GetParent(page);
    for (int id : {IDC_BACK, IDC_NEXT, IDCANCEL}) ::EnableWindow(::GetDlgItem(frame, id), FALSE);
    g_page.busy = 1;
    run.phase = RemovalPhase::Running;
    BlockSessionEnd(state);
    g_page.worker = StartUninstallThread(page, state, &g_workerContext);
    if (g_page.worker == nullptr) {
        // Nothing was removed; the page ends as after a refusal instead of waiting for an
        // end message that no thread will send.
        LogPrint(L"  Worker Error: 0x%08x", ::GetLastError());
        g_workerContext.outcome = RemovalOutcome::Refused;
        ::PostMessageW(page, WM_WORKER_FAILED, 0, 0);
    }
}

void OnWorkerDone(HWND page, UninstallState* state) {
    CloseWorkerHandle(state);
    WizardRun& run = CurrentWizardRun();
    run.phase = RemovalPhase::Done;
    run.outcome = RemovalOutcome::Removed;
    if (state->runFlags & RUNFLAG_SILENT) {
        ::PostMessageW(page, WM_PAGE_NEXT, 0, 0);
    } else {
        HWND frame = ::GetParent(page);
        ::PostMessageW(frame, WM_COMMAND, MAKEWPARAM(IDC_NEXT, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(frame, IDC_NEXT)));
    }
}

void OnWorkerFailed(HWND page, UninstallState* state) {
    CloseWorkerHandle(state);
    WizardRun& run = CurrentWizardRun();
    run.phase = RemovalPhase::Failed;
    run.outcome = g_workerContext.outcome;
    state->cancelled = 1;
    ::PostMessageW(::GetParent(page), WM_CLOSE_ALL, 0, 0);
}

INT_PTR OnPageNext(HWND page, UninstallState* state) {
    // Next is disabled while the worker runs; a Next that reaches the page all the same
    // must not leave the removal behind.
    if (CurrentWizardRun().phase != RemovalPhase::Done) return SetDialogResult(page, 0);
    SelectNextPage(page, state);
    if (!(state->runFlags & RUNFLAG_SILENT)) return TRUE;
    HWND finish = state->pageWindows != nullptr ? state->pageWindows[state->pageIndex] : nullptr;
    const bool moved = finish != nullptr && ::SendMessageW(finish, WM_PAGE_NEXT, 0, 0) != 0;
    return SetDialogResult(page, moved ? 1 : 0);
}

void OnMouseMove() {
    if (g_page.busy) {
        if (g_page.waitCursor == nullptr) {
            g_page.waitCursor = ::LoadCursorW(nullptr, IDC_WAIT);
            g_page.replacedCursor = ::SetCursor(g_page.waitCursor);
        } else {
            ::SetCursor(g_page.waitCursor);
        }
    } else if (g_page.replacedCursor != nullptr) {
        ::SetCursor(g_page.replacedCursor);
        g_page.replacedCursor = nullptr;
    }
}

}  // namespace

INT_PTR CALLBACK ProgressPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        AttachWizardState(page, lParam);
        g_page = {};
        return FALSE;
    }
    UninstallState* state = WizardState(page);
    if (state == nullptr) return FALSE;
    switch (message) {
    case WM_DEFERRED_INIT:
        InitPage(page, state);
        return TRUE;
    case WM_PAGE_SHOW:
        DisableFrameClose(::GetParent(page));
        ::PostMessageW(page, WM_START_WORKER, 0, 0);
        return TRUE;
    case WM_START_WORKER:
        StartWorker(page, state);
        return TRUE;
    case WM_WORKER_DONE:
        OnWorkerDone(page, state);
        return TRUE;
    case WM_WORKER_FAILED:
        OnWorkerFailed(page, state);
        return TRUE;
    case WM_PAGE_NEXT:
        return OnPageNext(page, state);
    case WM_MOUSEMOVE:
        OnMouseMove();
        return SetDialogResult(page, 0);
    case WM_SETCURSOR:
        if (g_page.waitCursor != nullptr && LOWORD(lParam) == HTCLIENT) return SetDialogResult(page, TRUE);
        return FALSE;
    case WM_DESTROY:
    case WM_ENDSESSION:
        FreeBannerTexts(page);
        return FALSE;
    default:
        return FALSE;
    }
}
