// A whole made-up PC: its adapters, their addresses and the Wi-Fi side of them, read
// from a file (format: README.md beside this file) or the default one, and installed
// in place of the system's Native Wifi and networking for the rest of the process.
#pragma once

#include "standins/madeuppc/FakeNetworkApi.h"
#include "standins/madeuppc/FakeWlanApi.h"

#include <string>

struct MadeUpPc {
    FakeWlanApi wlan;
    FakeNetworkApi net;
};

// Builds `pc` from the file at `path`. False, with `error` saying what and where, when
// the file cannot be read or describes no usable PC; `pc` is then incomplete.
bool LoadMadeUpPc(const std::wstring& path, MadeUpPc& pc, std::wstring& error);

// The PC used when no file is named: a Wi-Fi adapter on 192.168.10.5/24 that sees three
// networks and reaches the units, and an Ethernet adapter on 10.0.0.5/8.
void BuildDefaultMadeUpPc(MadeUpPc& pc);

// From now on the core's Native Wifi and networking calls go to `pc`, which must live
// until the process ends (the Wi-Fi client closes its handle at exit).
void InstallMadeUpPc(MadeUpPc& pc);
