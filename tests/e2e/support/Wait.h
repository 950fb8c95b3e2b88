// Bounded waits for a state of another process: never a fixed sleep, never an
// unbounded wait. The caller's own messages are handled meanwhile, since a window of
// the test's thread (a sent message's reply) may be what the other side waits for.
#pragma once

#include <windows.h>

#include <functional>

namespace e2e {

// Enough for a start-up under Wine on a busy machine; a state that takes longer is a
// fault worth a failure.
inline constexpr DWORD kDefaultWaitMs = 20000;

// Asks `ready` every `pollMs` until it answers true (returns true) or `timeoutMs` has
// passed (returns false after one last question).
bool WaitUntil(const std::function<bool()>& ready, DWORD timeoutMs = kDefaultWaitMs, DWORD pollMs = 50);

}  // namespace e2e
