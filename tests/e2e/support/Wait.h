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

// How long a user's action is given to show its effect before it is repeated.
inline constexpr DWORD kRepeatAfterMs = 1000;

// Does `act` and waits `againMs` for `done`, again and again until `done` answers true
// (returns true) or `timeoutMs` has passed. For what a program ignores while it is busy
// with something the screen does not tell, where a user would simply try again.
bool RepeatUntil(const std::function<void()>& act, const std::function<bool()>& done, DWORD againMs = kRepeatAfterMs,
                 DWORD timeoutMs = kDefaultWaitMs);

}  // namespace e2e
