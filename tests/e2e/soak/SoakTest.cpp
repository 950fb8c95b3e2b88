// A randomized soak of Tandrel's everyday road: a thousand and more random user and
// world events against TandrelTest.exe on the Kovrel stand-in, with automatic
// connection on. Users double-click rows and answer the boxes either way, open and
// close the property window, search, cancel waits for Windows and quit (mostly to
// cancel); the world rewrites its units and devices (added, lost, failing, used by
// others, slow) and Windows reports drives.
//
// Every step is bounded. Throughout, the main window must answer a sent message (a
// hang fails at once), the process must stay alive unless it was asked to quit, its
// handle count must stay level, and no device may be connected while the exit's
// confirmation is open or after it was answered. The longest answer is reported, and
// apart the longest while the stand-in's calls were slowed.
//
// TANDREL_SOAK_SEED and TANDREL_SOAK_EVENTS replace the fixed seed and the number of
// events; a failure names the seed and the step.
#include "base/Format.h"
#include "base/Text.h"
#include "tests/e2e/app/TandrelFixture.h"
#include "tests/e2e/support/Dialogs.h"
#include "tests/e2e/support/RemoteListView.h"
#include "tests/e2e/support/WindowQueries.h"

#include <gtest/gtest.h>

#include <dbt.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace e2e_app {
namespace {

constexpr unsigned kDefaultSeed = 20240917;
constexpr unsigned kDefaultEvents = 1000;
// A sent message not answered within this is a hang.
constexpr DWORD kHangMs = 10000;
// Handles a running program may gain over the soak without leaking.
constexpr DWORD kHandleSlack = 64;
constexpr wchar_t kTitle[] = L"TandrelTest";
constexpr wchar_t kExitQuestion[] = L"There is a USB device connected.";

unsigned EnvironmentNumber(const wchar_t* name, unsigned fallback) {
    wchar_t value[32] = {};
    const DWORD n = ::GetEnvironmentVariableW(name, value, 32);
    if (n == 0 || n >= 32) return fallback;
    return static_cast<unsigned>(std::wcstoul(value, nullptr, 10));
}

// The handles a process holds, counted in the system's handle table (Wine leaves
// GetProcessHandleCount at 0); 0 when the table cannot be read.
DWORD OpenHandles(DWORD process) {
    struct Entry {
        void* object;
        ULONG_PTR processId;
        ULONG_PTR handle;
        ULONG access;
        USHORT creatorBackTrace;
        USHORT objectType;
        ULONG attributes;
        ULONG reserved;
    };
    struct Table {
        ULONG_PTR count;
        ULONG_PTR reserved;
        Entry entries[1];
    };
    using Query = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
    constexpr ULONG kExtendedHandleInformation = 64;
    constexpr LONG kLengthMismatch = static_cast<LONG>(0xC0000004);
    static const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return 0;
    std::vector<uint8_t> buffer(1 << 20);
    for (int attempt = 0; attempt < 8; ++attempt) {
        ULONG needed = 0;
        const LONG status = query(kExtendedHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == kLengthMismatch) {
            buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
            continue;
        }
        if (status < 0) return 0;
        const auto* table = reinterpret_cast<const Table*>(buffer.data());
        DWORD count = 0;
        for (ULONG_PTR i = 0; i < table->count; ++i) {
            if (table->entries[i].processId == process) ++count;
        }
        return count;
    }
    return 0;
}

// One kind of USB device a unit may carry.
struct DeviceKind {
    const char* product;
    // Interfaces, each of its class; the physical device's speed prefix names them as one.
    std::vector<int> classes;
    const char* speed;
    int id1;
    int id2;
};

const DeviceKind kKinds[] = {
    {"USB Flash Memory", {8}, "H1", 0x3A41, 0x0125},
    {"USB Headset HS-30", {1, 1, 3}, "F2", 0x0D8C, 0x0014},
    {"Laser Printer LP-2200", {7}, "H3", 0x04B8, 0x0005},
    {"USB Keyboard KB-104", {3}, "L4", 0x046D, 0xC31C},
    {"HD Web Camera WC-720", {0x0E}, "H5", 0x0C45, 0x6340},
};

// Random worlds of up to three units, the same three identities, so that a rewrite
// keeps what stays where it was.
class SoakWorld {
public:
    explicit SoakWorld(std::mt19937& random) : random_(random) {}

