#include "core/settings/RegistryProfile.h"

#include "core/settings/ProgramFile.h"

#include <climits>
#include <cstring>

namespace {

// Reads one value of any size. False when it is missing, unreadable or not of `type`.
bool QueryValue(HKEY key, const wchar_t* entry, DWORD type, std::vector<uint8_t>& data) {
    data.clear();
    if (!key) return false;
    DWORD size = 0;
    DWORD actual = 0;
    LONG rc = ::RegQueryValueExW(key, entry, nullptr, &actual, nullptr, &size);
    // The value may grow between the two calls; ask again until it fits.
    while (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
        if (actual != type) return false;
        data.resize(size);
        DWORD got = size;
        rc = ::RegQueryValueExW(key, entry, nullptr, &actual, data.empty() ? nullptr : data.data(), &got);
        if (rc == ERROR_SUCCESS) {
            if (actual != type) return false;
            data.resize(got);
            return true;
        }
        size = got;
    }
    data.clear();
    return false;
}

bool SetValue(HKEY key, const wchar_t* entry, DWORD type, const void* data, size_t size) {
    if (!key || size > ULONG_MAX) return false;
    return ::RegSetValueExW(key, entry, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size)) ==
           ERROR_SUCCESS;
}

}  // namespace

uint32_t ProfileSection::GetInt(const wchar_t* entry, uint32_t defaultValue) const {
    if (!key_) return defaultValue;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    if (::RegQueryValueExW(key_.Get(), entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value) {
        return defaultValue;
    }
    return value;
}

std::wstring ProfileSection::GetString(const wchar_t* entry, std::wstring_view defaultValue) const {
    std::vector<uint8_t> data;
    if (!QueryValue(key_.Get(), entry, REG_SZ, data)) return std::wstring(defaultValue);
    // A stored string need not carry its terminator, nor an even byte count.
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
    const size_t zero = text.find(L'\0');
    if (zero != std::wstring::npos) text.resize(zero);
    return text;
}

bool ProfileSection::GetBinary(const wchar_t* entry, std::vector<uint8_t>& data) const {
    return QueryValue(key_.Get(), entry, REG_BINARY, data);
}

bool ProfileSection::WriteInt(const wchar_t* entry, uint32_t value) {
    const DWORD dword = value;
    return SetValue(key_.Get(), entry, REG_DWORD, &dword, sizeof dword);
}

bool ProfileSection::WriteString(const wchar_t* entry, std::wstring_view value) {
    const std::wstring terminated(value);
    return SetValue(key_.Get(), entry, REG_SZ, terminated.c_str(), (terminated.size() + 1) * sizeof(wchar_t));
}

bool ProfileSection::WriteBinary(const wchar_t* entry, const void* data, size_t size) {
    return SetValue(key_.Get(), entry, REG_BINARY, data, size);
}

RegistryProfile RegistryProfile::ForProgram(std::wstring_view company) {
    std::wstring appKey = L"Software\\";
    appKey += company;
    appKey += L'\\';
    appKey += GetProgramBaseName();
    return RegistryProfile(HKEY_CURRENT_USER, std::move(appKey));
}

ProfileSection RegistryProfile::OpenSection(const wchar_t* section) const {
    const std::wstring path = appKey_ + L'\\' + section;
    HKEY key = nullptr;
    if (::RegCreateKeyExW(root_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                          &key, nullptr) != ERROR_SUCCESS) {
        key = nullptr;
    }
    return ProfileSection(base::UniqueRegKey(key));
}
