#include "standins/kovrel/CallLog.h"

#include "base/Handle.h"

#include <windows.h>

#include <string>

namespace kovrel {

void AppendCallLog(std::string_view line) {
    wchar_t path[MAX_PATH];
    DWORD n = ::GetEnvironmentVariableW(L"KOVREL_CALL_LOG", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    base::UniqueHandle file(
        ::CreateFileW(path, FILE_APPEND_DATA, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    std::string text(line);
    text += "\r\n";
    DWORD written = 0;
    ::WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace kovrel