    // The next world as a scenario file; `slowed` tells whether its calls sleep.
    std::string Next(bool& slowed) {
        std::string ini = "[Faults]\r\n";
        slowed = Chance(30);
        if (slowed) {
            ini += base::Format(std::string_view("GetDeviceStatusDelayMs=%d\r\nConnectDeviceDelayMs=%d\r\n"
                                                 "DisconnectDeviceDelayMs=%d\r\nGetDeviceListDelayMs=%d\r\n"),
                                Between(50, 400), Between(50, 400), Between(50, 400), Between(0, 300));
        }
        ini += base::Format(std::string_view("DeviceNoticeDelayMs=%d\r\n"), Between(0, 800));
        if (Chance(5)) ini += "NoDeviceNotice=1\r\n";
        // A comment of its own, so every rewrite has a new stamp.
        ini += base::Format(std::string_view("; world %d\r\n"), ++generation_);
        const int units = Between(1, 3);
        for (int u = 1; u <= units; ++u) {
            ini += base::Format(std::string_view("[Unit%d]\r\nMAC=02:00:5E:10:00:%02X\r\nIP=192.168.10.%d\r\n"
                                                 "Model=KVL-WU%d00\r\nHost=unit%d\r\nRSSI=%d\r\n"),
                                u, u, 40 + u, u, u, Between(0, 100));
            int interfaceNumber = 0;
            for (size_t k = 0; k < std::size(kKinds); ++k) {
                if (!Chance(35)) continue;
                const DeviceKind& kind = kKinds[k];
                const int status = Chance(80) ? 1 : (Chance(50) ? 3 : 4);
                for (size_t i = 0; i < kind.classes.size(); ++i) {
                    ini += base::Format(std::string_view("[Unit%d.Interface%d]\r\nKey=%d-%d:1.%d\r\nProduct=%s\r\n"
                                                         "Speed=%sM%d\r\nClass=%d\r\nId1=%d\r\nId2=%d\r\nStatus=%d\r\n"),
                                        u, ++interfaceNumber, u, static_cast<int>(k), static_cast<int>(i), kind.product,
                                        kind.speed, static_cast<int>(i), kind.classes[i], kind.id1, kind.id2, status);
                    if (Chance(5)) ini += "LoseConnection=1\r\n";
                    if (Chance(5)) ini += "FailConnect=1\r\n";
                }
            }
        }
        return ini;
    }

    bool Chance(int percent) { return Between(1, 100) <= percent; }
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

private:
    std::mt19937& random_;
    int generation_ = 0;
};

enum class Event {
    DoubleClick,
    RewriteWorld,
    DeviceNotice,
    PressCancelWait,
    QuitAndCancel,
    QuitForGood,
    Property,
    CloseWindows,
    SearchAgain,
    AutoConnectMessage,
    Pause,
};

struct Weighted {
    Event event;
    int weight;
    const char* name;
};

const Weighted kEvents[] = {
    {Event::DoubleClick, 40, "double-click"},       {Event::RewriteWorld, 12, "rewrite the world"},
    {Event::DeviceNotice, 8, "drive notice"},       {Event::PressCancelWait, 6, "Cancel a wait"},
    {Event::QuitAndCancel, 2, "quit, cancelled"},   {Event::QuitForGood, 1, "quit"},
    {Event::Property, 5, "property window"},        {Event::CloseWindows, 6, "close windows"},
    {Event::SearchAgain, 5, "search again"},        {Event::AutoConnectMessage, 4, "WM_AUTO_CONNECT"},
    {Event::Pause, 10, "pause"},
};

class SoakTest : public TandrelFixture {
protected:
    void SetUp() override {
        TandrelFixture::SetUp();
        Seed(L"isAutoConnectSetting", 1);
    }

