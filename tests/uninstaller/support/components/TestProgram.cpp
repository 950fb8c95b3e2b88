// A helper program for the FILE component tests. It appends one line to "program.txt"
// in its current folder: its process id, "|", and its arguments as given. Options:
//   -sleep MS   waits MS milliseconds before it ends
//   -exit N     ends with exit code N (0 without it)
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

// The arguments behind the program's own name, as the command line holds them.
const wchar_t* Arguments(const wchar_t* commandLine) {
    const wchar_t* p = commandLine;
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        if (*p) ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return p;
}

long Option(const wchar_t* arguments, const wchar_t* name, long otherwise) {
    const wchar_t* found = std::wcsstr(arguments, name);
    return found ? std::wcstol(found + std::wcslen(name), nullptr, 10) : otherwise;
}

}  // namespace

int wmain() {
    const wchar_t* arguments = Arguments(::GetCommandLineW());
    std::wstring line = std::to_wstring(::GetCurrentProcessId()) + L"|" + arguments + L"\r\n";
    std::string bytes(static_cast<size_t>(::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr,
                                                                nullptr)),
                      '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                          nullptr);
    HANDLE file = ::CreateFileW(L"program.txt", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size() - 1), &written, nullptr);
    ::CloseHandle(file);
    ::Sleep(static_cast<DWORD>(Option(arguments, L"-sleep ", 0)));
    return static_cast<int>(Option(arguments, L"-exit ", 0));
}
