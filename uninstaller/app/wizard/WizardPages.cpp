#include "uninstaller/app/wizard/WizardPages.h"

#include "uninstaller/app/Resource.h"
#include "uninstaller/app/wizard/FinishPages.h"
#include "uninstaller/app/wizard/IniFont.h"
#include "uninstaller/app/wizard/ProgressPage.h"
#include "uninstaller/app/wizard/WizardLayout.h"
#include "uninstaller/app/wizard/WizardMessages.h"
#include "uninstaller/support/ini/MessageBoxes.h"
#include "uninstaller/support/log/Log.h"

const PageEntry WIZARD_PAGES[] = {
    {IDD_PROGRESS_PAGE, ProgressPageProc, IDC_NEXT, PAGE_STYLE_INNER},
    {IDD_FINISH_PAGE, FinishPageProc, IDC_NEXT, PAGE_STYLE_FINISH},
    {IDD_FINISH_RESTART_PAGE, RebootPageProc, IDC_NEXT, PAGE_STYLE_FINISH},
    {0, nullptr, 0, 0},
};

namespace {

int CountPages() {
    int count = 0;
    while (WIZARD_PAGES[count].dialogId != 0) ++count;
    return count;
}

HWND PageWindow(const UninstallState* state, int index) {
    if (state == nullptr || state->pageWindows == nullptr || index < 0 || index >= state->pageCount) return nullptr;
    return state->pageWindows[index];
}

int MovePage(HWND frame, UninstallState* state, UINT request) {
    const int old = state->pageIndex;
    HWND oldPage = PageWindow(state, old);
    if (oldPage == nullptr || ::SendMessageW(oldPage, request, 0, 0) == 0) return 0;
    const int next = state->pageIndex;
    HWND nextPage = PageWindow(state, next);
    if (nextPage == nullptr) {
        // A page that names no page of the table stays where it was.
        state->pageIndex = old;
        return 0;
    }
    ShowPage(state, nextPage, next);
    ::SendMessageW(nextPage, WM_PAGE_SHOW, static_cast<WPARAM>(old), 0);
    SetPageFocus(frame, nextPage, next);
    if (nextPage != oldPage) ::ShowWindow(oldPage, SW_HIDE);
    return 1;
}

}  // namespace

uint16_t PageStyleOf(int index) {
    if (index < 0 || index >= CountPages()) return PAGE_STYLE_INNER;
    return WIZARD_PAGES[index].style;
}

void AttachWizardState(HWND dialog, LPARAM state) { ::SetWindowLongPtrW(dialog, DWLP_USER, state); }

UninstallState* WizardState(HWND dialog) {
    return reinterpret_cast<UninstallState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
}

INT_PTR SetDialogResult(HWND dialog, LONG_PTR result) {
    ::SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
    return TRUE;
}

int CreatePages(HWND frame, UninstallState* state) {
    if (state == nullptr) return 0;
    const int count = CountPages();
    HWND* windows = AllocateRecords<HWND>(count);
    if (windows == nullptr) return 0;
    for (int i = 0; i < count; ++i) {
        windows[i] = ::CreateDialogParamW(state->instance, MAKEINTRESOURCEW(WIZARD_PAGES[i].dialogId), frame,
                                          WIZARD_PAGES[i].procedure, reinterpret_cast<LPARAM>(state));
        if (windows[i] == nullptr) {
            for (int made = 0; made < i; ++made) ::DestroyWindow(windows[made]);
            FreeRecords(windows);
            return 0;
        }
    }
    state->pageCount = count;
    state->pageWindows = windows;
    return 1;
}

void ActivatePage(HWND frame, UninstallState* state, int index) {
    if (state == nullptr) return;
    if (state->standardFont != nullptr) ::DeleteObject(state->standardFont);
    state->standardFont = CreateWizardFont(L"STANDARD", L"STANDARD_VISTA", state->uiIniPath, state->osKind);
    if (state->titleFont != nullptr) ::DeleteObject(state->titleFont);
    state->titleFont = CreateWizardFont(L"TITLE", L"TITLE_VISTA", state->uiIniPath, state->osKind);

    for (int i = 0; i < state->pageCount; ++i) {
        if (state->pageWindows[i] != nullptr) ::SendMessageW(state->pageWindows[i], WM_DEFERRED_INIT, 0, 0);
    }
    state->pageIndex = index;
    HWND page = PageWindow(state, index);
    if (page != nullptr) ShowPage(state, page, index);
    if (rtlMode) MirrorLayout(frame, FRAME_LAYOUT);
    ApplyLayout(frame, state->standardFont, FRAME_LAYOUT, LAYOUT_CONTROLS, state->uiIniPath);
    if (page != nullptr) ::SendMessageW(page, WM_PAGE_SHOW, static_cast<WPARAM>(index), 0);
    if (!(state->runFlags & RUNFLAG_SILENT)) ::ShowWindow(frame, SW_SHOW);
    LogPrint(L"  Uninstall : %d", state->uninstallPages);
    LogPrint(L"  Finish    : %d", state->finishPages);
    LogPrint(L"  Refresh   : %d", state->refreshPages);
}

void ShowPage(UninstallState* state, HWND page, int index) {
    HWND frame = state->frameWindow;
    const bool inner = PageStyleOf(index) == PAGE_STYLE_INNER;
    ::ShowWindow(::GetDlgItem(frame, IDC_BANNER_LINE), inner ? SW_SHOW : SW_HIDE);
    HWND back = ::GetDlgItem(frame, IDC_BACK);
    ::ShowWindow(back, SW_SHOW);
    ::EnableWindow(back, inner);
    ::InvalidateRect(frame, nullptr, TRUE);
    ::ShowWindow(page, SW_SHOW);
    SetPageFocus(frame, page, index);
}

void SetPageFocus(HWND frame, HWND page, int index) {
    ::SendDlgItemMessageW(frame, IDC_NEXT, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    ::SendDlgItemMessageW(frame, IDC_BACK, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    ::SendDlgItemMessageW(frame, IDCANCEL, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    if (index < 0 || index >= CountPages()) return;
    const int focus = WIZARD_PAGES[index].focusId;
    const bool frameControl = focus == IDCANCEL || focus == IDC_BACK || focus == IDC_NEXT;
    HWND control = ::GetDlgItem(frameControl ? frame : page, focus);
    if (control != nullptr) ::SetFocus(control);
}

int GoNext(HWND frame, UninstallState* state) { return state != nullptr ? MovePage(frame, state, WM_PAGE_NEXT) : 0; }

int GoBack(HWND frame, UninstallState* state) { return state != nullptr ? MovePage(frame, state, WM_PAGE_BACK) : 0; }

void SelectNextPage(HWND progressPage, UninstallState* state) {
    state->pageIndex = state->rebootFlag != 0 ? PAGE_FINISH_RESTART : PAGE_FINISH;
    SetDialogResult(progressPage, 1);
}

void DisableFrameClose(HWND frame) {
    ::EnableMenuItem(::GetSystemMenu(frame, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
}
