#include "TempIniFile.h"

#include "base/Format.h"

#include <windows.h>

TempIniFile::TempIniFile(const std::string& bytes) {
    static int counter = 0;
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    path_ = base::Format(L"%sunsupport_%u_%d.ini", folder, ::GetCurrentProcessId(), ++counter);
    HANDLE file = ::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
    // The profile functions cache files; start every test from what is on disk.
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, path_.c_str());
}

TempIniFile::~TempIniFile() {
    if (!path_.empty()) ::DeleteFileW(path_.c_str());
}

TempIniFile TempIniFile::Utf16(std::wstring_view text) {
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    return TempIniFile(bytes);
}

TempIniFile TempIniFile::Ansi(std::string_view text) { return TempIniFile(std::string(text)); }