    void StartProgram() {
        tandrel_ = &Start(kProgram, {{L"KOVREL_SCENARIO", scenario_},
                                     {L"KOVREL_CALL_LOG", callLog_},
                                     {L"TANDREL_TEST_PC", L""}});
        main_ = e2e::tandrel::WaitForMainWindow(tandrel_->id());
        DWORD code = STILL_ACTIVE;
        ::GetExitCodeProcess(tandrel_->handle(), &code);
        // A program that ends at once found another instance running.
        ASSERT_NE(main_, nullptr) << "no main window; the program " << (code == STILL_ACTIVE ? "runs" : "ended with ")
                                  << (code == STILL_ACTIVE ? "" : std::to_string(code));
        list_ = ::GetDlgItem(main_, IDC_MAIN_DEVICE_LIST);
        quitAsked_ = false;
        handlesAtStart_ = 0;
        eventsThisRun_ = 0;
    }
    void RewriteScenario(const std::string& text) {
        const std::wstring next = WriteFile(L"scenario.new", text);
        // The library may be reading the file this moment.
        EXPECT_TRUE(e2e::WaitUntil([&] { return ::MoveFileExW(next.c_str(), scenario_.c_str(), MOVEFILE_REPLACE_EXISTING); },
                                   5000, 10))
            << "the scenario could not be replaced";
    }
    std::vector<std::string> CallLog() const {
        std::vector<std::string> lines;
        std::ifstream file(base::WideToUtf8(callLog_), std::ios::binary);
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        return lines;
    }
    size_t ConnectsSince(size_t mark) const {
        const std::vector<std::string> log = CallLog();
        return static_cast<size_t>(std::count_if(log.begin() + static_cast<std::ptrdiff_t>(std::min(mark, log.size())),
                                                 log.end(),
                                                 [](const std::string& l) { return l.rfind("ConnectDevice", 0) == 0; }));
    }
    DWORD HandleCount() const { return OpenHandles(tandrel_->id()); }
    // Times the main window's answer to a sent message; false for a hang. A window
    // that is gone answers nothing: the program is ending.
    bool Probe() {
        const ULONGLONG start = ::GetTickCount64();
        DWORD_PTR answer = 0;
        const bool answered = ::SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_NORMAL, kHangMs, &answer) != 0;
        if (!answered) return !::IsWindow(main_);
        const ULONGLONG took = ::GetTickCount64() - start;
        longest_ = std::max(longest_, took);
        if (slowed_) longestSlowed_ = std::max(longestSlowed_, took);
        return true;
    }
    std::vector<e2e::DialogSeen> Boxes() const {
        std::vector<e2e::DialogSeen> boxes;
        for (HWND w : e2e::TopLevelWindows(tandrel_->id(), true)) {
            if (e2e::WindowText(w) != kTitle) continue;
            if (const auto box = e2e::tandrel::FindMessageBox(tandrel_->id(), kTitle); box && box->window == w) {
                boxes.push_back(*box);
            }
        }
        return boxes;
    }
    // Answers the boxes that are open: the exit's as the event decided, the others by chance.
    void AnswerBoxes(bool exitForGood) {
        for (const e2e::DialogSeen& box : Boxes()) {
            if (box.text.rfind(kExitQuestion, 0) == 0) {
                if (exitMark_ == kNoMark) exitMark_ = CallLog().size();
                // Every chance of automatic connection while the question is open.
                ::PostMessageW(main_, WM_USER + 9, 0, 0);
                ::PostMessageW(main_, WM_COMMAND, ID_SEARCH_AGAIN, 0);
                Pause(200);
                EXPECT_EQ(ConnectsSince(exitMark_), 0u) << "a device was connected while the exit asked";
                if (exitForGood) {
                    e2e::PressButton(box.window, IDOK);
                } else {
                    e2e::PressButton(box.window, IDCANCEL);
                    quitAsked_ = false;
                    exitMark_ = kNoMark;
                }
            } else {
                // A refusal has OK alone; pressing a Cancel it lacks would leave it open.
                const bool yes = world_.Chance(70) || !::GetDlgItem(box.window, IDCANCEL);
                ++(yes ? answeredYes_ : answeredNo_);
                e2e::PressButton(box.window, yes ? IDOK : IDCANCEL);
            }
            e2e::WaitUntil([&] { return !::IsWindow(box.window); }, 5000);
        }
    }
    static void Pause(DWORD ms) { e2e::WaitUntil([] { return false; }, ms); }

