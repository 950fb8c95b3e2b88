#include "tests/e2e/support/ProgramSettings.h"

#include "base/Handle.h"

namespace e2e {
namespace {

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
constexpr wchar_t kLogPixels[] = L"LogPixels";

bool PutDword(const std::wstring& path, const wchar_t* name, DWORD value) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    base::UniqueRegKey owner(key);
    return ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
           ERROR_SUCCESS;
}

std::optional<DWORD> GetDword(const std::wstring& path, const wchar_t* name) {
    DWORD value = 0, size = sizeof(value);
    if (::RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

ProgramSettings::ProgramSettings(std::wstring program) : key_(L"Software\\Corvell\\" + std::move(program)) {}

bool ProgramSettings::Clear() const {
    const LSTATUS status = ::RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool ProgramSettings::WriteDword(const wchar_t* section, const wchar_t* name, DWORD value) const {
    return PutDword(key_ + L"\\" + section, name, value);
}

std::optional<DWORD> ProgramSettings::ReadDword(const wchar_t* section, const wchar_t* name) const {
    return GetDword(key_ + L"\\" + section, name);
}

std::optional<std::wstring> ProgramSettings::ReadString(const wchar_t* section, const wchar_t* name) const {
    const std::wstring path = key_ + L"\\" + section;
    DWORD size = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (::RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_SZ, nullptr, value.data(), &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    value.resize(::wcsnlen(value.c_str(), value.size()));
    return value;
}

ScopedLogPixels::ScopedLogPixels(DWORD dpi) : previous_(GetDword(kDesktopKey, kLogPixels)) {
    PutDword(kDesktopKey, kLogPixels, dpi);
}

ScopedLogPixels::~ScopedLogPixels() {
    if (previous_) {
        PutDword(kDesktopKey, kLogPixels, *previous_);
    } else {
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels);
    }
}

}  // namespace e2e
