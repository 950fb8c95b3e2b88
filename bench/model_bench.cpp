// Times the unit and device merges of one search over N units with 8 interfaces each.
// A full merge is what a search does to one adapter's units: for every unit the unit
// merge, then the device merge of its 8 records and the device sweep; then the unit
// sweep. The unit merge scans the units linearly per record, so a full merge grows
// with the square of the unit count; the device part grows linearly.
#include "base/DebugOut.h"
#include "base/Format.h"
#include "core/device/DeviceServer.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kInterfacesPerUnit = 8;
constexpr int kInterfacesPerDevice = 2;
constexpr int kSamples = 31;

template <size_t N>
void SetField(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(N, text.size()));
}

struct Listing {
    std::vector<ServerRecord> units;
    std::vector<std::vector<UsbDeviceRecord>> devices;
};

Listing MakeListing(int unitCount) {
    Listing listing;
    for (int u = 0; u < unitCount; ++u) {
        ServerRecord unit{};
        const uint8_t mac[6] = {0x00, 0x80, 0x92, 0x00, static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)};
        std::memcpy(unit.macAddress, mac, 6);
        const uint8_t ip[4] = {10, 0, static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)};
        std::memcpy(unit.ipAddress, ip, 4);
        SetField(unit.modelName, "WU-8000");
        SetField(unit.hostName, "unit-" + std::to_string(u));
        listing.units.push_back(unit);

        std::vector<UsbDeviceRecord> records;
        for (int i = 0; i < kInterfacesPerUnit; ++i) {
            const int device = i / kInterfacesPerDevice;
            UsbDeviceRecord r{};
            SetField(r.keyText, "key-" + std::to_string(u) + "-" + std::to_string(i));
            SetField(r.productName, "USB Device " + std::to_string(device));
            SetField(r.speedText, "H" + std::to_string(device) + "-" + std::to_string(u) + "M" + std::to_string(i));
            r.usbId1 = static_cast<uint16_t>(0x1000 + device);
            r.usbId2 = 0x2000;
            r.interfaceClass = static_cast<uint16_t>(i % 2 ? 0x03 : 0x08);
            records.push_back(r);
        }
        listing.devices.push_back(std::move(records));
    }
    return listing;
}

void FullMerge(std::vector<CDeviceServer>& units, const Listing& listing) {
    for (size_t u = 0; u < listing.units.size(); ++u) {
        CDeviceServer& unit = MergeUnit(units, listing.units[u]);
        for (const UsbDeviceRecord& r : listing.devices[u]) unit.UpdateUsbDevice(&r);
        unit.UpdateUsbDevice(nullptr);
    }
    SweepUnits(units);
}

double Now() {
    LARGE_INTEGER t, f;
    ::QueryPerformanceCounter(&t);
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median microseconds per full merge over a model that already holds the listing.
double TimeSteadyMerge(const Listing& listing) {
    std::vector<CDeviceServer> units;
    FullMerge(units, listing);
    int reps = 1;
    for (;;) {
        const double start = Now();
        for (int i = 0; i < reps; ++i) FullMerge(units, listing);
        if (Now() - start > 0.005 || reps >= (1 << 20)) break;
        reps *= 2;
    }
    std::vector<double> samples;
    for (int s = 0; s < kSamples; ++s) {
        const double start = Now();
        for (int i = 0; i < reps; ++i) FullMerge(units, listing);
        samples.push_back((Now() - start) * 1e6 / reps);
    }
    return Median(samples);
}

// Median microseconds for building the model from nothing (every record new).
double TimeFirstMerge(const Listing& listing) {
    std::vector<double> samples;
    for (int s = 0; s < kSamples; ++s) {
        std::vector<CDeviceServer> units;
        const double start = Now();
        FullMerge(units, listing);
        samples.push_back((Now() - start) * 1e6);
    }
    return Median(samples);
}

void Print(const std::string& line) { std::fputs(line.c_str(), stdout); }

}  // namespace

int main() {
    const int sizes[] = {16, 64, 256};
    double steady[3] = {}, first[3] = {}, withDebugOutput = 0;

    base::SetDebugSink([](std::wstring_view) {});
    for (int i = 0; i < 3; ++i) {
        const Listing listing = MakeListing(sizes[i]);
        steady[i] = TimeSteadyMerge(listing);
        first[i] = TimeFirstMerge(listing);
    }
    base::SetDebugSink(nullptr);
    withDebugOutput = TimeSteadyMerge(MakeListing(256));

    Print(base::Format("full merge, %d interfaces per unit, median of %d samples (microseconds)\n",
                       kInterfacesPerUnit, kSamples));
    Print("units    repeated listing    first listing\n");
    for (int i = 0; i < 3; ++i) {
        Print(base::Format("%5d    %16s    %13s\n", sizes[i], std::to_string(steady[i]), std::to_string(first[i])));
    }
    for (int i = 1; i < 3; ++i) {
        Print(base::Format("ratio %d/%d units: repeated %s, first %s (x4 units: linear 4, quadratic 16)\n",
                           sizes[i], sizes[i - 1], std::to_string(steady[i] / steady[i - 1]),
                           std::to_string(first[i] / first[i - 1])));
    }
    Print(base::Format("256 units with the debug lines going to OutputDebugString: %s\n",
                       std::to_string(withDebugOutput)));
    Print(steady[2] < 1000.0 ? "256 units under 1 ms: yes\n" : "256 units under 1 ms: NO\n");
    return 0;
}
