// TandrelTest.exe (Tandrel on the default made-up PC: a Wi-Fi adapter connected to
// "home" that reaches every unit, and an Ethernet adapter) on a scenario of two units,
// with settings seeded so that its window shows at start and nothing connects by
// itself.
#pragma once

#include "base/Text.h"
#include "tests/e2e/support/ProgramSettings.h"
#include "tests/e2e/support/ProgramTest.h"
#include "tests/e2e/support/TandrelDriver.h"

#include <windows.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace e2e_app {

// The settings key follows the executable's base name.
inline constexpr wchar_t kProgram[] = L"TandrelTest.exe";
inline constexpr wchar_t kSettingsName[] = L"TandrelTest";
inline constexpr wchar_t kCaption[] = L"Tandrel  (Version1.0.8)";

// A drive and a two-interface DAC on one unit, and a unit without devices.
inline constexpr char kScenario[] =
    "[Unit1]\r\nMAC=02:00:5E:10:00:01\r\nIP=192.168.10.40\r\nModel=KVL-WU200\r\nHost=desk\r\n"
    "[Unit1.Interface1]\r\nKey=1-1:1.0\r\nProduct=USB Flash Memory\r\nSpeed=H1M0\r\nClass=8\r\n"
    "Id1=0x3A41\r\nId2=0x0125\r\n"
    "[Unit1.Interface2]\r\nKey=1-2:1.0\r\nProduct=Quillane KVL-RM220\r\nSpeed=H2M0\r\nClass=1\r\n"
    "Id1=0x3A45\r\nId2=0x0220\r\n"
    "[Unit1.Interface3]\r\nKey=1-2:1.1\r\nProduct=Quillane KVL-RM220\r\nSpeed=H2M1\r\nClass=1\r\n"
    "Id1=0x3A45\r\nId2=0x0220\r\n"
    "[Unit2]\r\nMAC=02:00:5E:10:00:02\r\nIP=192.168.10.41\r\nModel=KVL-WU100\r\nHost=spare\r\n";

// The rows' display names in the list's order.
inline const std::vector<std::wstring> kRows = {L"USB Flash Memory", L"Corvell Corporation Quillane USB DAC Amplifier",
                                                L"No USB device is connected"};

// "Now" as the program computes it: whole seconds since 1970, as a signed 32-bit value.
inline DWORD Now() { return static_cast<DWORD>(static_cast<int32_t>(std::time(nullptr))); }

class TandrelFixture : public e2e::ProgramTest {
protected:
    void SetUp() override {
        e2e::ProgramTest::SetUp();
        ASSERT_TRUE(settings_.Clear());
        Seed(L"isMinimizeOnBoot", 0);
        Seed(L"isResident", 1);
        Seed(L"isAutoConnectSetting", 0);
        scenario_ = WriteFile(L"scenario.ini", kScenario);
        callLog_ = folder() + L"\\calls.log";
    }
    void TearDown() override {
        e2e::ProgramTest::TearDown();
        settings_.Clear();
    }

    void Seed(const wchar_t* name, DWORD value) { ASSERT_TRUE(settings_.WriteDword(L"Config", name, value)); }

    // Starts the program on the scenario; `pc` names a made-up PC file (empty: the default PC).
    e2e::ChildProcess& StartTandrel(const std::wstring& pc = L"") {
        return Start(kProgram, {{L"KOVREL_SCENARIO", scenario_}, {L"KOVREL_CALL_LOG", callLog_}, {L"TANDREL_TEST_PC", pc}});
    }

    // Starts the program and waits for its main window with the scenario's rows.
    HWND StartAndWaitForRows(e2e::ChildProcess*& tandrel, const std::wstring& pc = L"") {
        tandrel = &StartTandrel(pc);
        return WaitForRows(*tandrel, kRows);
    }

    // The started program's main window once its list shows `expected`.
    HWND WaitForRows(const e2e::ChildProcess& tandrel, const std::vector<std::wstring>& expected) {
        HWND main = e2e::tandrel::WaitForMainWindow(tandrel.id());
        EXPECT_NE(main, nullptr) << "no window with the property \"Tandrel\"";
        if (!main) return nullptr;
        EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::tandrel::WaitForFilledList(main, 1000) == expected; }))
            << "the list did not show the scenario's rows";
        return main;
    }

    // Replaced in one move, so the library never reads half a file.
    void RewriteScenario(const std::string& text) {
        const std::wstring next = WriteFile(L"scenario.new", text);
        // The library may be reading the file this moment.
        ASSERT_TRUE(e2e::WaitUntil([&] { return ::MoveFileExW(next.c_str(), scenario_.c_str(), MOVEFILE_REPLACE_EXISTING); },
                                   5000, 10));
    }
    static std::vector<std::string> Lines(const std::wstring& path) {
        std::vector<std::string> lines;
        std::ifstream file(base::WideToUtf8(path), std::ios::binary);
        for (std::string line; std::getline(file, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    // How many calls the stand-in logged that hold `text`.
    size_t Calls(std::string_view text) const {
        const std::vector<std::string> lines = Lines(callLog_);
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                                 [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

    e2e::ProgramSettings settings_{kSettingsName};
    std::wstring scenario_, callLog_;
};

}  // namespace e2e_app
