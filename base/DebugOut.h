// Diagnostic lines for the debugger output. Tests install a sink to read them.
#pragma once

#include "base/Format.h"

#include <functional>
#include <string_view>

namespace base {

// Receives every line instead of (not in addition to) OutputDebugString while
// installed. Install and remove it only while no other thread writes lines.
using DebugSink = std::function<void(std::wstring_view)>;
void SetDebugSink(DebugSink sink);

void DebugOut(std::wstring_view text);

template <class... A>
void DebugPrint(std::wstring_view fmt, const A&... a) {
    DebugOut(Format(fmt, a...));
}

}  // namespace base
