#include "SavedRegistryKey.h"

#include "base/Format.h"

SavedRegistryKey::SavedRegistryKey(HKEY root, std::wstring path)
    : root_(root), path_(std::move(path)), backup_(base::Format(L"Software\\ZvTestSaved_%u", ::GetCurrentProcessId())) {
    HKEY original = nullptr;
    if (::RegOpenKeyExW(root_, path_.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &original) != ERROR_SUCCESS) return;
    HKEY backup = nullptr;
    if (::RegCreateKeyExW(root_, backup_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &backup,
                          nullptr) == ERROR_SUCCESS) {
        saved_ = ::RegCopyTreeW(original, nullptr, backup) == ERROR_SUCCESS;
        ::RegCloseKey(backup);
    }
    ::RegCloseKey(original);
    if (saved_) ::RegDeleteTreeW(root_, path_.c_str());
}

SavedRegistryKey::~SavedRegistryKey() {
    ::RegDeleteTreeW(root_, path_.c_str());
    if (!saved_) return;
    HKEY backup = nullptr;
    HKEY restored = nullptr;
    if (::RegOpenKeyExW(root_, backup_.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &backup) == ERROR_SUCCESS &&
        ::RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &restored,
                          nullptr) == ERROR_SUCCESS) {
        ::RegCopyTreeW(backup, nullptr, restored);
    }
    if (restored) ::RegCloseKey(restored);
    if (backup) ::RegCloseKey(backup);
    ::RegDeleteTreeW(root_, backup_.c_str());
}

bool RegistryKeyExists(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

long long RegistryNumber(HKEY root, const std::wstring& path, const wchar_t* name) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) return -1;
    DWORD value = 0;
    DWORD type = 0;
    DWORD bytes = sizeof(value);
    const LONG read = ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes);
    ::RegCloseKey(key);
    return read == ERROR_SUCCESS && type == REG_DWORD ? static_cast<long long>(value) : -1;
}
