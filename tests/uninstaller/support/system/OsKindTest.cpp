#include "uninstaller/support/system/OsKind.h"

#include "TestFolder.h"
#include "base/Format.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/support/system/Paths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

constexpr DWORD k9x = VER_PLATFORM_WIN32_WINDOWS;
constexpr DWORD kNt = VER_PLATFORM_WIN32_NT;
constexpr BYTE kWorkstation = VER_NT_WORKSTATION;
constexpr BYTE kDomainController = VER_NT_DOMAIN_CONTROLLER;
constexpr BYTE kServer = VER_NT_SERVER;

OsVersionFacts Facts(DWORD platform, DWORD major, DWORD minor, const wchar_t* csd = L"", WORD spMajor = 0,
                     BYTE productType = kWorkstation, int native64 = 0, DWORD build = 0) {
    OsVersionFacts facts = {};
    facts.platformId = platform;
    facts.majorVersion = major;
    facts.minorVersion = minor;
    facts.buildNumber = build;
    base::CopyText(facts.csdVersion, csd);
    facts.extended = 1;
    facts.servicePackMajor = spMajor;
    facts.productType = productType;
    facts.native64 = native64;
    return facts;
}

// The facts the fake version source reports; `known` 0 makes the query fail.
OsVersionFacts g_facts;
int g_known = 1;
int FakeSource(OsVersionFacts* facts) {
    *facts = g_facts;
    return g_known;
}

class FakeOs : public ::testing::Test {
protected:
    void SetUp() override {
        g_known = 1;
        SetOsVersionSource(FakeSource);
    }
    void TearDown() override {
        SetOsVersionSource(nullptr);
        GetOsKind();
    }
    // Runs GetOsKind on the given facts, which keeps their service-pack number.
    void Show(const OsVersionFacts& facts) {
        g_facts = facts;
        GetOsKind();
    }
};

TEST(ClassifyOs, VersionTable) {
    struct Case {
        OsVersionFacts facts;
        OsKind kind;
        DWORD flags;
        int unlisted;
        int servicePack;  // -7: left untouched
    } cases[] = {
        {Facts(k9x, 4, 0), OS_WIN95, 0, 0, -7},
        {Facts(k9x, 4, 10), OS_WIN98, 0, 0, -7},
        {Facts(k9x, 4, 90), OS_WINME, 0, 0, -7},
        {Facts(0, 3, 10), OS_UNKNOWN, 0, 0, -7},
        {Facts(kNt, 4, 0, L"Service Pack 6", 6), OS_WINNT4, 0, 0, -7},
        {Facts(kNt, 5, 0, L"Service Pack 4", 4, kWorkstation, 1), OS_WIN2000, 0, 0, 4},
        {Facts(kNt, 5, 1, L"Service Pack 1", 1), OS_WINXP, 0, 0, 1},
        {Facts(kNt, 5, 1, L"Service Pack 2", 2), OS_WINXP, 0x1, 0, 2},
        {Facts(kNt, 5, 1, L"Service Pack 3", 3, kWorkstation, 1), OS_WINXP, 0x1, 0, 3},  // 5.1 is never 64-bit
        {Facts(kNt, 5, 2, L"", 0, kWorkstation, 1), OS_WINXP, 0x2, 0, 0},
        {Facts(kNt, 5, 2, L"Service Pack 1", 1, kWorkstation, 1), OS_WINXP, 0x3, 0, 1},
        {Facts(kNt, 5, 2, L"", 0, kServer), OS_WIN2003, 0, 0, 0},
        {Facts(kNt, 5, 2, L"Service Pack 2", 2, kServer, 1), OS_WIN2003, 0x3, 0, 2},
        {Facts(kNt, 5, 2, L"Service Pack 2", 2, kDomainController), OS_WINXP, 0, 0, 2},
        {Facts(kNt, 5, 3), OS_UNKNOWN, 0, 0, 0},
        {Facts(kNt, 6, 0), OS_VISTA, 0x1, 0, 0},
        {Facts(kNt, 6, 0, L"", 0, kDomainController), OS_VISTA, 0x1, 0, 0},
        {Facts(kNt, 6, 0, L"Service Pack 2", 2, kServer, 1), OS_WIN2008, 0x3, 0, 2},
        {Facts(kNt, 6, 1, L"", 0, kWorkstation, 1), OS_WIN7, 0x3, 0, 0},
        {Facts(kNt, 6, 1, L"Service Pack 1", 1, kServer), OS_WIN2008R2, 0x1, 0, 1},
        {Facts(kNt, 6, 2), OS_WIN8, 0x1, 0, 0},
        {Facts(kNt, 6, 2, L"", 0, kServer, 1), OS_WIN2012, 0x3, 0, 0},
        {Facts(kNt, 6, 3, L"", 0, kWorkstation, 1), OS_WIN8, 0x3, 1, 0},
        {Facts(kNt, 10, 0, L"", 0, kServer), OS_WIN2012, 0x1, 1, 0},
        {Facts(kNt, 10, 0, L"", 0, kDomainController), OS_WIN8, 0x1, 1, 0},
        {Facts(kNt, 6, 1, L"Service Pack "), OS_WIN7, 0x1, 0, 0},  // nothing behind the 13 characters
        {Facts(kNt, 6, 1, L"Custom Build 12"), OS_WIN7, 0x1, 0, 12},  // the prefix itself is not compared
    };
    for (const auto& c : cases) {
        DWORD flags = 0xFF;
        int unlisted = 0xFF;
        int servicePack = -7;
        const std::wstring row = base::Format(L"%d %d.%d type %d", c.facts.platformId, c.facts.majorVersion,
                                              c.facts.minorVersion, c.facts.productType);
        EXPECT_EQ(ClassifyOs(&c.facts, &flags, &unlisted, &servicePack), c.kind) << row;
        EXPECT_EQ(flags, c.flags) << row;
        EXPECT_EQ(unlisted, c.unlisted) << row;
        EXPECT_EQ(servicePack, c.servicePack) << row;
    }
}

