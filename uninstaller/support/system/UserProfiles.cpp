#include "uninstaller/support/system/UserProfiles.h"

#include "base/Handle.h"
#include "uninstaller/support/system/MachineEnvironment.h"

#include <windows.h>

#include <string_view>

namespace {

constexpr wchar_t kProfileList[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

std::wstring ProfileFolder(HKEY list, const wchar_t* sid) {
    wchar_t path[MAX_PATH] = {};
    DWORD bytes = sizeof(path);
    if (::RegGetValueW(list, sid, L"ProfileImagePath", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                       nullptr, path, &bytes) != ERROR_SUCCESS)
        return {};
    // With the machine's variables: the user's own environment could move %SystemDrive%,
    // and with it the folder that bounds what the user's records may delete.
    std::wstring folder;
    if (!ExpandMachineVariables(path, &folder)) return {};
    return folder.size() < MAX_PATH ? folder : std::wstring();
}

}  // namespace

std::vector<UserProfile> ListUserProfiles() {
    std::vector<UserProfile> profiles;
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProfileList, 0, KEY_READ | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS)
        return profiles;
    base::UniqueRegKey list(opened);
    for (DWORD index = 0;; ++index) {
        // A SID text has at most 184 characters.
        wchar_t sid[256];
        DWORD chars = 256;
        const LONG result = ::RegEnumKeyExW(list.Get(), index, sid, &chars, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_MORE_DATA) continue;
        if (result != ERROR_SUCCESS) break;
        profiles.push_back({sid, ProfileFolder(list.Get(), sid)});
    }
    return profiles;
}

bool IsPersonalAccountSid(const std::wstring& sid) {
    for (std::wstring_view head : {std::wstring_view(L"S-1-5-21-"), std::wstring_view(L"S-1-12-1-")}) {
        if (sid.size() <= head.size() || _wcsnicmp(sid.c_str(), head.data(), head.size()) != 0) continue;
        const std::wstring_view rest = std::wstring_view(sid).substr(head.size());
        return rest.find_first_not_of(L"0123456789-") == std::wstring_view::npos && rest.back() != L'-';
    }
    return false;
}