    void Run(Event event) {
        switch (event) {
        case Event::DoubleClick: {
            const int rows = e2e::ListItemCount(list_);
            // A user cannot click a window that a modal window has disabled, nor the
            // list while a search has disabled it.
            if (rows > 0 && ::IsWindowEnabled(main_) && ::IsWindowEnabled(list_)) {
                ++clicks_;
                e2e::tandrel::DoubleClickRow(main_, world_.Between(0, rows - 1));
                e2e::WaitUntil([&] { return !Boxes().empty() || e2e::tandrel::FindProgress(tandrel_->id()); }, 1000);
            }
            return;
        }
        case Event::RewriteWorld:
            RewriteScenario(world_.Next(slowed_));
            return;
        case Event::DeviceNotice: {
            DEV_BROADCAST_VOLUME volume{};
            volume.dbcv_size = sizeof(volume);
            volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
            volume.dbcv_unitmask = 1u << 25;
            DWORD_PTR answer = 0;
            ::SendMessageTimeoutW(main_, WM_DEVICECHANGE, world_.Chance(50) ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE,
                                  reinterpret_cast<LPARAM>(&volume), SMTO_NORMAL, kHangMs, &answer);
            return;
        }
        case Event::PressCancelWait:
            if (HWND progress = e2e::tandrel::FindProgress(tandrel_->id())) {
                HWND cancel = ::GetDlgItem(progress, IDC_CONNECT_CANCEL_WAIT);
                if (::IsWindowVisible(cancel)) e2e::PressButton(progress, IDC_CONNECT_CANCEL_WAIT);
            }
            return;
        case Event::QuitAndCancel:
        case Event::QuitForGood:
            quitAsked_ = true;
            ::PostMessageW(main_, WM_COMMAND, ID_TRAY_QUIT, 0);
            // The question comes once the windows before it are gone; without a device
            // connected there is none and the program ends.
            e2e::WaitUntil([&] { return !Boxes().empty() || !tandrel_->running(); }, 2000);
            AnswerBoxes(event == Event::QuitForGood);
            return;
        case Event::Property: {
            const int rows = e2e::ListItemCount(list_);
            if (rows <= 0) return;
            ::PostMessageW(main_, WM_USER + 7, static_cast<WPARAM>(world_.Between(0, rows - 1)), 0);
            const auto property = e2e::WaitForDialog(tandrel_->id(), IDC_PROP_MODEL, {main_}, 1000);
            // Mostly a look and closed again; sometimes left open for what comes next.
            if (property && world_.Chance(80)) {
                Pause(static_cast<DWORD>(world_.Between(100, 600)));
                ::PostMessageW(property->window, WM_COMMAND, IDCANCEL, 0);
            }
            return;
        }
        case Event::CloseWindows:
            for (HWND w : e2e::TopLevelWindows(tandrel_->id(), true)) {
                if (w != main_ && ::GetWindow(w, GW_OWNER) == main_ && !::GetDlgItem(w, IDC_CONNECT_ANIMATION)) {
                    ::PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
                }
            }
            return;
        case Event::SearchAgain:
            ::PostMessageW(main_, WM_COMMAND, ID_SEARCH_AGAIN, 0);
            return;
        case Event::AutoConnectMessage:
            ::PostMessageW(main_, WM_USER + 9, 0, 0);
            return;
        case Event::Pause:
            Pause(static_cast<DWORD>(world_.Between(50, 400)));
            return;
        }
    }

    // The handle count, once the program has settled (50 events after its start), must
    // stay level. A program that was ending at the step's last look, a Quit answered a
    // moment before, may be gone by the count: it holds no handles then, which is no
    // fault, and the next step sees its end.
    void SampleHandles() {
        const DWORD now = HandleCount();
        if (!tandrel_->running()) return;
        if (handlesAtStart_ == 0) {
            ASSERT_NE(now, 0u) << "the handle count cannot be read";
            handlesAtStart_ = now;
            if (handlesAtFirstSample_ == 0) handlesAtFirstSample_ = now;
        }
        if (now > handlesAtStart_) mostHandlesGained_ = std::max(mostHandlesGained_, now - handlesAtStart_);
        EXPECT_LE(now, handlesAtStart_ + kHandleSlack) << "handles grow: " << handlesAtStart_ << " -> " << now;
    }

    const Weighted& Pick() {
        int total = 0;
        for (const Weighted& w : kEvents) total += w.weight;
        int pick = world_.Between(1, total);
        for (const Weighted& w : kEvents) {
            if ((pick -= w.weight) <= 0) return w;
        }
        return kEvents[std::size(kEvents) - 1];
    }

