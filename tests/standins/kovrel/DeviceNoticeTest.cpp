// Windows' drive notice that the stand-in gives after a mass-storage interface is
// connected or disconnected: sent to this process's top-level windows from a thread
// of the library's own, after the scenario's delay, unless the scenario turns it off.
#include "base/Text.h"
#include "tests/standins/kovrel/LibraryCalls.h"
#include "tests/standins/kovrel/ScenarioFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <dbt.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

const DWORD kUnit = Ip(192, 168, 1, 50);

// A drive, a mouse, and a drive that cannot be connected.
std::string DriveAndMouse(const std::string& faults = "") {
    return "[Faults]\r\n" + faults +
           "[Unit1]\r\nMAC=02:00:5E:10:00:01\r\nIP=192.168.1.50\r\nHost=desk\r\n"
           "[Unit1.Interface1]\r\nKey=1-1:1.0\r\nProduct=Drive\r\nSpeed=H1M0\r\nClass=8\r\nId1=1\r\nId2=2\r\n"
           "[Unit1.Interface2]\r\nKey=1-2:1.0\r\nProduct=Mouse\r\nSpeed=L2M0\r\nClass=3\r\nId1=3\r\nId2=4\r\n"
           "[Unit1.Interface3]\r\nKey=1-3:1.0\r\nProduct=Stick\r\nSpeed=H3M0\r\nClass=8\r\nId1=5\r\nId2=6\r\n"
           "FailConnect=1\r\n";
}

struct Notice {
    WPARAM event;
    DWORD deviceType;
    DWORD unitMask;
};

// A hidden top-level window of the test's thread that records every WM_DEVICECHANGE.
// Sent messages from another thread reach it only while the thread handles messages.
class NoticeWindow {
public:
    NoticeWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Procedure;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KovrelNoticeTest";
        ::RegisterClassW(&wc);
        window_ = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    wc.hInstance, this);
    }
    ~NoticeWindow() { ::DestroyWindow(window_); }
    NoticeWindow(const NoticeWindow&) = delete;
    NoticeWindow& operator=(const NoticeWindow&) = delete;

    HWND handle() const { return window_; }
    const std::vector<Notice>& notices() const { return notices_; }

    // Handles messages until `count` notices have come, for at most `boundMs`.
    bool WaitFor(size_t count, DWORD boundMs = 10000) {
        const ULONGLONG end = ::GetTickCount64() + boundMs;
        for (;;) {
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
            if (notices_.size() >= count) return true;
            const ULONGLONG now = ::GetTickCount64();
            if (now >= end) return false;
            ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(end - now), QS_ALLINPUT,
                                          MWMO_INPUTAVAILABLE);
        }
    }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<NoticeWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_DEVICECHANGE && self) {
            Notice notice{wParam, 0, 0};
            if (const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam)) {
                notice.deviceType = header->dbch_devicetype;
                if (header->dbch_devicetype == DBT_DEVTYP_VOLUME) {
                    notice.unitMask = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lParam)->dbcv_unitmask;
                }
            }
            self->notices_.push_back(notice);
            return TRUE;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
    std::vector<Notice> notices_;
};

std::vector<WPARAM> Events(const std::vector<Notice>& notices) {
    std::vector<WPARAM> events;
    for (const Notice& n : notices) events.push_back(n.event);
    return events;
}

class DeviceNoticeTest : public ScenarioFixture {
protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        ASSERT_NE(window_.handle(), nullptr);
    }

    void Load(const std::string& scenario) {
        WriteScenario(scenario);
        unit_ = UnitRecord(kUnit);
        devices_ = Devices(kUnit);
        ASSERT_EQ(devices_.size(), 3u);
    }
    BOOL Connect(size_t i) { return Kovrel_ConnectDevice(kUnit, &unit_, &devices_[i], 0); }
    BOOL Disconnect(size_t i) { return Kovrel_DisconnectDevice(kUnit, &unit_, &devices_[i]); }

    NoticeWindow window_;
    ServerRecord unit_{};
    std::vector<UsbDeviceRecord> devices_;
};

constexpr size_t kDrive = 0, kMouse = 1, kBrokenDrive = 2;

