#include "MonitorRegistry.h"

#include "base/Format.h"
#include "uninstaller/support/portmonitors/PortMonitorKeys.h"

#include <gtest/gtest.h>

#include <cwchar>

TestMonitorKey::TestMonitorKey(const wchar_t* tag)
    : name_(base::Format(L"ZvTestMon%s_%u", tag, ::GetCurrentProcessId())),
      path_(std::wstring(PRINT_MONITORS_KEY) + L"\\" + name_) {
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, path_.c_str());
    HKEY key = nullptr;
    EXPECT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (key) ::RegCloseKey(key);
}

TestMonitorKey::~TestMonitorKey() { ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, path_.c_str()); }

std::wstring TestMonitorKey::PortPath(const std::wstring& port) const { return path_ + L"\\Ports\\" + port; }

void TestMonitorKey::AddPortKey(const std::wstring& port) const {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, PortPath(port).c_str(), 0, nullptr, 0,
                                KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
}

void TestMonitorKey::AddPortKey(const std::wstring& port, DWORD printMode) const {
    ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, PortPath(port).c_str(), L"PrintMode", REG_DWORD, &printMode,
                                sizeof(printMode)),
              ERROR_SUCCESS);
}

void TestMonitorKey::AddPortKeyWithTextMode(const std::wstring& port, const wchar_t* printMode) const {
    ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, PortPath(port).c_str(), L"PrintMode", REG_SZ, printMode,
                                static_cast<DWORD>((std::wcslen(printMode) + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

bool TestMonitorKey::Exists() const {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}
