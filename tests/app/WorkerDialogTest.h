// The fixture of the tests that run the main dialog with its worker on the Kovrel
// stand-in: the made-up PC, settings under the test's own key, recorded boxes, tray and
// debug lines.
#pragma once

#include "app/res/resource.h"
#include "base/DebugOut.h"
#include "core/kovrel/KovrelLibrary.h"
#include "core/settings/AppSettings.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/MainDialogFixture.h"
#include "tests/core/worker/WorkerTestSupport.h"
#include "tests/framework/RecordingMessageBoxApi.h"
#include "tests/framework/RecordingTrayApi.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Polls `done` without handling messages (the worker's posted replies wait in the
// queue); false after `ms`.
inline bool WaitWithoutMessages(const std::function<bool()>& done, DWORD ms = 20000) {
    const ULONGLONG end = ::GetTickCount64() + ms;
    while (!done()) {
        if (::GetTickCount64() >= end) return false;
        ::Sleep(5);
    }
    return true;
}

class WorkerDialogTest : public testing::Test {
protected:
    WorkerDialogTest(const wchar_t* worldName, const wchar_t* settingsKey)
        : world{worldName}, settingsKey_{settingsKey} {}

    // Fresh settings and model, `setup` as the stand-in's world with an empty call log,
    // and a dialog (not yet created) whose worker ticks every 5 ms.
    void SetUpWith(const worker_test::WorldSetup& setup) {
        UseMadeUpPc();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, settingsKey_);
        UseTestSettings(settingsKey_);
        ClearModel();
        // The stand-in keeps this process's connections across worlds while their devices
        // stay: an empty world, read once, drops those an earlier test left.
        KovrelLibrary().SetCookie();
        world.Write(setup);
        world.ClearCallLog();
        base::SetDebugSink([this](std::wstring_view line) {
            std::lock_guard guard(linesLock);
            debugLines.emplace_back(line);
        });
        dialog.withWorker = true;
        dialog.workerTickMs = 5;
    }
    void TearDown() override {
        if (dialog.Handle()) ::DestroyWindow(dialog.Handle());
        base::SetDebugSink(nullptr);
        ClearModel();
        AppSettings& settings = AppSettings::GetInstance();
        settings.nonAutoConnectDeviceName.clear();
        settings.isBroadcastEnable = 0;
        ::RegDeleteTreeW(HKEY_CURRENT_USER, settingsKey_);
    }

    // Opens `window` with a worker ticking every 5 ms and timer 1 stopped (the tests give
    // automatic connection its chances themselves), and waits until the list shows `rows`
    // rows with the worker idle: the first cycle may fill it before it runs the first
    // search handed over.
    static bool OpenWithWorker(TestableDlg& window, int rows) {
        window.withWorker = true;
        window.workerTickMs = 5;
        if (!window.Create(IDD_TANDREL_DIALOG, nullptr)) return false;
        ::KillTimer(window.Handle(), AutoConnectTimers::kStartTimer);
        return PumpUntil([&] {
            return window.DeviceList.IsEnabled() && window.DeviceList.ItemCount() == rows &&
                   window.Worker->PendingCommand.load() == 0;
        });
    }
    // How many of `lines` hold `text`.
    static size_t Count(const std::vector<std::string>& lines, std::string_view text) {
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                                 [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

    RecordingTrayApi tray;
    ScopedTrayApi trayGuard{tray};
    RecordingMessageBoxApi boxes;
    ScopedMessageBoxApi boxGuard{boxes};
    worker_test::StandInWorld world;
    TestableDlg dialog;
    std::mutex linesLock;
    std::vector<std::wstring> debugLines;

private:
    const wchar_t* settingsKey_;
};
