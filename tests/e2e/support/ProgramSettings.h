// A program's settings in the registry that the test and the program share (one Wine
// prefix): HKEY_CURRENT_USER\Software\Corvell\<program>\<section>, where <program> is
// the executable's base name. Read and written with the registry calls themselves,
// not the program's own code, so a fault there cannot hide itself.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace e2e {

class ProgramSettings {
public:
    explicit ProgramSettings(std::wstring program);

    // Removes every setting, as on a first run.
    bool Clear() const;
    bool WriteDword(const wchar_t* section, const wchar_t* name, DWORD value) const;
    std::optional<DWORD> ReadDword(const wchar_t* section, const wchar_t* name) const;
    std::optional<std::wstring> ReadString(const wchar_t* section, const wchar_t* name) const;

private:
    std::wstring key_;
};

// The screen's logical pixels per inch that programs started while it lives see
// (HKCU\Control Panel\Desktop LogPixels); the value before is put back afterwards.
class ScopedLogPixels {
public:
    explicit ScopedLogPixels(DWORD dpi);
    ~ScopedLogPixels();
    ScopedLogPixels(const ScopedLogPixels&) = delete;
    ScopedLogPixels& operator=(const ScopedLogPixels&) = delete;

private:
    std::optional<DWORD> previous_;
};

}  // namespace e2e
