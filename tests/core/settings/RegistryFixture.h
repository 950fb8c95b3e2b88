// A registry key of this test program's own under HKEY_CURRENT_USER, emptied before
// and removed after each test: other test programs run in the same Wine prefix at the
// same time.
#pragma once

#include "core/settings/RegistryProfile.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// One stored value as the registry holds it.
struct RawValue {
    bool found = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
    bool operator==(const RawValue&) const = default;
};

inline void PrintTo(const RawValue& v, std::ostream* os) {
    if (!v.found) {
        *os << "(missing)";
        return;
    }
    *os << "type " << v.type << ", " << ::testing::PrintToString(v.bytes);
}

class RegistryFixture : public ::testing::Test {
protected:
    static constexpr wchar_t kAppKey[] = L"Software\\Corvell Tests\\core_settings_tests";

    void SetUp() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, kAppKey); }
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, kAppKey); }

    RegistryProfile Profile() const { return RegistryProfile(HKEY_CURRENT_USER, kAppKey); }

    // Raw access, so the tests check the stored layout rather than our own reader.
    static std::wstring SectionPath(const wchar_t* section) { return std::wstring(kAppKey) + L"\\" + section; }

    void PutRaw(const wchar_t* section, const std::wstring& entry, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, SectionPath(section).c_str(), 0, nullptr, 0, KEY_WRITE,
                                    nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(::RegSetValueExW(key, entry.c_str(), 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        ::RegCloseKey(key);
    }
    void PutDword(const wchar_t* section, const std::wstring& entry, DWORD value) {
        PutRaw(section, entry, REG_DWORD, &value, sizeof value);
    }
    void PutString(const wchar_t* section, const std::wstring& entry, const std::wstring& value) {
        PutRaw(section, entry, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }

    static RawValue GetRaw(const wchar_t* section, const std::wstring& entry) {
        RawValue v;
        DWORD size = 0;
        if (::RegGetValueW(HKEY_CURRENT_USER, SectionPath(section).c_str(), entry.c_str(),
                           RRF_RT_ANY | RRF_NOEXPAND, &v.type, nullptr, &size) != ERROR_SUCCESS) {
            return v;
        }
        v.bytes.resize(size);
        v.found = ::RegGetValueW(HKEY_CURRENT_USER, SectionPath(section).c_str(), entry.c_str(),
                                 RRF_RT_ANY | RRF_NOEXPAND, &v.type, size ? v.bytes.data() : nullptr,
                                 &size) == ERROR_SUCCESS;
        v.bytes.resize(size);
        return v;
    }
    static RawValue Dword(DWORD value) {
        RawValue v{true, REG_DWORD, std::vector<BYTE>(4)};
        memcpy(v.bytes.data(), &value, 4);
        return v;
    }
    static RawValue Sz(const std::wstring& text) {
        RawValue v{true, REG_SZ, std::vector<BYTE>((text.size() + 1) * sizeof(wchar_t))};
        memcpy(v.bytes.data(), text.c_str(), v.bytes.size());
        return v;
    }
};

