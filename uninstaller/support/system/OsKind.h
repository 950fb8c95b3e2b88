// Classification of the running Windows version. The program runs on every Windows
// from 95 on and decides by the version itself instead of probing for features.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

enum OsKind : uint16_t {
    OS_UNKNOWN = 0,
    OS_WIN95 = 1,
    OS_WIN98 = 2,
    OS_WINME = 3,
    OS_WINNT4 = 4,
    OS_WIN2000 = 5,
    OS_WINXP = 6,
    OS_WIN2003 = 7,
    OS_VISTA = 8,
    OS_WIN2008 = 9,
    OS_WIN7 = 10,
    OS_WIN2008R2 = 11,
    OS_WIN8 = 12,
    OS_WIN2012 = 13,
};

// Bits of OsFlags.
constexpr DWORD OSFLAG_SERVICE_PACK_LEVEL = 0x1;  // gates the firewall step on XP and 2003
constexpr DWORD OSFLAG_64BIT = 0x2;

// Labels in an INI "OS" value hold at most this many characters with the terminator.
constexpr size_t OS_LABEL_CHARS = 128;

// What the version queries report. `extended` is 1 when the extended record
// (service pack and product type) could be read.
struct OsVersionFacts {
    DWORD platformId;
    DWORD majorVersion;
    DWORD minorVersion;
    DWORD buildNumber;
    wchar_t csdVersion[128];
    int extended;
    WORD servicePackMajor;
    WORD servicePackMinor;
    BYTE productType;
    int native64;  // IsNative64Bit of the running system
};

// Fills the facts; 0 when the version cannot be queried at all. Tests replace the
// source to classify versions the test machine does not run.
using OsVersionSource = int (*)(OsVersionFacts* facts);
void SetOsVersionSource(OsVersionSource source);  // null: the running system
int QueryOsVersion(OsVersionFacts* facts);

// Pure classification. `facts` null means the version query failed. The service-pack
// number is written only on the NT path from 5.0 on; every other out is always written.
OsKind ClassifyOs(const OsVersionFacts* facts, DWORD* osFlags, int* unlistedVersion, int* servicePackNumber);

// Classifies the running system and keeps its service-pack number for DescribeOs and
// SelectOsIniLabel. Either out may be null.
OsKind GetOsKind(DWORD* osFlags = nullptr, int* unlistedVersion = nullptr);
int GetServicePackNumber();

int IsNative64Bit();

// "Windows 7(64bit) Service Pack 1 (OS = 6.1.7601, SP = 1.0)"; 0 when the extended
// version query fails (output unchanged). Copied only when it fits.
int DescribeOs(wchar_t* text, size_t capacity);

// The label of the section's "OS" key that matches this Windows, or an empty label.
void SelectOsIniLabel(const wchar_t* iniPath, OsKind kind, DWORD osFlags, const wchar_t* section, wchar_t* label,
                      size_t labelCapacity);
// One token of an "OS" entry against the kind token; 0 only without a kind token.
int MatchOsToken(const wchar_t* kindToken, const wchar_t* entryToken, const wchar_t* entryLabel, wchar_t* label,
                 size_t labelCapacity, int servicePackLimit);
