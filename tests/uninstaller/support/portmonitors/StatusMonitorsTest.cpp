#include "uninstaller/support/portmonitors/StatusMonitors.h"

#include "TempIniFile.h"
#include "base/DebugOut.h"
#include "base/Format.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/support/log/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

enum class Behaviour {
    Closes,       // ends when asked
    StaysOpen,    // takes the message and keeps its window
    NotPumping,   // its thread never looks at its messages
};

// A status-monitor program as the product installs it, on a thread of its own: its mutex
// (with the global prefix) and a top-level window of its class.
class StatusMonitor {
public:
    StatusMonitor(std::wstring windowClass, Behaviour behaviour)
        : class_(std::move(windowClass)), behaviour_(behaviour), ready_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          release_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        thread_ = std::thread([this] { Run(); });
        EXPECT_EQ(::WaitForSingleObject(ready_.Get(), 10000), WAIT_OBJECT_0);
        EXPECT_NE(window_, nullptr) << "a top-level window needs a display";
    }
    ~StatusMonitor() {
        ::SetEvent(release_.Get());
        if (window_ && ::IsWindow(window_)) ::PostMessageW(window_, WM_CLOSE, 0, 0);
        thread_.join();
        ::UnregisterClassW(class_.c_str(), ::GetModuleHandleW(nullptr));
    }
    StatusMonitor(const StatusMonitor&) = delete;
    StatusMonitor& operator=(const StatusMonitor&) = delete;

    const std::wstring& windowClass() const { return class_; }
    bool WindowOpen() const { return ::IsWindow(window_) != FALSE; }
    // Every message from WM_USER on that reached the window, with its parameters.
    std::vector<std::wstring> Received() const {
        std::vector<std::wstring> copy;
        for (int i = 0; i < count_; ++i) copy.push_back(received_[i]);
        return copy;
    }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<StatusMonitor*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_NCCREATE) {
            self = static_cast<StatusMonitor*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        if (self && message >= WM_USER && self->count_ < 8) {
            self->received_[self->count_] = base::Format(L"WM_USER+%u(%u,%d)", message - WM_USER,
                                                         static_cast<unsigned>(wParam), static_cast<int>(lParam));
            ++self->count_;
            if (self->behaviour_ == Behaviour::Closes) ::DestroyWindow(window);
            return 0;
        }
        if (message == WM_DESTROY) ::PostQuitMessage(0);
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    void Run() {
        const base::UniqueHandle mutex(::CreateMutexW(nullptr, FALSE, (L"Global\\" + class_).c_str()));
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = class_.c_str();
        ::RegisterClassW(&windowClass);
        window_ = ::CreateWindowExW(0, class_.c_str(), L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    windowClass.hInstance, this);
        ::SetEvent(ready_.Get());
        if (window_ == nullptr) return;
        if (behaviour_ == Behaviour::NotPumping) ::WaitForSingleObject(release_.Get(), 60000);
        MSG message;
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
        if (::IsWindow(window_)) ::DestroyWindow(window_);
    }

    std::wstring class_;
    Behaviour behaviour_;
    base::UniqueHandle ready_;
    base::UniqueHandle release_;
    std::thread thread_;
    HWND window_ = nullptr;
    std::wstring received_[8];
    std::atomic<int> count_{0};
};

std::wstring ClassName(const wchar_t* tag) { return base::Format(L"ZvStatusMon%s_%u", tag, ::GetCurrentProcessId()); }
std::wstring RunName(const wchar_t* tag) { return base::Format(L"ZvTestRun%s_%u", tag, ::GetCurrentProcessId()); }

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

bool RunValueExists(const std::wstring& name) {
    return ::RegGetValueW(HKEY_LOCAL_MACHINE, kRunKey, name.c_str(), RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

void SetRunValue(const std::wstring& name) {
    const wchar_t data[] = L"C:\\Product\\monitor.exe";
    ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kRunKey, name.c_str(), REG_SZ, data, sizeof(data)), ERROR_SUCCESS);
}

// A MONITOR_%02d list with values of two, three and four fields, bad offsets, a program
// that is not running, and a gap after which nothing is read.
class StatusMonitors : public ::testing::Test {
protected:
    void SetUp() override {
        LogFlags = LOGFLAG_DEBUGGER;
        base::SetDebugSink([this](std::wstring_view line) { lines_.emplace_back(line); });
        SetStatusMonitorWaits(StatusMonitorWaits{300, 10, 3, 30});
    }
    void TearDown() override {
        SetStatusMonitorWaits(DefaultStatusMonitorWaits());
        base::SetDebugSink(nullptr);
        ResetLog();
        for (const wchar_t* tag : {L"A", L"D", L"E", L"F", L"Decoy", L"After"})
            ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kRunKey, RunName(tag).c_str());
    }
    TempIniFile Ini() const {
        std::wstring body = L"[MONITOR]\r\n";
        const std::wstring values[] = {
            L"x;" + ClassName(L"A") + L";5;" + RunName(L"A"),         // closes when asked
            L"x;;" + ClassName(L"B") + L";;7",                        // three fields, empty ones skipped
            L"x;" + ClassName(L"C"),                                  // two fields
            L"x;" + ClassName(L"D") + L";-3;" + RunName(L"D"),        // negative offset
            L"x;" + ClassName(L"E") + L";48128;" + RunName(L"E"),     // past the last private message
            L"x;" + ClassName(L"F") + L";5;" + RunName(L"F"),         // not running
            L"x;" + ClassName(L"H") + L";6",                          // hung
        };
        for (int i = 0; i < 7; ++i) body += base::Format(L"MONITOR_%02d=%s\r\n", i, values[i]);
        body += L"MONITOR_08=x;" + ClassName(L"After") + L";5;" + RunName(L"After") + L"\r\n";
        return TempIniFile::Utf16(body);
    }

    std::vector<std::wstring> lines_;
};

