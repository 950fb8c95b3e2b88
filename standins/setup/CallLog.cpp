#include "standins/setup/CallLog.h"

#include "base/Handle.h"
#include "base/Text.h"

#include <windows.h>

#include <string>

namespace setup {

namespace {

SRWLOCK callLogLock = SRWLOCK_INIT;

}  // namespace

void AppendCallLog(std::wstring_view line) {
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetEnvironmentVariableW(CALL_LOG_VARIABLE, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    std::wstring text(line);
    for (wchar_t& c : text) {
        if (c < L' ') c = L'?';
    }
    const std::string bytes = base::WideToUtf8(text) + "\r\n";
    ::AcquireSRWLockExclusive(&callLogLock);
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    base::UniqueHandle file(
        ::CreateFileW(path, FILE_APPEND_DATA, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
        DWORD written = 0;
        ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    ::ReleaseSRWLockExclusive(&callLogLock);
}

}  // namespace setup
