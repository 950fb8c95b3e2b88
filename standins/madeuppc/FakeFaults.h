// How the made-up PC reports a call that the real system would have answered otherwise
// or not survived (a bad argument, a Wi-Fi write on an interface the service does not
// know, memory freed twice). Tests make each report a failure of the running test;
// the test program of Tandrel writes it to the debugger output and standard error.
#pragma once

#include "base/Format.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>

using FakeFaultSink = void (*)(std::string_view what);

inline std::atomic<FakeFaultSink>& FakeFaultSinkSlot() {
    static std::atomic<FakeFaultSink> sink{nullptr};
    return sink;
}

// Null: the default report (debugger output and standard error).
inline void SetFakeFaultSink(FakeFaultSink sink) { FakeFaultSinkSlot().store(sink); }

inline void ReportFakeFault(std::string_view what) {
    if (FakeFaultSink sink = FakeFaultSinkSlot().load()) {
        sink(what);
        return;
    }
    const std::string line = "made-up PC: " + std::string(what) + "\n";
    ::OutputDebugStringA(line.c_str());
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

// Reports the formatted text when `ok` is false.
template <class... A>
void CheckFake(bool ok, std::string_view format, const A&... a) {
    if (!ok) ReportFakeFault(base::Format(format, a...));
}
