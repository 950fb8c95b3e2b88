// An INI file in the temporary folder, written byte for byte and deleted at the end.
#pragma once

#include <string>
#include <string_view>

class TempIniFile {
public:
    // UTF-16 little-endian text with its byte-order mark.
    static TempIniFile Utf16(std::wstring_view text);
    // 8-bit text as it stands (the ANSI code page).
    static TempIniFile Ansi(std::string_view text);

    TempIniFile(TempIniFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    TempIniFile(const TempIniFile&) = delete;
    TempIniFile& operator=(const TempIniFile&) = delete;
    ~TempIniFile();

    const wchar_t* path() const { return path_.c_str(); }

private:
    explicit TempIniFile(const std::string& bytes);
    std::wstring path_;
};