    // The program has ended: it must have been asked to, end cleanly and, when it asked,
    // connect nothing after the answer.
    void Ended() {
        EXPECT_TRUE(quitAsked_) << "the program ended by itself";
        EXPECT_EQ(tandrel_->WaitForExit(e2e::kDefaultWaitMs), std::optional<DWORD>(0));
        if (exitMark_ != kNoMark) {
            EXPECT_EQ(ConnectsSince(exitMark_), 0u) << "a device was connected during the exit";
        }
        exitMark_ = kNoMark;
        ++exits_;
    }

    static constexpr size_t kNoMark = static_cast<size_t>(-1);
    std::mt19937 random_;
    SoakWorld world_{random_};
    e2e::ChildProcess* tandrel_ = nullptr;
    HWND main_ = nullptr;
    HWND list_ = nullptr;
    bool slowed_ = false;
    bool quitAsked_ = false;
    size_t exitMark_ = kNoMark;
    DWORD handlesAtStart_ = 0;
    int eventsThisRun_ = 0;
    int exits_ = 0;
    DWORD mostHandlesGained_ = 0;
    DWORD handlesAtFirstSample_ = 0;
    int clicks_ = 0;
    int answeredYes_ = 0;
    int answeredNo_ = 0;
    ULONGLONG longest_ = 0;
    ULONGLONG longestSlowed_ = 0;
};

TEST_F(SoakTest, RandomUserAndWorldEvents) {
    const unsigned seed = EnvironmentNumber(L"TANDREL_SOAK_SEED", kDefaultSeed);
    const unsigned events = EnvironmentNumber(L"TANDREL_SOAK_EVENTS", kDefaultEvents);
    random_.seed(seed);
    std::cout << "soak: seed " << seed << ", " << events << " events" << std::endl;
    RewriteScenario(world_.Next(slowed_));
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const ULONGLONG began = ::GetTickCount64();

    for (unsigned step = 0; step < events; ++step) {
        const Weighted& event = Pick();
        SCOPED_TRACE(base::Format(std::string_view("seed %u, step %u (%s)"), seed, step, event.name));
        Run(event.event);
        AnswerBoxes(false);
        if (!tandrel_->running() || !::IsWindow(main_)) {
            Ended();
            ASSERT_FALSE(HasFailure());
            ASSERT_NO_FATAL_FAILURE(StartProgram());
            continue;
        }
        ASSERT_TRUE(Probe()) << "the main window did not answer within " << kHangMs << " ms";
        if (++eventsThisRun_ % 50 == 0) {
            ASSERT_NO_FATAL_FAILURE(SampleHandles());
        }
        if (HasFailure()) break;
    }

    // The last exit, for good, whatever is open.
    if (tandrel_->running() && !HasFailure()) {
        SCOPED_TRACE(base::Format(std::string_view("seed %u, the last exit"), seed));
        quitAsked_ = true;
        ASSERT_TRUE(e2e::WaitUntil(
            [&] {
                ::PostMessageW(main_, WM_COMMAND, ID_TRAY_QUIT, 0);
                e2e::WaitUntil([&] { return !Boxes().empty() || !tandrel_->running(); }, 1000);
                // A wait for a drive that Windows never reports ends only with Cancel.
                HWND progress = e2e::tandrel::FindProgress(tandrel_->id());
                if (progress && ::IsWindowVisible(::GetDlgItem(progress, IDC_CONNECT_CANCEL_WAIT))) {
                    e2e::PressButton(progress, IDC_CONNECT_CANCEL_WAIT);
                }
                AnswerBoxes(true);
                return !tandrel_->running();
            },
            60000))
            << "the program did not end";
        Ended();
    }
    const ULONGLONG seconds = (::GetTickCount64() - began) / 1000;
    const std::vector<std::string> log = CallLog();
    const auto count = [&](const char* call) {
        return std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(call, 0) == 0; });
    };
    std::cout << "soak: " << clicks_ << " double-clicks, " << answeredYes_ << " boxes answered yes, " << answeredNo_
              << " no; " << count("ConnectDevice")
              << " connects, " << count("DisconnectDevice") << " disconnects, " << count("SearchServers")
              << " searches in the call log; " << handlesAtFirstSample_ << " handles after 50 events, at most "
              << mostHandlesGained_ << " gained later in a run" << std::endl;
    std::cout << "soak: " << events << " events in " << seconds << " s, " << exits_ << " exits; the main window "
              << "answered within " << longest_ << " ms at the longest, " << longestSlowed_
              << " ms while the library's calls were slowed" << std::endl;
}

}  // namespace
}  // namespace e2e_app
