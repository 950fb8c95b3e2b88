// The application's settings in the registry, laid out as a class library's profile
// functions lay them out: root\Software\<company>\<program>\<section>\<entry>.
//
// Integers are REG_DWORD, strings REG_SZ, byte blocks REG_BINARY. A value that is
// missing or of another type reads as the caller's default. Sections are created
// when first opened, also for reading, so an unwritable root simply reads defaults
// and fails every write.
#pragma once

#include "base/Handle.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One open section (sub-key). A section that could not be opened reads defaults and
// refuses writes.
class ProfileSection {
public:
    explicit ProfileSection(base::UniqueRegKey key) : key_(std::move(key)) {}

    bool IsOpen() const { return key_.IsValid(); }

    uint32_t GetInt(const wchar_t* entry, uint32_t defaultValue) const;
    std::wstring GetString(const wchar_t* entry, std::wstring_view defaultValue) const;
    // False (and `data` empty) when the value is missing or not binary.
    bool GetBinary(const wchar_t* entry, std::vector<uint8_t>& data) const;

    bool WriteInt(const wchar_t* entry, uint32_t value);
    bool WriteString(const wchar_t* entry, std::wstring_view value);
    bool WriteBinary(const wchar_t* entry, const void* data, size_t size);

private:
    base::UniqueRegKey key_;
};

class RegistryProfile {
public:
    // `appKey` is the path below `root`, for example L"Software\\Corvell\\Tandrel".
    RegistryProfile(HKEY root, std::wstring appKey) : root_(root), appKey_(std::move(appKey)) {}

    // HKEY_CURRENT_USER\Software\<company>\<the running program's base name>.
    static RegistryProfile ForProgram(std::wstring_view company);

    ProfileSection OpenSection(const wchar_t* section) const;

    HKEY Root() const { return root_; }
    const std::wstring& AppKey() const { return appKey_; }

private:
    HKEY root_;
    std::wstring appKey_;
};
