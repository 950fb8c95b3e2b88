// Reading the set-up library's call log in tests: the variable that names it, its
// lines, and each line cut into the call with its arguments and the answer.
#pragma once

#include "base/Text.h"

#include <windows.h>

#include <string>
#include <vector>

namespace setup_test {

constexpr wchar_t kCallLogVariable[] = L"SETUP64_CALL_LOG";

// The lines of the UTF-8 file without their CR LF; none when the file does not exist.
inline std::vector<std::wstring> ReadCallLog(const std::wstring& path) {
    std::vector<std::wstring> lines;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lines;
    std::string bytes;
    char chunk[4096];
    DWORD read = 0;
    while (::ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0) bytes.append(chunk, read);
    ::CloseHandle(file);
    const std::wstring text = base::Utf8ToWide(bytes);
    size_t start = 0;
    for (size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// "WindowsFirewallRemovePort 0 80 -> 1 removed" as the call "WindowsFirewallRemovePort 0 80",
// the result 1 and the outcome "removed".
struct CallLine {
    std::wstring call;
    int result = -1;
    std::wstring outcome;
};
inline CallLine ParseCallLine(const std::wstring& line) {
    CallLine parsed;
    const size_t arrow = line.rfind(L" -> ");
    if (arrow == std::wstring::npos) return parsed;
    parsed.call = line.substr(0, arrow);
    const std::wstring answer = line.substr(arrow + 4);
    const size_t blank = answer.find(L' ');
    parsed.result = _wtoi(answer.substr(0, blank).c_str());
    if (blank != std::wstring::npos) parsed.outcome = answer.substr(blank + 1);
    return parsed;
}

}  // namespace setup_test
