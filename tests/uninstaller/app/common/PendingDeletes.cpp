#include "PendingDeletes.h"

#include <windows.h>

#include <algorithm>

namespace {

const wchar_t kSessionManager[] = L"System\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kValue[] = L"PendingFileRenameOperations";

std::vector<std::wstring> ReadPairs() {
    std::vector<std::wstring> strings;
    DWORD size = 0;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kValue, RRF_RT_REG_MULTI_SZ, nullptr, nullptr, &size) !=
        ERROR_SUCCESS)
        return strings;
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kValue, RRF_RT_REG_MULTI_SZ, nullptr, data.data(),
                       &size) != ERROR_SUCCESS)
        return strings;
    // Pairs of source and target; a deletion has an empty target, so empty strings count.
    data.resize(size / sizeof(wchar_t));
    while (!data.empty() && data.back() == L'\0') data.pop_back();
    size_t start = 0;
    while (start <= data.size()) {
        const size_t end = data.find(L'\0', start);
        strings.push_back(data.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    if (strings.size() % 2) strings.emplace_back();
    return strings;
}

std::wstring Unprefixed(const std::wstring& path) { return path.rfind(L"\\??\\", 0) == 0 ? path.substr(4) : path; }

}  // namespace

std::vector<std::wstring> PendingDeletes() {
    const std::vector<std::wstring> pairs = ReadPairs();
    std::vector<std::wstring> deletes;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (pairs[i + 1].empty()) deletes.push_back(Unprefixed(pairs[i]));
    }
    return deletes;
}

bool IsPendingDelete(const std::wstring& path) {
    const std::vector<std::wstring> deletes = PendingDeletes();
    return std::any_of(deletes.begin(), deletes.end(),
                       [&](const std::wstring& pending) { return _wcsicmp(pending.c_str(), path.c_str()) == 0; });
}

void ForgetPendingDelete(const std::wstring& path) {
    const std::vector<std::wstring> pairs = ReadPairs();
    std::wstring kept;
    size_t count = 0;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (_wcsicmp(Unprefixed(pairs[i]).c_str(), path.c_str()) == 0) continue;
        kept += pairs[i] + L'\0' + pairs[i + 1] + L'\0';
        ++count;
    }
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    if (count == 0) {
        ::RegDeleteValueW(key, kValue);
    } else {
        kept += L'\0';
        ::RegSetValueExW(key, kValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                         static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
    }
    ::RegCloseKey(key);
}
