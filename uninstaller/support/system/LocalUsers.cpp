#include "uninstaller/support/system/LocalUsers.h"

#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/support/system/SystemFunction.h"

#include <lm.h>
#include <winternl.h>

#include <string>
#include <vector>

namespace {

NetUserApi g_testApi = {};
bool g_useTestApi = false;

}  // namespace

void SetNetUserApi(const NetUserApi* api) {
    g_useTestApi = api != nullptr;
    g_testApi = api ? *api : NetUserApi{};
}

LocalUserEntry* EnumerateLocalUsers(DWORD* count) {
    if (count) *count = 0;
    NetUserApi api = g_testApi;
    base::UniqueModule netapi;
    if (!g_useTestApi) {
        netapi.Reset(::LoadLibraryW(L"netapi32.dll"));
        if (!netapi) return nullptr;
        api.enumerate = FindSystemFunction<NetUserEnumFunction>(netapi.Get(), "NetUserEnum");
        api.free = FindSystemFunction<NetApiBufferFreeFunction>(netapi.Get(), "NetApiBufferFree");
    }
    if (api.enumerate == nullptr || api.free == nullptr) return nullptr;

    // One call returns as many accounts as fit its buffer; the resume handle walks the rest, so
    // a machine with many accounts has every user's hive cleaned, not only the first page's.
    std::vector<std::wstring> names;
    DWORD resume = 0;
    DWORD status;
    do {
        BYTE* buffer = nullptr;
        DWORD read = 0;
        DWORD total = 0;
        status = api.enumerate(nullptr, 0, 0, &buffer, MAX_PREFERRED_LENGTH, &read, &total, &resume);
        if ((status == NERR_Success || status == ERROR_MORE_DATA) && buffer != nullptr) {
            const auto* users = reinterpret_cast<const USER_INFO_0*>(buffer);
            for (DWORD i = 0; i < read; ++i) names.emplace_back(users[i].usri0_name ? users[i].usri0_name : L"");
        }
        if (buffer) api.free(buffer);
        if (status == ERROR_MORE_DATA && read == 0) break;  // no progress: stop rather than spin
    } while (status == ERROR_MORE_DATA);
    if (names.empty()) return nullptr;

    auto* entries = static_cast<LocalUserEntry*>(
        ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, names.size() * sizeof(LocalUserEntry)));
    if (entries == nullptr) return nullptr;
    for (size_t i = 0; i < names.size(); ++i) {
        base::CopyText(entries[i].userName, names[i]);
        BYTE sid[512];
        DWORD sidSize = sizeof(sid);
        wchar_t domain[512];
        DWORD domainSize = 512;
        SID_NAME_USE use;
        if (::LookupAccountNameW(nullptr, names[i].c_str(), sid, &sidSize, domain, &domainSize, &use))
            GetSidText(sid, entries[i].sidString, 128);
    }
    if (count) *count = static_cast<DWORD>(names.size());
    return entries;
}

int GetSidText(PSID sid, wchar_t* text, size_t capacity) {
    if (text == nullptr || capacity == 0) return 0;
    text[0] = 0;
    if (sid == nullptr) return 0;
    using Convert = LONG(WINAPI*)(UNICODE_STRING*, PSID, BOOLEAN);
    using Free = void(WINAPI*)(UNICODE_STRING*);
    base::UniqueModule ntdll(::LoadLibraryW(L"ntdll.dll"));
    if (!ntdll) return 0;
    const auto convert = FindSystemFunction<Convert>(ntdll.Get(), "RtlConvertSidToUnicodeString");
    const auto free = FindSystemFunction<Free>(ntdll.Get(), "RtlFreeUnicodeString");
    if (convert == nullptr || free == nullptr) return 0;
    UNICODE_STRING converted = {};
    if (convert(&converted, sid, TRUE) < 0) return 0;
    base::CopyText(text, capacity, std::wstring_view(converted.Buffer, converted.Length / sizeof(wchar_t)));
    free(&converted);
    return 1;
}
