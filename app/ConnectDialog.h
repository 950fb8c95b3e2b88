// The small window shown while the worker runs a user's command (connect, disconnect,
// the easy-connection switches) or the exit's disconnect-all: a text for the worker's
// progress phase over a looping animation. It follows ThreadPhase every 100 ms and
// closes itself once the worker sets it to 0; after 2 s of waiting for Windows to report
// a drive it offers a Cancel button that ends that wait (OsDetectEvent). It talks to
// the worker through those two members only.
//
// Runs on the user-interface thread; ThreadPhase is an atomic the worker writes.
#pragma once

#include "core/worker/CommandThread.h"
#include "framework/Dialog.h"

#include <optional>
#include <string>
#include <string_view>

class CConnectDialog : public framework::Dialog {
public:
    static constexpr UINT_PTR kPhaseTimer = 1;
    static constexpr UINT kPhaseTimerMs = 100;
    // Ticks in a waiting phase before the Cancel button shows: 2 s.
    static constexpr int kTicksBeforeCancel = 20;

    // The string id of a phase's text, and whether it names the device.
    struct PhaseText {
        UINT id;
        bool withName;
    };
    // The text shown at opening: every phase has one.
    static PhaseText TextAtOpen(int phase);
    // The text a tick shows when the phase has changed to `phase`; none leaves the text
    // as it is (and phase 0 closes the window instead).
    static std::optional<PhaseText> TextOnChange(int phase);

    // `deviceName`: the device's display name as 8-bit text in the ANSI code page,
    // empty for the commands that name no device. `forExit`: the exit's disconnect-all,
    // which Enter and Esc must not leave before it ends.
    CConnectDialog(CCommandThread* worker, std::string_view deviceName, bool forExit = false);

    // Runs modally, `owner` disabled meanwhile. IDOK when the worker ended the command
    // (or the user left early with Enter), IDCANCEL for Esc.
    INT_PTR Run(HWND owner);

protected:
    bool OnInit() override;
    bool OnTimer(UINT_PTR id) override;
    bool OnCommand(UINT id, UINT code, HWND control) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type) override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;

    void OnCancelWait();
    void ShowPhaseText(const PhaseText& text);
    void Finish(INT_PTR result);

    CCommandThread* WorkerThread;
    int LastPhase = 0;
    std::wstring DeviceName;
    int WaitTicks = 0;
    bool ForExit;
};