TEST(ClassifyOs, FailedQueriesGiveUnknown) {
    DWORD flags = 0xFF;
    int unlisted = 0xFF;
    EXPECT_EQ(ClassifyOs(nullptr, &flags, &unlisted, nullptr), OS_UNKNOWN);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(unlisted, 0);
    OsVersionFacts noExtended = Facts(kNt, 5, 1);
    noExtended.extended = 0;
    EXPECT_EQ(ClassifyOs(&noExtended, nullptr, nullptr, nullptr), OS_UNKNOWN);
}

TEST_F(FakeOs, GetOsKindKeepsTheServicePack) {
    g_facts = Facts(kNt, 5, 1, L"Service Pack 3", 3);
    DWORD flags = 0;
    EXPECT_EQ(GetOsKind(&flags), OS_WINXP);
    EXPECT_EQ(flags, 0x1u);
    EXPECT_EQ(GetServicePackNumber(), 3);
    g_facts = Facts(k9x, 4, 10);
    EXPECT_EQ(GetOsKind(), OS_WIN98);
    EXPECT_EQ(GetServicePackNumber(), 3);  // untouched on Windows 9x
    g_known = 0;
    int unlisted = 5;
    EXPECT_EQ(GetOsKind(&flags, &unlisted), OS_UNKNOWN);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(unlisted, 0);
}

TEST_F(FakeOs, DescribeOsNamesKindBitsAndVersions) {
    struct Case {
        OsVersionFacts facts;
        const wchar_t* want;
    } cases[] = {
        {Facts(kNt, 6, 1, L"", 0, kWorkstation, 1, 7600),
         L"Windows 7(64bit) Service Pack 0 (OS = 6.1.7600, SP = 0.0)"},
        {Facts(kNt, 5, 1, L"Service Pack 3", 3, kWorkstation, 0, 2600),
         L"Windows XP(32bit) Service Pack 3 (OS = 5.1.2600, SP = 3.0)"},
        {Facts(kNt, 6, 3, L"", 0, kWorkstation, 1, 9600),
         L"Unknown OS(64bit) Service Pack 0 (OS = 6.3.9600, SP = 0.0)"},
        {Facts(kNt, 6, 2, L"", 0, kServer, 1, 9200), L"Windows 2012(64bit) Service Pack 0 (OS = 6.2.9200, SP = 0.0)"},
    };
    for (const auto& c : cases) {
        g_facts = c.facts;
        wchar_t text[200] = L"unchanged";
        EXPECT_EQ(DescribeOs(text, 200), 1);
        EXPECT_STREQ(text, c.want);
    }
    const size_t length = wcslen(cases[0].want);
    g_facts = cases[0].facts;
    wchar_t text[200] = L"unchanged";
    EXPECT_EQ(DescribeOs(text, length), 1);  // does not fit with its terminator
    EXPECT_STREQ(text, L"unchanged");
    EXPECT_EQ(DescribeOs(text, length + 1), 1);
    EXPECT_STREQ(text, cases[0].want);

    wcscpy(text, L"unchanged");
    g_known = 0;
    EXPECT_EQ(DescribeOs(text, 200), 0);
    EXPECT_STREQ(text, L"unchanged");
    g_known = 1;
    g_facts = Facts(k9x, 4, 0);
    g_facts.extended = 0;
    EXPECT_EQ(DescribeOs(text, 200), 0);
}

