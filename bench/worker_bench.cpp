// Times one worker cycle - adapter re-read, poll of the connected devices, search with
// its merges and the status refresh of every row - through the stand-in library, and
// splits the time into the library's and our own. Then measures the CPU a running,
// idle worker takes.
//
// A search delivers at most 8 units (the 336-byte record buffer), so the model can
// never be filled with 64 units by searching. The 64 x 8 case fills it directly, as
// the merges of earlier searches would have, before every timed cycle; the world of
// the stand-in holds the same 64 units, so every row's status call is answered.
#include "base/DebugOut.h"
#include "base/Format.h"
#include "core/wifi/WlanClient.h"
#include "core/worker/CommandThread.h"
#include "tests/core/wifi/FakeNetworkApi.h"
#include "tests/core/wifi/FakeWlanApi.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kUnits = 64;
constexpr int kDevicesPerUnit = 8;
constexpr int kSamples = 31;
constexpr DWORD kIdleSeconds = 10;

LARGE_INTEGER Now() {
    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    return t;
}

double Ms(LONGLONG ticks) {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(f.QuadPart);
}

// Time spent inside the library, summed by wrappers around each import.
LONGLONG libraryTicks = 0;
long libraryCalls = 0;

struct LibraryTimer {
    LARGE_INTEGER start = Now();
    ~LibraryTimer() {
        libraryTicks += Now().QuadPart - start.QuadPart;
        ++libraryCalls;
    }
};

BOOL WINAPI TimedSearch(const DWORD* a, DWORD n, void* b, DWORD s, DWORD* r, DWORD* c) {
    LibraryTimer t;
    return Kovrel_SearchServers(a, n, b, s, r, c);
}
BOOL WINAPI TimedDeviceList(DWORD u, void* b, DWORD s, DWORD* r, DWORD* c) {
    LibraryTimer t;
    return Kovrel_GetDeviceList(u, b, s, r, c);
}
int WINAPI TimedStatus(DWORD u, const void* d) {
    LibraryTimer t;
    return Kovrel_GetDeviceStatus(u, d);
}
BOOL WINAPI TimedCookie(DWORD c) {
    LibraryTimer t;
    return Kovrel_SetCookie(c);
}
BOOL WINAPI TimedConnect(DWORD u, const void* s, const void* d, DWORD f) {
    LibraryTimer t;
    return Kovrel_ConnectDevice(u, s, d, f);
}
BOOL WINAPI TimedDisconnect(DWORD u, const void* s, const void* d) {
    LibraryTimer t;
    return Kovrel_DisconnectDevice(u, s, d);
}
BOOL WINAPI TimedWlanInfo(DWORD u, char* text, DWORD size) {
    LibraryTimer t;
    return Kovrel_GetUnitWlanInfo(u, text, size);
}

std::string UnitIp(int u) { return base::Format("10.1.%d.%d", u / 200, 10 + u % 200); }

ServerRecord UnitRecord(int u) {
    ServerRecord r{};
    const uint8_t mac[6] = {0x00, 0x80, 0x92, 0x01, static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)};
    std::memcpy(r.macAddress, mac, 6);
    const uint8_t ip[4] = {10, 1, static_cast<uint8_t>(u / 200), static_cast<uint8_t>(10 + u % 200)};
    std::memcpy(r.ipAddress, ip, 4);
    std::strcpy(r.modelName, "KVL-U100");
    std::string host = base::Format("unit%d", u);
    std::memcpy(r.hostName, host.data(), host.size());
    return r;
}

std::wstring WriteWorld() {
    std::string ini = "[Faults]\r\n";
    for (int u = 0; u < kUnits; ++u) {
        ini += base::Format("[Unit%d]\r\nMAC=00:80:92:01:%02X:%02X\r\nIP=%s\r\nModel=KVL-U100\r\nHost=unit%d\r\n", u + 1,
                            u >> 8, u & 0xFF, UnitIp(u), u);
        for (int d = 0; d < kDevicesPerUnit; ++d) {
            ini += base::Format("[Unit%d.Interface%d]\r\nKey=K%d-%d\r\nProduct=Device %d-%d\r\nSpeed=H%d-%dM\r\n"
                                "Class=3\r\nId1=4660\r\nId2=22136\r\n",
                                u + 1, d + 1, u, d, u, d, u, d);
        }
    }
    wchar_t temp[MAX_PATH];
    DWORD n = ::GetTempPathW(MAX_PATH, temp);
    std::wstring path = std::wstring(temp, n) + L"worker_bench_world.ini";
    std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << ini;
    return path;
}

// Lists every unit of the world in the model with its devices, as earlier searches
// would have, and marks them (the library calls here are not timed).
void FillModel(const KovrelLibrary& kovrel) {
    WorkerModel model;
    std::vector<UsbDeviceRecord> records;
    std::vector<uint32_t> ids;
    for (int u = 0; u < kUnits; ++u) {
        const ServerRecord record = UnitRecord(u);
        UnitRef unit;
        model.MergeUnit(record, unit);
        kovrel.GetDeviceList(CDeviceServer(record), records);
        model.MergeDevices(unit, records, ids);
    }
}

struct Sample {
    double total;
    double library;
    long calls;
};

Sample TimeCycle(CCommandThread& worker, bool search = true) {
    libraryTicks = 0;
    libraryCalls = 0;
    const LARGE_INTEGER start = Now();
    worker.DataLock.Lock();
    BOOL changed = CWlanClient::GetInstance().QueryCurrentCondition(FALSE);
    bool lost = worker.PollConnectedDevices(nullptr, changed != FALSE);
    worker.DataLock.Unlock();
    (void)lost;
    if (search) worker.SearchServers();
    const LARGE_INTEGER end = Now();
    return {Ms(end.QuadPart - start.QuadPart), Ms(libraryTicks), libraryCalls};
}

