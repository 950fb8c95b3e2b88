// A fixture for tests that drive the stand-in Kovrel.dll: a folder of its own for the
// scenario file and the call log, named to the library through the environment, which
// it reads at every call.
#pragma once

#include "base/Format.h"
#include "base/Handle.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// An IPv4 address in network byte order, as the library takes and delivers it.
inline DWORD Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const uint8_t bytes[4] = {a, b, c, d};
    DWORD v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

class ScenarioFixture : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0u);
        // Process ids repeat across runs, so a folder that a crashed run left behind is
        // passed over rather than taken as a failure.
        static unsigned count = 0;
        for (;;) {
            folder_ = base::Format(std::wstring_view(L"%skovrel_scenario_%u_%u"), temp, ::GetCurrentProcessId(),
                                   ++count);
            if (::CreateDirectoryW(folder_.c_str(), nullptr)) break;
            ASSERT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        }
        scenario_ = folder_ + L"\\scenario.ini";
        log_ = folder_ + L"\\calls.log";
        ::SetEnvironmentVariableW(L"KOVREL_SCENARIO", scenario_.c_str());
        ::SetEnvironmentVariableW(L"KOVREL_CALL_LOG", log_.c_str());
    }

    void TearDown() override {
        ::SetEnvironmentVariableW(L"KOVREL_SCENARIO", nullptr);
        ::SetEnvironmentVariableW(L"KOVREL_CALL_LOG", nullptr);
        WIN32_FIND_DATAW data;
        HANDLE find = ::FindFirstFileW((folder_ + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                ::DeleteFileW((folder_ + L"\\" + data.cFileName).c_str());
            } while (::FindNextFileW(find, &data));
            ::FindClose(find);
        }
        ::RemoveDirectoryW(folder_.c_str());
    }

    // Every write gets a last-write time of its own, so the library sees a change
    // however coarse the file system's clock is.
    static void WriteFileBytes(const std::wstring& path, const void* data, size_t size) {
        base::UniqueHandle file(
            ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        DWORD written = 0;
        ASSERT_TRUE(::WriteFile(file.Get(), data, static_cast<DWORD>(size), &written, nullptr));
        static ULONGLONG stamp = 0;
        if (stamp == 0) {
            FILETIME now;
            ::GetSystemTimeAsFileTime(&now);
            stamp = static_cast<ULONGLONG>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
        }
        stamp += 10000000;
        FILETIME ft{static_cast<DWORD>(stamp), static_cast<DWORD>(stamp >> 32)};
        ASSERT_TRUE(::SetFileTime(file.Get(), nullptr, nullptr, &ft));
    }

    void WriteScenario(const std::string& text) { WriteScenarioTo(scenario_, text); }
    static void WriteScenarioTo(const std::wstring& path, const std::string& text) {
        WriteFileBytes(path, text.data(), text.size());
    }

    // The call log's lines without their CR LF; every line must be complete.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        base::UniqueHandle file(::CreateFileW(log_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
        if (!file) return lines;
        std::string text(::GetFileSize(file.Get(), nullptr), '\0');
        DWORD read = 0;
        EXPECT_TRUE(::ReadFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr));
        size_t start = 0, end;
        while ((end = text.find("\r\n", start)) != std::string::npos) {
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        EXPECT_EQ(start, text.size()) << "unterminated last line";
        return lines;
    }

    void ClearLog() { ::DeleteFileW(log_.c_str()); }

    std::wstring folder_, scenario_, log_;
};
