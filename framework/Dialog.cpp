#include "framework/Dialog.h"

namespace framework {

namespace {

HINSTANCE ModuleOrProgram(HINSTANCE module) { return module ? module : ::GetModuleHandleW(nullptr); }

bool IsCtlColor(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

// The dialog procedure returns these messages' answers itself instead of through
// DWLP_MSGRESULT.
bool AnswersDirectly(UINT message) {
    if (IsCtlColor(message)) return true;
    switch (message) {
    case WM_INITDIALOG:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
        return true;
    default:
        return false;
    }
}

}  // namespace

Dialog::~Dialog() {
    // A modeless dialog outlived by its window would call into a dead object.
    if (hwnd_ && !modal_) {
        ::SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
        ::DestroyWindow(hwnd_);
    }
}

INT_PTR Dialog::DoModal(UINT templateId, HWND owner, HINSTANCE module) {
    modal_ = true;
    return ::DialogBoxParamW(ModuleOrProgram(module), MAKEINTRESOURCEW(templateId), owner, DialogProc,
                             reinterpret_cast<LPARAM>(this));
}

bool Dialog::Create(UINT templateId, HWND owner, HINSTANCE module) {
    modal_ = false;
    return ::CreateDialogParamW(ModuleOrProgram(module), MAKEINTRESOURCEW(templateId), owner, DialogProc,
                                reinterpret_cast<LPARAM>(this)) != nullptr;
}

void Dialog::End(INT_PTR result) {
    if (!hwnd_) return;
    if (modal_) {
        ::EndDialog(hwnd_, result);
    } else {
        ::DestroyWindow(hwnd_);
    }
}

bool Dialog::OnCommand(UINT id, UINT, HWND) {
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

bool Dialog::OnNotify(UINT, NMHDR&, LRESULT&) { return false; }

bool Dialog::OnTimer(UINT_PTR) { return false; }

bool Dialog::OnDrawItem(UINT, const DRAWITEMSTRUCT&) { return false; }

HBRUSH Dialog::OnCtlColor(HDC, HWND, UINT) { return nullptr; }

bool Dialog::OnMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

INT_PTR CALLBACK Dialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Dialog* self = message == WM_INITDIALOG ? reinterpret_cast<Dialog*>(lParam)
                                            : reinterpret_cast<Dialog*>(::GetWindowLongPtrW(window, DWLP_USER));
    return Dispatch(self, window, message, wParam, lParam);
}

INT_PTR Dialog::Dispatch(Dialog* self, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!self) return FALSE;
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        self->hwnd_ = window;
    }
    const INT_PTR answer = self->HandleMessage(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, DWLP_USER, 0);
        self->hwnd_ = nullptr;
    }
    return answer;
}

INT_PTR Dialog::Answer(UINT message, LRESULT result) {
    if (AnswersDirectly(message)) return static_cast<INT_PTR>(result);
    ::SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result);
    return TRUE;
}

INT_PTR Dialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (OnMessage(message, wParam, lParam, result)) return Answer(message, result);
    if (IsCtlColor(message)) {
        return reinterpret_cast<INT_PTR>(OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam),
                                                    message - WM_CTLCOLORMSGBOX));
    }
    switch (message) {
    case WM_INITDIALOG:
        return OnInit() ? TRUE : FALSE;
    case WM_COMMAND:
        return OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)) ? Answer(message, 0) : FALSE;
    case WM_NOTIFY: {
        NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
        if (header && OnNotify(static_cast<UINT>(header->idFrom), *header, result)) return Answer(message, result);
        return FALSE;
    }
    case WM_TIMER:
        return OnTimer(wParam) ? Answer(message, 0) : FALSE;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        return item && OnDrawItem(static_cast<UINT>(wParam), *item) ? Answer(message, TRUE) : FALSE;
    }
    case WM_DESTROY:
        OnDestroy();
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace framework
