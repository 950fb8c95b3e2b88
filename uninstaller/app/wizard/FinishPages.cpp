#include "uninstaller/app/wizard/FinishPages.h"

#include "uninstaller/app/Resource.h"
#include "uninstaller/app/wizard/ButtonText.h"
#include "uninstaller/app/wizard/WizardLayout.h"
#include "uninstaller/app/wizard/WizardMessages.h"
#include "uninstaller/app/wizard/WizardPages.h"
#include "uninstaller/app/wizard/WizardRun.h"
#include "uninstaller/support/ini/IniText.h"
#include "uninstaller/support/ini/MessageBoxes.h"
#include "uninstaller/support/log/Log.h"

namespace {

constexpr DWORD BUTTON_TEXT_BYTES = 520;
constexpr DWORD RESTART_LABEL_CHARS = 260;

void InitFinishPage(HWND page, const UninstallState* state, const LayoutEntry* layout) {
    if (rtlMode) MirrorLayout(page, layout);
    ApplyLayout(page, state->standardFont, layout, LAYOUT_MOVE_PAGE, state->uiIniPath);
    ::SendDlgItemMessageW(page, IDC_FINISH_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(state->titleFont), TRUE);
}

void InitRebootPage(HWND page, const UninstallState* state) {
    InitFinishPage(page, state, REBOOT_LAYOUT);
    wchar_t label[RESTART_LABEL_CHARS];
    if (::GetPrivateProfileStringW(L"LABEL", L"FINISH_04", L"", label, RESTART_LABEL_CHARS, state->uiIniPath) > 0) {
        ::CheckDlgButton(page, IDC_RESTART_NOW, BST_CHECKED);
        return;
    }
    for (int id : {IDC_RESTART_NOW, IDC_RESTART_LATER}) {
        HWND radio = ::GetDlgItem(page, id);
        ::ShowWindow(radio, SW_HIDE);
        ::EnableWindow(radio, FALSE);
    }
}

// Next ends the wizard; the finish pages give no way back.
void ShowFinishPage(HWND page, const UninstallState* state, const wchar_t* buttonKey, bool fitButton) {
    HWND frame = ::GetParent(page);
    DisableFrameClose(frame);
    ::DrawMenuBar(frame);
    HWND next = ::GetDlgItem(frame, IDC_NEXT);
    ::EnableWindow(next, TRUE);
    wchar_t text[BUTTON_TEXT_BYTES / sizeof(wchar_t)];
    if (GetIniText(state->uiIniPath, L"BUTTON", buttonKey, nullptr, text, BUTTON_TEXT_BYTES) > 0) {
        if (fitButton) {
            FitButtonText(frame, state->standardFont, text);
        } else {
            ::SetWindowTextW(next, text);
        }
    }
    ::EnableWindow(next, TRUE);
    ::EnableWindow(::GetDlgItem(frame, IDCANCEL), FALSE);
}

bool IsEnabledAndChecked(HWND page, int id) {
    return ::IsWindowEnabled(::GetDlgItem(page, id)) && ::IsDlgButtonChecked(page, id) == BST_CHECKED;
}

void ApplyRestartChoice(HWND page, UninstallState* state) {
    LogPrint(L"*** Finish ***");
    if (IsEnabledAndChecked(page, IDC_RESTART_NOW)) {
        state->rebootFlag = 1;
        LogPrint(L"  Reboot [ON]");
    } else if (IsEnabledAndChecked(page, IDC_RESTART_LATER)) {
        // "Restart later" leaves the restart to the user: the second stage must not
        // restart Windows, and the exit code still tells that a restart is due.
        state->rebootFlag = 0;
        CurrentWizardRun().restartLater = true;
        LogPrint(L"  Reboot [OFF]");
    }
}

INT_PTR CloseWizard(HWND page) {
    ::PostMessageW(::GetParent(page), WM_CLOSE_ALL, 0, 0);
    // The frame stays on this page while it closes.
    return SetDialogResult(page, 0);
}

INT_PTR FinishPageMessage(HWND page, UINT message, WPARAM, LPARAM lParam, bool restartPage) {
    if (message == WM_INITDIALOG) {
        AttachWizardState(page, lParam);
        return FALSE;
    }
    if (message == WM_CTLCOLORDLG || message == WM_CTLCOLORSTATIC) {
        return reinterpret_cast<INT_PTR>(::GetStockObject(WHITE_BRUSH));
    }
    UninstallState* state = WizardState(page);
    if (state == nullptr) return FALSE;
    switch (message) {
    case WM_DEFERRED_INIT:
        if (restartPage) {
            InitRebootPage(page, state);
        } else {
            InitFinishPage(page, state, FINISH_LAYOUT);
        }
        return TRUE;
    case WM_PAGE_SHOW:
        ShowFinishPage(page, state, restartPage ? L"REFINISH" : L"FINISH", restartPage);
        return TRUE;
    case WM_PAGE_NEXT:
        if (restartPage) ApplyRestartChoice(page, state);
        return CloseWizard(page);
    default:
        return FALSE;
    }
}

}  // namespace

INT_PTR CALLBACK FinishPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    return FinishPageMessage(page, message, wParam, lParam, false);
}

INT_PTR CALLBACK RebootPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    return FinishPageMessage(page, message, wParam, lParam, true);
}