TEST_F(FakeOs, IniLabelPerWindowsVersion) {
    TestFolder folder(L"unsupport_oslabel");
    const std::wstring ini = folder.Path(L"c.ini");
    const std::wstring longLabel(140, L'L');
    const std::wstring withLongLabel = longLabel + L":7";
    struct Case {
        const wchar_t* value;  // null: no OS key
        OsKind kind;
        DWORD flags;
        int servicePack;
        std::wstring want;
    } const cases[] = {
        {L"A:XP,VISTA;B:XP_SP3", OS_WINXP, 0, 3, L"B"},  // the last match wins
        {L"A:XP,VISTA;B:XP_SP3", OS_WINXP, 0, 2, L"A"},
        {L"A:XP_SP1", OS_WINXP, 0, 4, L"A"},  // above the limit of 3 any service-pack token matches
        {L"A:XP_SP1", OS_WINXP, 0, 3, L""},
        {L"A:XP;B:XPX64_SP2", OS_WINXP, 0x2, 2, L"B"},
        {L"A:XPX64_SP1", OS_WINXP, 0x2, 3, L"A"},  // the 64-bit limit is 2
        {L"A:XPX64_SP1", OS_WINXP, 0x2, 2, L""},
        {L"A:XP", OS_WINXP, 0x2, 0, L""},
        {L"A:95;B:95", OS_WIN95, 0, 0, L"A"},  // before Windows 2000 the first match wins
        {L"A:95;B:98,ME", OS_WINME, 0, 0, L"B"},
        {L"N:nt", OS_WINNT4, 0, 0, L"N"},
        {L"A:7;B:7_SP1", OS_WIN7, 0x1, 1, L"B"},
        {L"A:7;B:7_SP1", OS_WIN7, 0x1, 0, L"A"},
        {L"A:VISTA;B:7_SP5", OS_WIN7, 0x1, 2, L"B"},
        {L"A:7_SP", OS_WIN7, 0x1, 0, L""},  // nothing behind the service-pack form
        {L"A:7_sp1", OS_WIN7, 0x1, 1, L""},  // the service-pack form is case-sensitive
        {L"a:vista", OS_VISTA, 0x1, 0, L"a"},
        {L"A:2008R2X64", OS_WIN2008R2, 0x3, 0, L"A"},
        {L"A:2K;B:2K_SP4", OS_WIN2000, 0, 4, L"B"},
        {L";;A:8,,2012;", OS_WIN2012, 0x1, 0, L"A"},
        {L"X;A:7", OS_WIN7, 0x1, 0, L""},  // an entry without ":" ends the search
        {L"A:;B:7", OS_WIN7, 0x1, 0, L""},
        {L"A:7", OS_UNKNOWN, 0, 0, L""},
        {nullptr, OS_WIN7, 0, 0, L""},
        {withLongLabel.c_str(), OS_WIN7, 0x1, 0, longLabel.substr(0, 127)},  // labels hold 127 characters
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::wstring section = base::Format(L"DRIVER_%02d", index++);
        if (c.value) ::WritePrivateProfileStringW(section.c_str(), L"OS", c.value, ini.c_str());
        Show(Facts(kNt, 6, 1, base::Format(L"Service Pack %d", c.servicePack).c_str()));
        wchar_t label[OS_LABEL_CHARS] = L"stale";
        SelectOsIniLabel(ini.c_str(), c.kind, c.flags, section.c_str(), label, OS_LABEL_CHARS);
        EXPECT_EQ(std::wstring(label), c.want) << section << L" " << (c.value ? c.value : L"(none)");
    }
    wchar_t small[4] = L"";
    ::WritePrivateProfileStringW(L"SMALL", L"OS", L"LongLabel:7", ini.c_str());
    SelectOsIniLabel(ini.c_str(), OS_WIN7, 0, L"SMALL", small, 4);
    EXPECT_STREQ(small, L"Lon");
}

TEST(MatchOsToken, NeedsAKindToken) {
    wchar_t label[8] = L"x";
    EXPECT_EQ(MatchOsToken(nullptr, L"XP", L"A", label, 8, 3), 0);
    EXPECT_STREQ(label, L"x");
    EXPECT_EQ(MatchOsToken(L"XP", L"VISTA", L"A", label, 8, 3), 1);
    EXPECT_STREQ(label, L"x");
}

TEST(GetOsKind, WineVersionSwitchShowsXp64) {
    // Wine shows the probe Windows XP 64-bit (5.2 workstation, service pack 2) by its per-program setting.
    const wchar_t* key = L"Software\\Wine\\AppDefaults\\unsupport_osprobe.exe";
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key, L"Version", REG_SZ, L"winxp64", 16), ERROR_SUCCESS);
    wchar_t probe[MAX_PATH] = {};
    ASSERT_TRUE(GetModuleFolder(probe, MAX_PATH));
    AppendPath(probe, MAX_PATH, L"unsupport_osprobe.exe");
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(::CreateProcessW(probe, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    base::UniqueHandle processHandle(process.hProcess);
    base::UniqueHandle threadHandle(process.hThread);
    ASSERT_EQ(::WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key);
    EXPECT_EQ(code & 0xFF, static_cast<DWORD>(OS_WINXP));
    EXPECT_EQ((code >> 8) & 0xFF, OSFLAG_SERVICE_PACK_LEVEL | OSFLAG_64BIT);
    EXPECT_EQ(code >> 16, 2u);
}

TEST(GetOsKind, RunningSystemIsDescribed) {
    DWORD flags = 0;
    const OsKind kind = GetOsKind(&flags);
    EXPECT_GE(kind, OS_WIN2000);
    EXPECT_TRUE(flags & OSFLAG_64BIT);  // this program is 64-bit
    EXPECT_EQ(IsNative64Bit(), 1);
    wchar_t text[200] = {};
    EXPECT_EQ(DescribeOs(text, 200), 1);
    EXPECT_NE(wcsstr(text, L"(64bit) Service Pack "), nullptr) << text;
}

}  // namespace
