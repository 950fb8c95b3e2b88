// What the main dialog's tests share: the dialog with its fallible parts and its state
// open to the test, the made-up PC, a scenario file for the Kovrel stand-in, and
// message boxes the test answers.
#pragma once

#include "app/TandrelDlg.h"
#include "base/Handle.h"
#include "base/Seam.h"
#include "core/settings/AppSettings.h"
#include "framework/MessageBoxApi.h"
#include "standins/madeuppc/MadeUpPc.h"
#include "tests/app/AppTestSupport.h"
#include "tests/framework/RecordingMessageBoxApi.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// The main dialog with its two fallible parts under the test's control and its
// state open to the test.
class TestableDlg : public CTandrelDlg {
public:
    bool toolbarFails = false;
    bool withWorker = false;
    // The worker's tick (ten a cycle): short, so a test waits milliseconds for a cycle.
    DWORD workerTickMs = 100;

    using CTandrelDlg::AdapterShown;
    using CTandrelDlg::DeviceList;
    using CTandrelDlg::ExitBegun;
    using CTandrelDlg::IssueCheck;
    using CTandrelDlg::ShowAllowed;
    using CTandrelDlg::SignalPicture;
    using CTandrelDlg::Timers;
    using CTandrelDlg::ToolBar;
    using CTandrelDlg::Worker;
    using CTandrelDlg::WlanPanelState;

    // The worker's thread, to be watched after the object is gone.
    base::UniqueHandle WorkerThreadCopy() const {
        HANDLE copy = nullptr;
        ::DuplicateHandle(::GetCurrentProcess(), Worker->Handle(), ::GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0);
        return base::UniqueHandle(copy);
    }

protected:
    bool CreateToolBar() override { return !toolbarFails && CTandrelDlg::CreateToolBar(); }
    std::unique_ptr<CCommandThread> CreateWorker() override {
        if (!withWorker) return nullptr;
        CCommandThread::Options options;
        options.tickMs = workerTickMs;
        auto worker = std::make_unique<CCommandThread>(options);
        if (!worker->CreateSuspended()) return nullptr;
        return worker;
    }
};

// The settings every main dialog test starts from, kept under HKEY_CURRENT_USER\`key`:
// resident and shown at start, nothing connected automatically, no easy connection in
// force and no device on the non-auto-connect list.
inline void UseTestSettings(const wchar_t* key) {
    AppSettings& settings = AppSettings::GetInstance();
    settings.SetProfile(RegistryProfile(HKEY_CURRENT_USER, key));
    settings.isResident = 1;
    settings.isMinimizeOnBoot = 0;
    settings.isAutoConnectSetting = 0;
    settings.easyConnectInForce = 0;
    settings.nonAutoConnectDeviceName.clear();
}

// A scenario for the Kovrel stand-in: two units reached over the made-up PC's Wi-Fi
// adapter, the first with two devices, the second with none.
class ScenarioFile {
public:
    ScenarioFile() {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        path_ = std::wstring(temp) + L"app_tests_scenario_" + std::to_wstring(::GetCurrentProcessId()) + L".ini";
        std::ofstream(std::filesystem::path(path_), std::ios::binary)
            << "[Unit1]\r\nMAC=02:00:5E:10:00:01\r\nIP=192.168.10.41\r\nModel=KVL-WU200\r\nHost=desk\r\n"
               "[Unit1.Interface1]\r\nKey=1-1:1.0\r\nProduct=USB Flash Memory\r\nSpeed=H1M0\r\nClass=0x08\r\n"
               "Id1=0x3A41\r\nId2=0x0125\r\n"
               "[Unit1.Interface2]\r\nKey=1-2:1.0\r\nProduct=Quillane KVL-RM220\r\nSpeed=H2M0\r\nClass=0x01\r\n"
               "Id1=0x3A45\r\nId2=0x0220\r\n"
               "[Unit2]\r\nMAC=02:00:5E:10:00:02\r\nIP=192.168.10.42\r\nModel=KVL-WU100\r\nHost=spare\r\n";
        ::SetEnvironmentVariableW(L"KOVREL_SCENARIO", path_.c_str());
    }
    ~ScenarioFile() {
        ::SetEnvironmentVariableW(L"KOVREL_SCENARIO", nullptr);
        ::DeleteFileW(path_.c_str());
    }

private:
    std::wstring path_;
};

