#include "WizardRunner.h"

#include "uninstaller/app/Resource.h"
#include "uninstaller/app/wizard/MainWindow.h"
#include "uninstaller/app/wizard/MessageLoop.h"
#include "uninstaller/app/wizard/WizardRun.h"
#include "uninstaller/app/worker/RemovalWorker.h"
#include "uninstaller/support/ini/MessageBoxes.h"

#include <atomic>

namespace {

std::atomic<int> g_handOvers{0};
std::atomic<int> g_rebootFlagAtHandOver{-1};

bool RecordHandOver(HWND, UninstallState* state) {
    ++g_handOvers;
    g_rebootFlagAtHandOver = state->rebootFlag;
    return true;
}

HANDLE g_release = nullptr;
std::atomic<bool> g_workerStarted{false};

struct HeldStart {
    LPTHREAD_START_ROUTINE procedure;
    void* parameter;
};
HeldStart g_heldStart;

DWORD WINAPI HeldProcedure(void*) {
    g_workerStarted = true;
    ::WaitForSingleObject(g_release, INFINITE);
    return g_heldStart.procedure(g_heldStart.parameter);
}

HANDLE StartHeld(LPTHREAD_START_ROUTINE procedure, void* parameter, SIZE_T stackSize) {
    g_heldStart = {procedure, parameter};
    return ::CreateThread(nullptr, stackSize, HeldProcedure, nullptr, 0, nullptr);
}

bool HasControl(HWND page, int id) { return ::GetDlgItem(page, id) != nullptr; }

int PageId(HWND page) {
    if (HasControl(page, IDC_PROGRESS_BAR)) return IDD_PROGRESS_PAGE;
    if (HasControl(page, IDC_RESTART_NOW)) return IDD_FINISH_RESTART_PAGE;
    return IDD_FINISH_PAGE;
}

}  // namespace

WizardBoxes::WizardBoxes(Answer answer) : answer_(std::move(answer)) {
    SetMessageBoxFunction([this](HINSTANCE, HWND owner, const wchar_t* text, const wchar_t*, UINT) {
        const std::wstring shown = text != nullptr ? text : L"";
        {
            std::lock_guard<std::mutex> hold(lock_);
            texts_.push_back(shown);
        }
        return answer_(owner, shown);
    });
}

WizardBoxes::~WizardBoxes() { SetMessageBoxFunction(nullptr); }

std::vector<std::wstring> WizardBoxes::Texts() const {
    std::lock_guard<std::mutex> hold(lock_);
    return texts_;
}

WizardRunner::WizardRunner(UninstallState* state) : state_(state) {
    g_handOvers = 0;
    g_rebootFlagAtHandOver = -1;
    SetSecondStageStarter(RecordHandOver);
    thread_ = ::CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

WizardRunner::~WizardRunner() {
    if (!WaitForEnd(60000)) {
        ::PostThreadMessageW(::GetThreadId(thread_), WM_QUIT, 0, 0);
        ::WaitForSingleObject(thread_, 10000);
    }
    ::CloseHandle(thread_);
    SetSecondStageStarter(nullptr);
}

DWORD WINAPI WizardRunner::Run(void* parameter) {
    WizardRunner* self = static_cast<WizardRunner*>(parameter);
    UninstallState* state = self->state_;
    ResetWizardRun();
    if (RegisterMainWindowClass(state) != 0 && CreateMainWindow(state) != nullptr) RunMessageLoop(state);
    self->exitCode_ = WizardExitCode(CurrentWizardRun());
    ::UnregisterClassW(state->className, state->instance);
    return 0;
}

bool WizardRunner::WaitForEnd(DWORD milliseconds) { return ::WaitForSingleObject(thread_, milliseconds) == 0; }

int WizardRunner::SecondStageStarts() const { return g_handOvers; }
int WizardRunner::RebootFlagAtHandOver() const { return g_rebootFlagAtHandOver; }

HWND WizardRunner::MainWindow() const { return ::FindWindowW(state_->className, nullptr); }

HWND WizardRunner::Frame() const {
    HWND frame = state_->frameWindow;
    return frame != nullptr && ::IsWindow(frame) ? frame : nullptr;
}

HWND WizardRunner::Page(int dialogId) const {
    HWND frame = Frame();
    if (frame == nullptr) return nullptr;
    for (HWND child = ::GetWindow(frame, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[16] = {};
        ::GetClassNameW(child, className, 16);
        if (std::wstring(className) == L"#32770" && PageId(child) == dialogId) return child;
    }
    return nullptr;
}

int WizardRunner::VisiblePage() const {
    for (int id : {IDD_PROGRESS_PAGE, IDD_FINISH_PAGE, IDD_FINISH_RESTART_PAGE}) {
        HWND page = Page(id);
        if (page != nullptr && ::IsWindowVisible(page)) return id;
    }
    return 0;
}

void WizardRunner::Press(int id) const {
    HWND frame = Frame();
    if (frame != nullptr) ::SendMessageW(::GetDlgItem(frame, id), BM_CLICK, 0, 0);
}

HeldWorker::HeldWorker() {
    g_workerStarted = false;
    g_release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetWorkerThreadStarter(StartHeld);
}

HeldWorker::~HeldWorker() {
    Release();
    SetWorkerThreadStarter(nullptr);
}

bool HeldWorker::Started() const { return g_workerStarted; }

void HeldWorker::Release() { ::SetEvent(g_release); }