// Only a drive that really arrives or goes is reported: not a mouse, not a drive that
// fails to connect, not one connected again or released when it was not held.
TEST_F(DeviceNoticeTest, ADriveThatComesOrGoesIsReportedOnce) {
    Load(DriveAndMouse());
    ASSERT_TRUE(Connect(kMouse));
    ASSERT_TRUE(Connect(kDrive));
    EXPECT_TRUE(window_.notices().empty()) << "sent while the call ran, from the caller's own thread";
    ASSERT_FALSE(Connect(kBrokenDrive));
    ASSERT_TRUE(Connect(kDrive));
    ASSERT_TRUE(window_.WaitFor(1));
    ASSERT_TRUE(Disconnect(kDrive));
    ASSERT_TRUE(Disconnect(kDrive));
    ASSERT_TRUE(Disconnect(kMouse));
    ASSERT_TRUE(window_.WaitFor(2));
    ASSERT_TRUE(Connect(kDrive));
    ASSERT_TRUE(window_.WaitFor(3));

    EXPECT_THAT(Events(window_.notices()),
                ElementsAre(DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE, DBT_DEVICEARRIVAL));
    for (const Notice& n : window_.notices()) {
        EXPECT_EQ(n.deviceType, static_cast<DWORD>(DBT_DEVTYP_VOLUME));
        EXPECT_NE(n.unitMask, 0u);
        EXPECT_EQ(n.unitMask & (n.unitMask - 1), 0u) << "one drive letter";
        EXPECT_EQ(n.unitMask & ::GetLogicalDrives(), 0u) << "a letter no volume of the PC uses";
    }
    ASSERT_TRUE(Disconnect(kDrive));
    ASSERT_TRUE(window_.WaitFor(4));
}

TEST_F(DeviceNoticeTest, ScenarioDelaysTheNoticeOrTurnsItOff) {
    constexpr DWORD kDelayMs = 400;
    Load(DriveAndMouse("DeviceNoticeDelayMs=400\r\n"));
    const ULONGLONG start = ::GetTickCount64();
    ASSERT_TRUE(Connect(kDrive));
    EXPECT_LT(::GetTickCount64() - start, kDelayMs) << "the call itself does not wait";
    ASSERT_TRUE(window_.WaitFor(1));
    EXPECT_GE(::GetTickCount64() - start, kDelayMs - 20);

    // Windows never reports the drive: a program waiting for it waits until cancelled.
    Load(DriveAndMouse("NoDeviceNotice=1\r\n"));
    ASSERT_TRUE(Disconnect(kDrive));
    ASSERT_TRUE(Connect(kDrive));
    Load(DriveAndMouse());
    ASSERT_TRUE(Disconnect(kDrive));
    ASSERT_TRUE(window_.WaitFor(2));
    EXPECT_THAT(Events(window_.notices()), ElementsAre(DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE));
}

// A program may unload the library while a notice is on its way: the notice's thread
// keeps the library loaded until it has sent the notice, and then lets it go. A copy of
// the library under another name is a module of its own, which FreeLibrary can unload.
TEST_F(DeviceNoticeTest, AnUnloadedLibraryStaysUntilItsNoticeIsSent) {
    Load(DriveAndMouse());
    wchar_t original[MAX_PATH];
    ASSERT_NE(::GetModuleFileNameW(::GetModuleHandleW(L"Kovrel.dll"), original, MAX_PATH), 0u);
    const std::wstring copyPath = folder_ + L"\\KovrelCopy.dll";
    ASSERT_TRUE(::CopyFileW(original, copyPath.c_str(), TRUE));
    HMODULE copy = ::LoadLibraryW(copyPath.c_str());
    ASSERT_NE(copy, nullptr);
    auto connect = reinterpret_cast<decltype(&Kovrel_ConnectDevice)>(
        reinterpret_cast<void*>(::GetProcAddress(copy, MAKEINTRESOURCEA(8))));
    ASSERT_NE(connect, nullptr);

    // The notice cannot be sent before this thread handles messages again.
    ASSERT_TRUE(connect(kUnit, &unit_, &devices_[kDrive], 0));
    ASSERT_TRUE(::FreeLibrary(copy));
    EXPECT_NE(::GetModuleHandleW(L"KovrelCopy.dll"), nullptr) << "unloaded under the notice's thread";
    ASSERT_TRUE(window_.WaitFor(1));
    EXPECT_THAT(Events(window_.notices()), ElementsAre(DBT_DEVICEARRIVAL));
    // The notice goes on to this thread's other top-level windows: keep answering.
    const ULONGLONG end = ::GetTickCount64() + 10000;
    while (::GetModuleHandleW(L"KovrelCopy.dll") && ::GetTickCount64() < end) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        ::MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    EXPECT_EQ(::GetModuleHandleW(L"KovrelCopy.dll"), nullptr) << "kept loaded after the notice";
}

// The real library imports no USER32, so it loads into any process; the notice takes
// USER32 from the process when it is there.
TEST(KovrelImports, OnlyKernelAndCRuntime) {
    auto* base = reinterpret_cast<const unsigned char*>(::GetModuleHandleW(L"Kovrel.dll"));
    ASSERT_NE(base, nullptr);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    ASSERT_NE(directory.VirtualAddress, 0u);
    std::set<std::string> names;
    for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         entry->Name != 0; ++entry) {
        std::string name(reinterpret_cast<const char*>(base + entry->Name));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.insert(name);
    }
    EXPECT_THAT(names, ElementsAre("kernel32.dll", "msvcrt.dll"));
}

}  // namespace
