#include "tests/e2e/support/ChildProcess.h"

#include "tests/e2e/support/Wait.h"

#include <algorithm>
#include <cwctype>

namespace e2e {
namespace {

std::wstring UpperName(std::wstring_view entry) {
    std::wstring name(entry.substr(0, entry.find(L'=', 1)));
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
    return name;
}

}  // namespace

std::wstring BuildEnvironmentBlock(const EnvironmentChanges& changes) {
    std::vector<std::wstring> entries;
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p; p += std::wcslen(p) + 1) entries.emplace_back(p);
        ::FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : changes) {
        const std::wstring key = UpperName(name);
        std::erase_if(entries, [&](const std::wstring& e) { return UpperName(e) == key; });
        if (!value.empty()) entries.push_back(name + L"=" + value);
    }
    // Entries for drives ("=C:=...") sort first, as they start with '='.
    std::sort(entries.begin(), entries.end(),
              [](const std::wstring& a, const std::wstring& b) { return UpperName(a) < UpperName(b); });
    std::wstring block;
    for (const std::wstring& e : entries) {
        block += e;
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

std::wstring ProgramFolder() {
    std::vector<wchar_t> path(32768);
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    std::wstring self(path.data(), n);
    return self.substr(0, self.find_last_of(L'\\') + 1);
}

ChildProcess::~ChildProcess() { Terminate(); }

bool ChildProcess::Start(const std::wstring& program, const std::wstring& arguments,
                         const EnvironmentChanges& environment, const std::wstring& workingFolder) {
    Terminate();
    std::wstring command = L"\"" + program + L"\"";
    if (!arguments.empty()) command += L" " + arguments;
    std::wstring block = BuildEnvironmentBlock(environment);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                          block.data(), workingFolder.empty() ? nullptr : workingFolder.c_str(), &si, &pi)) {
        return false;
    }
    ::CloseHandle(pi.hThread);
    process_.Reset(pi.hProcess);
    id_ = pi.dwProcessId;
    return true;
}

bool ChildProcess::running() const {
    return process_.IsValid() && ::WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> ChildProcess::WaitForExit(DWORD timeoutMs) {
    if (!process_.IsValid()) return std::nullopt;
    if (!WaitUntil([&] { return !running(); }, timeoutMs)) return std::nullopt;
    DWORD code = 0;
    if (!::GetExitCodeProcess(process_.Get(), &code)) return std::nullopt;
    return code;
}

void ChildProcess::Terminate() {
    if (!running()) return;
    ::TerminateProcess(process_.Get(), 255);
    ::WaitForSingleObject(process_.Get(), 10000);
}

}  // namespace e2e