TEST_F(StatusMonitors, RunningProgramsAreAskedToCloseAndWaitedForWithinBounds) {
    StatusMonitor closes(ClassName(L"A"), Behaviour::Closes);
    StatusMonitor staysOpen(ClassName(L"B"), Behaviour::StaysOpen);
    StatusMonitor twoFields(ClassName(L"C"), Behaviour::Closes);
    StatusMonitor negative(ClassName(L"D"), Behaviour::Closes);
    StatusMonitor tooHigh(ClassName(L"E"), Behaviour::Closes);
    StatusMonitor hung(ClassName(L"H"), Behaviour::NotPumping);
    StatusMonitor afterGap(ClassName(L"After"), Behaviour::Closes);
    const TempIniFile ini = Ini();

    CloseStatusMonitors(nullptr, L"MONITOR", ini.path());

    EXPECT_EQ(closes.Received(), std::vector<std::wstring>{L"WM_USER+5(0,0)"});
    EXPECT_FALSE(closes.WindowOpen());
    EXPECT_EQ(staysOpen.Received(), std::vector<std::wstring>{L"WM_USER+7(0,0)"});
    EXPECT_TRUE(staysOpen.WindowOpen());
    for (const StatusMonitor* untouched : {&twoFields, &negative, &tooHigh, &afterGap}) {
        EXPECT_TRUE(untouched->Received().empty()) << base::WideToUtf8(untouched->windowClass());
        EXPECT_TRUE(untouched->WindowOpen());
    }
    EXPECT_EQ(lines_, (std::vector<std::wstring>{
                          L"  Status Monitor : " + ClassName(L"A") + L", 5",
                          L"  --> SendMessage(OK)",
                          L"  Status Monitor : " + ClassName(L"B") + L", 7",
                          L"  --> SendMessage(OK)",
                          L"  Status Monitor : " + ClassName(L"D") + L", -3",
                          L"    ---> Invalid Message Offset",
                          L"  Status Monitor : " + ClassName(L"E") + L", 48128",
                          L"    ---> Invalid Message Offset",
                          L"  Status Monitor : " + ClassName(L"F") + L", 5",
                          L"  Status Monitor : " + ClassName(L"H") + L", 6",
                          L"  --> SendMessage(NG)",
                      }));
}

TEST_F(StatusMonitors, OffsetsUpToTheLastPrivateMessageAreSent) {
    StatusMonitor highest(ClassName(L"A"), Behaviour::Closes);
    const TempIniFile ini = TempIniFile::Utf16(L"[APPLICATION]\r\nMONITOR_00=x;" + ClassName(L"A") + L";48127\r\n");
    CloseStatusMonitors(nullptr, L"APPLICATION", ini.path());
    EXPECT_EQ(highest.Received(), std::vector<std::wstring>{L"WM_USER+48127(0,0)"});
}

TEST_F(StatusMonitors, RunValuesOfFourFieldValuesGo) {
    for (const wchar_t* tag : {L"A", L"D", L"E", L"Decoy", L"After"}) SetRunValue(RunName(tag));
    const TempIniFile ini = Ini();
    UninstallState state = {};
    SectionNames entry = {};

    RemoveStatusMonitorRunValues(nullptr, nullptr, &entry, L"MONITOR", ini.path());
    RemoveStatusMonitorRunValues(nullptr, &state, nullptr, L"MONITOR", ini.path());
    EXPECT_TRUE(lines_.empty());
    EXPECT_TRUE(RunValueExists(RunName(L"A")));

    RemoveStatusMonitorRunValues(nullptr, &state, &entry, L"MONITOR", ini.path());
    // The offset does not matter here; a value that was not there is named all the same.
    for (const wchar_t* tag : {L"A", L"D", L"E", L"F"}) EXPECT_FALSE(RunValueExists(RunName(tag)));
    EXPECT_TRUE(RunValueExists(RunName(L"Decoy")));
    EXPECT_TRUE(RunValueExists(RunName(L"After")));
    EXPECT_EQ(lines_, (std::vector<std::wstring>{
                          L"  Status Monitor(Run) : " + RunName(L"A"),
                          L"  Status Monitor(Run) : " + RunName(L"D"),
                          L"  Status Monitor(Run) : " + RunName(L"E"),
                          L"  Status Monitor(Run) : " + RunName(L"F"),
                      }));
}

}  // namespace
