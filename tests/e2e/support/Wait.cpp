#include "tests/e2e/support/Wait.h"

#include <algorithm>

namespace e2e {

bool WaitUntil(const std::function<bool()>& ready, DWORD timeoutMs, DWORD pollMs) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;) {
        if (ready()) return true;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= end) return ready();
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        const DWORD pause = static_cast<DWORD>(std::min<ULONGLONG>(pollMs, end - now));
        ::MsgWaitForMultipleObjectsEx(0, nullptr, pause, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

bool RepeatUntil(const std::function<void()>& act, const std::function<bool()>& done, DWORD againMs, DWORD timeoutMs) {
    return WaitUntil(
        [&] {
            if (done()) return true;
            act();
            return WaitUntil(done, againMs);
        },
        timeoutMs);
}

}  // namespace e2e
