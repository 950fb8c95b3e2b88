// What the worker tests share: a scenario file for the stand-in library that a test
// rewrites while the worker runs, the stand-in's call log, and a message-only window
// standing in for the main dialog that records what the worker tells it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace worker_test {

// One USB device interface of a simulated unit.
struct InterfaceSetup {
    std::string key;
    std::string product = "Test Device";
    std::string speed = "H480M";
    int interfaceClass = 3;
    int id1 = 0x1234;
    int id2 = 0x5678;
    int status = 1;
    bool failConnect = false;
    bool failDisconnect = false;
    bool loseConnection = false;
};

struct UnitSetup {
    std::string mac;   // "00:11:22:33:44:55"
    std::string ip;    // dotted
    std::string model = "KVL-U100";
    std::string host;
    std::string wlanText;  // verbatim Wi-Fi text with \n and \r escapes; empty: the stand-in's own
    std::string wlanMode = "AP";
    int mainChannel = 6;
    int subChannel = 2;
    int rssi = 70;
    bool failDeviceList = false;
    int reportedDeviceCount = -1;  // a count the library reports instead of the true one
    std::vector<InterfaceSetup> interfaces;
};

struct WorldSetup {
    std::vector<UnitSetup> units;
    bool failSearch = false;
    int reportedSearchCount = -1;
    int deviceListDelayMs = 0;
    int statusDelayMs = 0;
    int connectDelayMs = 0;
    int disconnectDelayMs = 0;
};

// A private folder with the scenario file and the call log; points the stand-in at
// them through KOVREL_SCENARIO and KOVREL_CALL_LOG while it lives.
class StandInWorld {
public:
    explicit StandInWorld(const std::wstring& name);
    ~StandInWorld();
    StandInWorld(const StandInWorld&) = delete;
    StandInWorld& operator=(const StandInWorld&) = delete;

    // Replaces the scenario file in one move, so the library never reads half a file.
    void Write(const WorldSetup& world);
    std::vector<std::string> CallLog() const;
    void ClearCallLog();

private:
    std::wstring folder_;
    std::wstring scenario_;
    std::wstring callLog_;
    int generation_ = 0;
};

// A unit on the test PC's Ethernet (192.168.10.0/24) with `devices` interfaces of
// distinct physical devices.
UnitSetup MakeUnit(int index, int devices);

struct Message {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool sent;  // arrived through SendMessage from another thread
};

// A message-only window on the creating thread that records WM_THREAD_UPDATE and
// WM_DEVICE_LOST and passes WM_DEVICECHANGE on. Messages reach it only while that thread pumps (PumpUntil).
class NotifyRecorder {
public:
    NotifyRecorder();
    ~NotifyRecorder();
    NotifyRecorder(const NotifyRecorder&) = delete;
    NotifyRecorder& operator=(const NotifyRecorder&) = delete;

    HWND Handle() const { return hwnd_; }
    const std::vector<Message>& Messages() const { return messages_; }
    void Clear() { messages_.clear(); }
    size_t Count(UINT msg) const;
    // Called inside the window procedure for each recorded message.
    std::function<void(const Message&)> onMessage;
    // Called on WM_DEVICECHANGE, as the main dialog hears of a device arrival.
    std::function<void()> onDeviceChange;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
    std::vector<Message> messages_;
};

// Dispatches this thread's messages (sent ones included) until `done` holds or
// `timeoutMs` passes; returns `done()`.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);
// Dispatches for a while without waiting for anything.
void PumpFor(DWORD ms);

}  // namespace worker_test
