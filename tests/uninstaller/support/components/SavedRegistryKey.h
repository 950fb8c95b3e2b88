// Moves a key of the running system's registry aside for a test and puts it back
// afterwards, so a test may use a key whose name is fixed (such as the driver use
// registry) without losing what was there.
#pragma once

#include <windows.h>

#include <string>

class SavedRegistryKey {
public:
    SavedRegistryKey(HKEY root, std::wstring path);
    ~SavedRegistryKey();
    SavedRegistryKey(const SavedRegistryKey&) = delete;
    SavedRegistryKey& operator=(const SavedRegistryKey&) = delete;

private:
    HKEY root_;
    std::wstring path_;
    std::wstring backup_;
    bool saved_ = false;
};

bool RegistryKeyExists(HKEY root, const std::wstring& path);
// The REG_DWORD value, or -1 when it cannot be read.
long long RegistryNumber(HKEY root, const std::wstring& path, const wchar_t* name);
