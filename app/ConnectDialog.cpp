#include "app/ConnectDialog.h"

#include "app/res/resource.h"
#include "base/Format.h"
#include "base/Text.h"
#include "framework/Animation.h"
#include "framework/Resources.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// The phase text is the template's one static without an id.
HWND PhaseStatic(HWND dialog) {
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[16] = {};
        ::GetClassNameW(child, className, 16);
        if (::lstrcmpiW(className, L"Static") == 0 && static_cast<WORD>(::GetDlgCtrlID(child)) == 0xFFFF) return child;
    }
    return nullptr;
}

}  // namespace

CConnectDialog::PhaseText CConnectDialog::TextAtOpen(int phase) {
    switch (phase) {
    case PHASE_CONNECTING:
        return {IDS_PHASE_CONNECTING, true};
    case PHASE_EXIT_DISCONNECT:
        return {IDS_PHASE_EXIT_DISCONNECT, false};
    case PHASE_DISCONNECT_CONNECTED:
        return {IDS_PHASE_DISCONNECT_CONNECTED, false};
    case PHASE_EASYCONNECT_APPLY:
        return {IDS_PHASE_EASYCONNECT_APPLY, false};
    case PHASE_EASYCONNECT_CANCEL:
        return {IDS_PHASE_EASYCONNECT_CANCEL, false};
    default:
        return {IDS_PHASE_DISCONNECTING, true};
    }
}

std::optional<CConnectDialog::PhaseText> CConnectDialog::TextOnChange(int phase) {
    switch (phase) {
    case PHASE_WAIT_ARRIVAL:
        return PhaseText{IDS_PHASE_WAIT_ARRIVAL, true};
    case PHASE_WAIT_REMOVAL:
        return PhaseText{IDS_PHASE_WAIT_REMOVAL, true};
    case PHASE_SEARCHING:
        return PhaseText{IDS_PHASE_SEARCHING, false};
    case PHASE_EXIT_DISCONNECT:
        return PhaseText{IDS_PHASE_EXIT_DISCONNECT, false};
    case PHASE_EASYCONNECT_APPLY:
        return PhaseText{IDS_PHASE_EASYCONNECT_APPLY, false};
    case PHASE_EASYCONNECT_CANCEL:
        return PhaseText{IDS_PHASE_EASYCONNECT_CANCEL, false};
    default:
        // Connecting, disconnecting and the disconnects before a switch keep the text
        // they opened with.
        return std::nullopt;
    }
}

CConnectDialog::CConnectDialog(CCommandThread* worker, std::string_view deviceName, bool forExit)
    : WorkerThread(worker), DeviceName(base::AnsiToWide(deviceName)), ForExit(forExit) {}

INT_PTR CConnectDialog::Run(HWND owner) { return DoModal(IDD_CONNECT_DIALOG, owner); }

bool CConnectDialog::OnInit() {
    LastPhase = WorkerThread->ThreadPhase.load();
    // A command that ended before the window opened would otherwise leave it open for
    // good: no later tick would see the phase change.
    if (LastPhase == PHASE_NONE) {
        End(IDOK);
        return true;
    }
    ShowPhaseText(TextAtOpen(LastPhase));
    framework::Animation animation(Item(IDC_CONNECT_ANIMATION));
    animation.Open(::GetModuleHandleW(nullptr), IDR_SEARCH_AVI);
    animation.Play(0, -1, -1);
    SetTimer(kPhaseTimer, kPhaseTimerMs);
    return true;
}

void CConnectDialog::ShowPhaseText(const PhaseText& text) {
    const std::wstring format = framework::LoadResourceString(text.id);
    // The format is the program's own string; the device name is only an argument.
    const std::wstring shown = text.withName ? base::Format(format, DeviceName) : format;
    ::SetWindowTextW(PhaseStatic(hwnd_), shown.c_str());
}

bool CConnectDialog::OnTimer(UINT_PTR) {
    const int phase = WorkerThread->ThreadPhase.load();
    if (LastPhase == PHASE_WAIT_ARRIVAL || LastPhase == PHASE_WAIT_REMOVAL) {
        if (++WaitTicks == kTicksBeforeCancel) ShowItem(IDC_CONNECT_CANCEL_WAIT, true);
    }
    // Phase 0 ends the window however it got there, also from a phase it already
    // showed as 0 (a command that ended between two ticks and a new one that started).
    if (phase == PHASE_NONE) {
        Finish(IDOK);
        return true;
    }
    if (phase == LastPhase) return false;
    LastPhase = phase;
    if (const std::optional<PhaseText> text = TextOnChange(phase)) ShowPhaseText(*text);
    return true;
}

bool CConnectDialog::OnCommand(UINT id, UINT code, HWND control) {
    if (id == IDC_CONNECT_CANCEL_WAIT && code == BN_CLICKED) {
        OnCancelWait();
        return true;
    }
    return Dialog::OnCommand(id, code, control);
}

void CConnectDialog::OnCancelWait() {
    WorkerThread->OsDetectEvent.Set();
    ShowItem(IDC_CONNECT_CANCEL_WAIT, false);
}

HBRUSH CConnectDialog::OnCtlColor(HDC dc, HWND control, UINT type) {
    HBRUSH white = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    if (type == CTLCOLOR_DLG && control == hwnd_) return white;
    if (type == CTLCOLOR_STATIC) {
        ::SetBkColor(dc, kWhite);
        return white;
    }
    return nullptr;
}

// Enter and Esc end the window early; the command goes on. The exit's disconnect-all
// must end first, so its window ignores them.
void CConnectDialog::OnOK() {
    if (!ForExit) Finish(IDOK);
}

void CConnectDialog::OnCancel() {
    if (!ForExit) Finish(IDCANCEL);
}

void CConnectDialog::Finish(INT_PTR result) {
    KillTimer(kPhaseTimer);
    End(result);
}

void CConnectDialog::OnDestroy() { KillTimer(kPhaseTimer); }
