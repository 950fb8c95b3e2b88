#include "uninstaller/support/system/OsKind.h"

#include "base/Format.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/support/ini/IniList.h"
#include "uninstaller/support/system/SystemFunction.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <string>
#include <string_view>

namespace {

OsVersionSource g_source = nullptr;
// Rewritten by every GetOsKind; the user-interface thread and the worker write the same value.
std::atomic<int> g_servicePackNumber{0};

const wchar_t* const kOsNames[] = {
    L"Unknown OS",    L"Windows 95",   L"Windows 98",     L"Windows ME", L"Windows NT",
    L"Windows 2000",  L"Windows XP",   L"Windows 2003",   L"Windows Vista",
    L"Windows 2008",  L"Windows 7",    L"Windows 2008R2", L"Windows 8",  L"Windows 2012",
};

// The INI token of each kind from Windows 2000 on, without and with 64-bit Windows, and the
// service-pack number above which every service-pack token of the kind matches.
struct KindTokens {
    const wchar_t* token32;
    const wchar_t* token64;
    int limit32;
    int limit64;
};
const KindTokens kKindTokens[] = {
    {L"2K", L"2K", 4, 4},              // OS_WIN2000
    {L"XP", L"XPX64", 3, 2},           // OS_WINXP
    {L"2003", L"2003X64", 1, 1},       // OS_WIN2003
    {L"VISTA", L"VISTAX64", 1, 1},     // OS_VISTA
    {L"2008", L"2008X64", 1, 1},       // OS_WIN2008
    {L"7", L"7X64", 1, 1},             // OS_WIN7
    {L"2008R2", L"2008R2X64", 1, 1},   // OS_WIN2008R2
    {L"8", L"8X64", 1, 1},             // OS_WIN8
    {L"2012", L"2012X64", 1, 1},       // OS_WIN2012
};
const wchar_t* const kOldKindTokens[] = {L"95", L"98", L"ME", L"NT"};

// "Service Pack 3" gives 3: the number behind the first 13 characters, whatever they are.
int ServicePackNumberOf(const wchar_t* csdVersion) {
    const std::wstring_view text = base::FieldText(csdVersion, 128);
    if (text.size() <= 13) return 0;
    return static_cast<int>(wcstol(std::wstring(text.substr(13)).c_str(), nullptr, 10));
}

}  // namespace

void SetOsVersionSource(OsVersionSource source) { g_source = source; }

int QueryOsVersion(OsVersionFacts* facts) {
    if (facts == nullptr) return 0;
    if (g_source) return g_source(facts);
    *facts = {};
    OSVERSIONINFOW basic = {};
    basic.dwOSVersionInfoSize = sizeof(basic);
    if (!::GetVersionExW(&basic)) return 0;
    facts->platformId = basic.dwPlatformId;
    facts->majorVersion = basic.dwMajorVersion;
    facts->minorVersion = basic.dwMinorVersion;
    facts->buildNumber = basic.dwBuildNumber;
    base::CopyText(facts->csdVersion, base::FieldText(basic.szCSDVersion));
    OSVERSIONINFOEXW extended = {};
    extended.dwOSVersionInfoSize = sizeof(extended);
    if (::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&extended))) {
        facts->extended = 1;
        facts->servicePackMajor = extended.wServicePackMajor;
        facts->servicePackMinor = extended.wServicePackMinor;
        facts->productType = extended.wProductType;
    }
    facts->native64 = IsNative64Bit();
    return 1;
}

OsKind ClassifyOs(const OsVersionFacts* facts, DWORD* osFlags, int* unlistedVersion, int* servicePackNumber) {
    if (osFlags) *osFlags = 0;
    if (unlistedVersion) *unlistedVersion = 0;
    if (facts == nullptr) return OS_UNKNOWN;
    if (facts->platformId == VER_PLATFORM_WIN32_WINDOWS)
        return facts->minorVersion == 0 ? OS_WIN95 : facts->minorVersion == 90 ? OS_WINME : OS_WIN98;
    if (facts->platformId != VER_PLATFORM_WIN32_NT) return OS_UNKNOWN;
    if (facts->majorVersion == 4) return OS_WINNT4;
    if (!facts->extended) return OS_UNKNOWN;

    const bool server = facts->productType == VER_NT_SERVER;
    const bool domainController = facts->productType == VER_NT_DOMAIN_CONTROLLER;
    const DWORD major = facts->majorVersion;
    const DWORD minor = facts->minorVersion;
    OsKind kind = OS_UNKNOWN;
    DWORD flags = 0;
    int unlisted = 0;
    if (major == 5) {
        if (minor == 0) {
            kind = OS_WIN2000;
        } else if (minor == 1) {
            kind = OS_WINXP;
            if (facts->servicePackMajor >= 2) flags |= OSFLAG_SERVICE_PACK_LEVEL;
        } else if (minor == 2) {
            kind = server ? OS_WIN2003 : OS_WINXP;  // 5.2 workstation: XP 64-bit
            if (!domainController && facts->servicePackMajor >= 1) flags |= OSFLAG_SERVICE_PACK_LEVEL;
            if (facts->native64) flags |= OSFLAG_64BIT;
        }
    } else {
        if (major == 6 && minor == 0)
            kind = server ? OS_WIN2008 : OS_VISTA;
        else if (major == 6 && minor == 1)
            kind = server ? OS_WIN2008R2 : OS_WIN7;
        else
            kind = server ? OS_WIN2012 : OS_WIN8;
        unlisted = !(major == 6 && minor <= 2);
        flags |= OSFLAG_SERVICE_PACK_LEVEL;
        if (facts->native64) flags |= OSFLAG_64BIT;
    }
    if (osFlags) *osFlags = flags;
    if (unlistedVersion) *unlistedVersion = unlisted;
    if (servicePackNumber) *servicePackNumber = ServicePackNumberOf(facts->csdVersion);
    return kind;
}