void Report(const char* name, std::vector<Sample> samples) {
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
        return a.total - a.library < b.total - b.library;
    });
    const Sample& m = samples[samples.size() / 2];
    // base::Format has no floating point: print microseconds as integers.
    auto us = [](double ms) { return static_cast<long long>(ms * 1000.0 + 0.5); };
    std::string text = base::Format("%-46s own %6lld us   library %7lld us (%ld calls)   total %7lld us\n", name,
                                    us(m.total - m.library), us(m.library), m.calls, us(m.total));
    std::fputs(text.c_str(), stdout);
}

}  // namespace

int main() {
    FakeNetworkApi pc;
    GUID guid = {0xbe4c0001u, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
    pc.Add(GuidName(guid), L"Ethernet", IF_TYPE_ETHERNET_CSMACD, Ipv4(10, 1, 0, 2));
    pc.ipRows = {FakeNetworkApi::PrimaryRow(Ipv4(10, 1, 0, 2), Ipv4(255, 255, 0, 0))};
    pc.hostAddresses = {Ipv4(10, 1, 0, 2)};
    FakeWlanApi wlan;
    SetNetworkApi(&pc);
    SetWlanApi(&wlan);
    CWlanClient::GetInstance().Open();
    const std::wstring worldPath = WriteWorld();
    ::SetEnvironmentVariableW(L"KOVREL_SCENARIO", worldPath.c_str());
    ::SetEnvironmentVariableW(L"KOVREL_CALL_LOG", nullptr);

    CCommandThread::Options options;
    options.kovrel = {TimedSearch,  TimedDeviceList, TimedStatus,  TimedCookie,
                      TimedConnect, TimedDisconnect, TimedWlanInfo};
    const KovrelLibrary kovrel(options.kovrel);

    // The debugger output of the search ("Server#", "Device#") is part of our own time.
    {
        CCommandThread worker(options);
        CWlanClient::GetInstance().QueryCurrentCondition(FALSE);  // the PC's adapter
        worker.SearchServers();  // reads the world once
        FillModel(kovrel);
        // Every row connected, so the poll asks for all of them.
        const int rows = WorkerModel().RowCount();
        for (int r = 0; r < rows; ++r) worker.ConnectDevice(r);

        std::vector<Sample> full, delivered;
        for (int i = 0; i < kSamples; ++i) {
            FillModel(kovrel);
            full.push_back(TimeCycle(worker));
        }
        std::fputs("worker cycle (adapter re-read, poll, search, merges, status of every row), median of 31:\n",
                   stdout);
        Report("64 units x 8 devices in the model, all connected", full);
        std::vector<Sample> pollOnly;
        for (int i = 0; i < kSamples; ++i) pollOnly.push_back(TimeCycle(worker, false));
        Report("64 x 8 all connected, a cycle without search", pollOnly);
        // The same without the debugger output, to show what it costs.
        base::SetDebugSink([](std::wstring_view) {});
        std::vector<Sample> quiet;
        for (int i = 0; i < kSamples; ++i) {
            FillModel(kovrel);
            quiet.push_back(TimeCycle(worker));
        }
        base::SetDebugSink(nullptr);
        Report("64 x 8, debugger output discarded", quiet);
        for (int i = 0; i < kSamples; ++i) delivered.push_back(TimeCycle(worker));
        Report("as searches leave it (8 units x 8 devices)", delivered);

        // What one line to the debugger output costs here.
        const LARGE_INTEGER start = Now();
        for (int i = 0; i < 100; ++i) base::DebugPrint(L"Device#%d %08lXh\n", i, 0x1234u);
        std::fputs(base::Format("one debugger output line: %lld us\n",
                                static_cast<long long>(Ms(Now().QuadPart - start.QuadPart) * 10.0))
                       .c_str(),
                   stdout);
    }

    // A running worker with nothing to do but its cycle: 8 units, 8 devices connected.
    {
        CCommandThread worker(options);
        worker.SearchServers();
        for (int r = 0; r < 8; ++r) worker.ConnectDevice(r);
        if (!worker.CreateSuspended() || !worker.Resume()) return 1;
        ::Sleep(kIdleSeconds * 1000);
        FILETIME created, exited, kernel, user;
        ::GetThreadTimes(worker.Handle(), &created, &exited, &kernel, &user);
        worker.StopRequest = 1;
        ::WaitForSingleObject(worker.Handle(), INFINITE);
        auto ticks = [](const FILETIME& f) { return static_cast<ULONGLONG>(f.dwHighDateTime) << 32 | f.dwLowDateTime; };
        const ULONGLONG cpu100ns = ticks(kernel) + ticks(user);
        // In thousandths of a percent of one core.
        const ULONGLONG milliPercent = cpu100ns * 100000 / (static_cast<ULONGLONG>(kIdleSeconds) * 10000000);
        std::fputs(base::Format("idle worker over %u s: CPU %llu.%03llu %% of one core (%llu ms)\n", kIdleSeconds,
                                milliPercent / 1000, milliPercent % 1000, cpu100ns / 10000)
                       .c_str(),
                   stdout);
    }
    ::DeleteFileW(worldPath.c_str());
    CWlanClient::GetInstance().Close();
    SetWlanApi(nullptr);
    SetNetworkApi(nullptr);
    return 0;
}
