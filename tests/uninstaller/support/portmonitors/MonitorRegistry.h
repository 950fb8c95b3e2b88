// A printer port monitor's registry key of the tests' own under HKEY_LOCAL_MACHINE
// "...\Control\Print\Monitors", with the port keys a test gives it; removed with
// everything below it at the end. Keys of other monitors are never touched.
#pragma once

#include <windows.h>

#include <string>

class TestMonitorKey {
public:
    explicit TestMonitorKey(const wchar_t* tag);
    ~TestMonitorKey();
    TestMonitorKey(const TestMonitorKey&) = delete;
    TestMonitorKey& operator=(const TestMonitorKey&) = delete;

    // "ZvTestMon<tag>_<process id>".
    const std::wstring& name() const { return name_; }
    // A port without a PrintMode value, with a DWORD one, or with one of another type.
    void AddPortKey(const std::wstring& port) const;
    void AddPortKey(const std::wstring& port, DWORD printMode) const;
    void AddPortKeyWithTextMode(const std::wstring& port, const wchar_t* printMode) const;
    bool Exists() const;

private:
    std::wstring PortPath(const std::wstring& port) const;
    std::wstring name_;
    std::wstring path_;
};
