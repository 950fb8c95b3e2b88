// A dialog from a template in the resources, modal or modeless.
//
// One static dialog procedure serves every dialog: at WM_INITDIALOG it keeps the object
// in the window's DWLP_USER slot and from then on hands each message to the virtual
// handlers below; messages before WM_INITDIALOG get the default handling. A handler
// returns true when it handled the message; the default dialog procedure then never
// sees it. No exception may leave a handler: they run inside a Win32 callback.
#pragma once

#include "framework/Window.h"

#include <windows.h>

namespace framework {

class Dialog : public Window {
public:
    Dialog() = default;
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Runs the dialog modally, `owner` disabled meanwhile. Returns the code given to
    // End, or -1 when the dialog could not be created. `module` null: the program's.
    INT_PTR DoModal(UINT templateId, HWND owner, HINSTANCE module = nullptr);
    // Creates the dialog modeless; its messages come through the caller's loop (with
    // IsDialogMessage for the keyboard). False when it could not be created.
    bool Create(UINT templateId, HWND owner, HINSTANCE module = nullptr);
    // Ends a modal run with `result`, or destroys a modeless dialog.
    void End(INT_PTR result);

protected:
    // WM_INITDIALOG: true to let the system give the focus to the first control.
    virtual bool OnInit() { return true; }
    // WM_COMMAND. The default runs OnOK for IDOK and OnCancel for IDCANCEL.
    virtual bool OnCommand(UINT id, UINT code, HWND control);
    // WM_NOTIFY; `result` is the message's answer when handled.
    virtual bool OnNotify(UINT id, NMHDR& header, LRESULT& result);
    virtual bool OnTimer(UINT_PTR id);
    // WM_DRAWITEM of an owner-drawn control.
    virtual bool OnDrawItem(UINT id, const DRAWITEMSTRUCT& item);
    // WM_CTLCOLORxxx; `type` is the CTLCOLOR_ value. A null brush keeps the default colours.
    virtual HBRUSH OnCtlColor(HDC dc, HWND control, UINT type);
    // Every message before the handlers above; `result` is the message's answer.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual void OnOK() { End(IDOK); }
    virtual void OnCancel() { End(IDCANCEL); }
    // WM_DESTROY; the window still exists.
    virtual void OnDestroy() {}

    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The dialog procedure's work once `self` is known (null: not yet attached).
    static INT_PTR Dispatch(Dialog* self, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Puts a handled message's answer where the dialog manager looks for it.
    INT_PTR Answer(UINT message, LRESULT result);

    bool modal_ = false;
};

}  // namespace framework
