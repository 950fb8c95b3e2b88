#include "tests/core/worker/WorkerTestSupport.h"

#include "base/Format.h"
#include "base/Text.h"
#include "core/worker/CommandCodes.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace worker_test {

namespace {

std::wstring TempFolder(const std::wstring& name) {
    wchar_t temp[MAX_PATH];
    DWORD n = ::GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp, n) + base::Format(std::wstring_view(L"worker-%s-%u"), name,
                                                                 static_cast<unsigned>(::GetCurrentProcessId()));
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

void WriteFlag(std::string& out, const char* key, bool value) {
    if (value) out += std::string(key) + "=1\r\n";
}

}  // namespace

StandInWorld::StandInWorld(const std::wstring& name)
    : folder_(TempFolder(name)), scenario_(folder_ + L"\\scenario.ini"), callLog_(folder_ + L"\\calls.log") {
    Write({});
    ClearCallLog();
    ::SetEnvironmentVariableW(L"KOVREL_SCENARIO", scenario_.c_str());
    ::SetEnvironmentVariableW(L"KOVREL_CALL_LOG", callLog_.c_str());
}

StandInWorld::~StandInWorld() {
    ::SetEnvironmentVariableW(L"KOVREL_SCENARIO", nullptr);
    ::SetEnvironmentVariableW(L"KOVREL_CALL_LOG", nullptr);
    ::DeleteFileW(scenario_.c_str());
    ::DeleteFileW(callLog_.c_str());
    ::RemoveDirectoryW(folder_.c_str());
}

void StandInWorld::Write(const WorldSetup& world) {
    std::string ini = "[Faults]\r\n";
    WriteFlag(ini, "FailSearch", world.failSearch);
    if (world.reportedSearchCount >= 0) ini += base::Format(std::string_view("SearchCount=%d\r\n"), world.reportedSearchCount);
    if (world.deviceListDelayMs) ini += base::Format(std::string_view("GetDeviceListDelayMs=%d\r\n"), world.deviceListDelayMs);
    if (world.statusDelayMs) ini += base::Format(std::string_view("GetDeviceStatusDelayMs=%d\r\n"), world.statusDelayMs);
    if (world.connectDelayMs) ini += base::Format(std::string_view("ConnectDeviceDelayMs=%d\r\n"), world.connectDelayMs);
    if (world.disconnectDelayMs)
        ini += base::Format(std::string_view("DisconnectDeviceDelayMs=%d\r\n"), world.disconnectDelayMs);
    // A comment that differs every time, so the file's stamp changes even when two
    // worlds are written within one tick of the file clock and have the same size.
    ini += base::Format(std::string_view("; generation %d\r\n"), ++generation_);
    for (size_t u = 0; u < world.units.size(); ++u) {
        const UnitSetup& unit = world.units[u];
        const std::string section = base::Format(std::string_view("Unit%d"), static_cast<int>(u + 1));
        ini += "[" + section + "]\r\n";
        ini += "MAC=" + unit.mac + "\r\nIP=" + unit.ip + "\r\nModel=" + unit.model + "\r\nHost=" + unit.host + "\r\n";
        ini += "WlanMode=" + unit.wlanMode + "\r\n";
        ini += base::Format(std::string_view("MainChannel=%d\r\nSubChannel=%d\r\nRSSI=%d\r\n"), unit.mainChannel,
                            unit.subChannel, unit.rssi);
        if (!unit.wlanText.empty()) ini += "WlanText=" + unit.wlanText + "\r\n";
        WriteFlag(ini, "FailDeviceList", unit.failDeviceList);
        if (unit.reportedDeviceCount >= 0) {
            ini += base::Format(std::string_view("DeviceCount=%d\r\n"), unit.reportedDeviceCount);
        }
        for (size_t i = 0; i < unit.interfaces.size(); ++i) {
            const InterfaceSetup& f = unit.interfaces[i];
            ini += "[" + section + base::Format(std::string_view(".Interface%d]\r\n"), static_cast<int>(i + 1));
            ini += "Key=" + f.key + "\r\nProduct=" + f.product + "\r\nSpeed=" + f.speed + "\r\n";
            ini += base::Format(std::string_view("Class=%d\r\nId1=%d\r\nId2=%d\r\nStatus=%d\r\n"), f.interfaceClass,
                                f.id1, f.id2, f.status);
            WriteFlag(ini, "FailConnect", f.failConnect);
            WriteFlag(ini, "FailDisconnect", f.failDisconnect);
            WriteFlag(ini, "LoseConnection", f.loseConnection);
        }
    }
    const std::wstring next = scenario_ + L".new";
    {
        std::ofstream file(next.c_str(), std::ios::binary | std::ios::trunc);
        file << ini;
    }
    ::MoveFileExW(next.c_str(), scenario_.c_str(), MOVEFILE_REPLACE_EXISTING);
}

std::vector<std::string> StandInWorld::CallLog() const {
    std::vector<std::string> lines;
    std::ifstream file(callLog_.c_str(), std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

void StandInWorld::ClearCallLog() { ::DeleteFileW(callLog_.c_str()); }

UnitSetup MakeUnit(int index, int devices) {
    UnitSetup unit;
    unit.mac = base::Format(std::string_view("00:80:92:00:%02X:%02X"), index / 256, index % 256);
    unit.ip = base::Format(std::string_view("192.168.10.%d"), 20 + index);
    unit.host = base::Format(std::string_view("unit%d"), index);
    for (int d = 0; d < devices; ++d) {
        InterfaceSetup f;
        f.key = base::Format(std::string_view("K%d-%d"), index, d);
        f.product = base::Format(std::string_view("Device %d-%d"), index, d);
        f.speed = base::Format(std::string_view("H%d-%dM"), index, d);
        unit.interfaces.push_back(f);
    }
    return unit;
}

NotifyRecorder::NotifyRecorder() {
    static const wchar_t* kClass = L"WorkerTestNotifyRecorder";
    WNDCLASSW wc{};
    wc.lpfnWndProc = &NotifyRecorder::WindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    ::RegisterClassW(&wc);
    hwnd_ = ::CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

NotifyRecorder::~NotifyRecorder() {
    if (hwnd_) ::DestroyWindow(hwnd_);
}

size_t NotifyRecorder::Count(UINT msg) const {
    size_t n = 0;
    for (const Message& m : messages_) n += m.msg == msg;
    return n;
}

LRESULT CALLBACK NotifyRecorder::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<NotifyRecorder*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && (msg == WM_THREAD_UPDATE || msg == WM_DEVICE_LOST)) {
        Message m{msg, wParam, lParam, ::InSendMessage() != FALSE};
        self->messages_.push_back(m);
        if (self->onMessage) self->onMessage(m);
        return 0;
    }
    if (self && msg == WM_DEVICECHANGE) {
        if (self->onDeviceChange) self->onDeviceChange();
        return TRUE;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (done()) return true;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= end) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 5)),
                                    QS_ALLINPUT);
    }
}

void PumpFor(DWORD ms) {
    PumpUntil([] { return false; }, ms);
}

}  // namespace worker_test