OsKind GetOsKind(DWORD* osFlags, int* unlistedVersion) {
    OsVersionFacts facts = {};
    const int known = QueryOsVersion(&facts);
    int servicePack = g_servicePackNumber;
    const OsKind kind = ClassifyOs(known ? &facts : nullptr, osFlags, unlistedVersion, &servicePack);
    g_servicePackNumber = servicePack;
    return kind;
}

int GetServicePackNumber() { return g_servicePackNumber; }

int IsNative64Bit() {
    base::UniqueModule kernel(::LoadLibraryW(L"Kernel32.dll"));
    if (!kernel) return 0;
    using Function = void(WINAPI*)(SYSTEM_INFO*);
    const auto getInfo = FindSystemFunction<Function>(kernel.Get(), "GetNativeSystemInfo");
    if (getInfo == nullptr) return 0;
    SYSTEM_INFO info = {};
    getInfo(&info);
    switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_IA64:
    case PROCESSOR_ARCHITECTURE_AMD64:
    case PROCESSOR_ARCHITECTURE_IA32_ON_WIN64:
        return 1;
    default:
        return 0;
    }
}

int DescribeOs(wchar_t* text, size_t capacity) {
    DWORD flags = 0;
    int unlisted = 0;
    const OsKind kind = GetOsKind(&flags, &unlisted);
    const wchar_t* name = kind >= OS_WIN95 && kind <= OS_WIN2012 && !unlisted ? kOsNames[kind] : kOsNames[0];
    OsVersionFacts facts = {};
    if (!QueryOsVersion(&facts) || !facts.extended) return 0;
    const std::wstring description =
        base::Format(L"%s(%sbit) Service Pack %d (OS = %d.%d.%d, SP = %d.%d)", name,
                     (flags & OSFLAG_64BIT) ? L"64" : L"32", GetServicePackNumber(), facts.majorVersion,
                     facts.minorVersion, facts.buildNumber, facts.servicePackMajor, facts.servicePackMinor);
    if (text && description.size() < capacity) wmemcpy(text, description.c_str(), description.size() + 1);
    return 1;
}

void SelectOsIniLabel(const wchar_t* iniPath, OsKind kind, DWORD osFlags, const wchar_t* section, wchar_t* label,
                      size_t labelCapacity) {
    if (section == nullptr || label == nullptr || labelCapacity == 0) return;
    label[0] = 0;
    if (iniPath == nullptr) return;
    wchar_t value[260] = {};
    ::GetPrivateProfileStringW(section, L"OS", L"", value, 260, iniPath);
    if (value[0] == 0) return;
    const bool old = kind >= OS_WIN95 && kind <= OS_WINNT4;
    const bool listed = kind >= OS_WIN2000 && kind <= OS_WIN2012;
    if (!old && !listed) return;

    for (std::wstring_view entry : SplitFields(value, L';')) {
        const size_t colon = entry.find(L':');
        if (colon == std::wstring_view::npos || colon + 1 == entry.size()) return;
        const std::wstring entryLabel(entry.substr(0, std::min<size_t>(colon, OS_LABEL_CHARS - 1)));
        for (std::wstring_view token : SplitFields(entry.substr(colon + 1), L',')) {
            const std::wstring entryToken(token);
            if (old) {
                // Windows 95 to NT 4: the first entry that names the kind wins.
                if (_wcsicmp(entryToken.c_str(), kOldKindTokens[kind - OS_WIN95]) == 0) {
                    base::CopyText(label, labelCapacity, entryLabel);
                    return;
                }
            } else {
                // Later kinds: every entry is looked at and the last match wins.
                const KindTokens& tokens = kKindTokens[kind - OS_WIN2000];
                const bool is64 = (osFlags & OSFLAG_64BIT) != 0;
                MatchOsToken(is64 ? tokens.token64 : tokens.token32, entryToken.c_str(), entryLabel.c_str(), label,
                             labelCapacity, is64 ? tokens.limit64 : tokens.limit32);
            }
        }
    }
}

int MatchOsToken(const wchar_t* kindToken, const wchar_t* entryToken, const wchar_t* entryLabel, wchar_t* label,
                 size_t labelCapacity, int servicePackLimit) {
    if (kindToken == nullptr) return 0;
    if (entryToken == nullptr || entryLabel == nullptr || label == nullptr) return 1;
    if (_wcsicmp(entryToken, kindToken) == 0) {
        base::CopyText(label, labelCapacity, entryLabel);
        return 1;
    }
    const std::wstring form = base::Format(L"%s_SP", kindToken);
    if (wcsstr(entryToken, form.c_str()) != nullptr && wcslen(entryToken) > form.size()) {
        const int servicePack = GetServicePackNumber();
        const bool sameServicePack = wcstol(entryToken + form.size(), nullptr, 10) == servicePack;
        // Above the last service pack the INI knows of, any service-pack entry of the kind applies.
        if (sameServicePack || servicePack > servicePackLimit) base::CopyText(label, labelCapacity, entryLabel);
    }
    return 1;
}
