#include "base/DebugOut.h"

#include <windows.h>

#include <string>

namespace base {
namespace {
DebugSink& Sink() {
    static DebugSink sink;
    return sink;
}
}  // namespace

void SetDebugSink(DebugSink sink) { Sink() = std::move(sink); }

void DebugOut(std::wstring_view text) {
    if (Sink()) {
        Sink()(text);
        return;
    }
    std::wstring line(text);
    ::OutputDebugStringW(line.c_str());
}

}  // namespace base
