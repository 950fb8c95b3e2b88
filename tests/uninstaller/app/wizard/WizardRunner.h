// The wizard run inside the test process as the program runs it, on a thread of its own
// that owns its windows, so the test can watch it and press its buttons from outside.
// The hand-over to the second stage is recorded instead of made, and message boxes are
// answered instead of shown.
#pragma once

#include "uninstaller/support/UninstallRecords.h"

#include <windows.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Every message box of the run: its text is kept and `answer` returns its button.
class WizardBoxes {
public:
    using Answer = std::function<int(HWND owner, const std::wstring& text)>;
    explicit WizardBoxes(Answer answer);
    ~WizardBoxes();
    WizardBoxes(const WizardBoxes&) = delete;
    WizardBoxes& operator=(const WizardBoxes&) = delete;
    std::vector<std::wstring> Texts() const;

private:
    mutable std::mutex lock_;
    std::vector<std::wstring> texts_;
    Answer answer_;
};

class WizardRunner {
public:
    explicit WizardRunner(UninstallState* state);
    ~WizardRunner();
    WizardRunner(const WizardRunner&) = delete;
    WizardRunner& operator=(const WizardRunner&) = delete;

    // True when the message loop has ended within the time.
    bool WaitForEnd(DWORD milliseconds = 60000);
    // The exit code the program would give (valid after the end).
    int ExitCode() const { return exitCode_; }
    // How often the second stage would have been started, and with which restart flag.
    int SecondStageStarts() const;
    int RebootFlagAtHandOver() const;

    HWND MainWindow() const;
    HWND Frame() const;
    // The visible page of the frame, told apart by a control only it has: the progress
    // bar (IDD_PROGRESS_PAGE), the restart choice (IDD_FINISH_RESTART_PAGE), else
    // IDD_FINISH_PAGE. 0 when none is visible.
    int VisiblePage() const;
    HWND Page(int dialogId) const;

    // Presses a button of the frame as the user would (nothing when it is disabled).
    void Press(int id) const;

private:
    static DWORD WINAPI Run(void* self);
    UninstallState* state_;
    HANDLE thread_ = nullptr;
    int exitCode_ = -1;
};

// The worker waits for Release before it runs its steps, so a test can act while the
// removal is under way.
class HeldWorker {
public:
    HeldWorker();
    ~HeldWorker();
    HeldWorker(const HeldWorker&) = delete;
    HeldWorker& operator=(const HeldWorker&) = delete;
    bool Started() const;
    void Release();
};
