#include "uninstaller/support/drivers/DriverInf.h"

#include "TestFolder.h"
#include "uninstaller/support/system/OsKind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The parts every case shares: the version, the strings and a plain [Manufacturer].
const std::string kHead =
    "[Version]\r\nSignature=\"$WINDOWS NT$\"\r\nClass=System\r\n"
    "ClassGuid={4d36e97d-e325-11ce-bfc1-08002be10318}\r\nDriverVer=04/05/2013,1.2.3.4\r\n"
    "[Strings]\r\nMfg=\"Corvell\"\r\nDev=\"Device\"\r\nDisk=\"Disk\"\r\n";
const std::string kPlainBody =
    "[Manufacturer]\r\n%Mfg%=Models\r\n"
    "[Models]\r\n%Dev%=Install,ROOT\\ZVPLAIN\r\n"
    "[Install]\r\nCopyFiles=Files\r\n"
    "[Install.Services]\r\nAddService=zvplain,2,Svc\r\n"
    "[Files]\r\nzvplain.sys\r\n"
    "[SourceDisksNames]\r\n1=%Disk%,,,\\media\r\n"
    "[SourceDisksFiles]\r\nzvplain.sys=1\r\n";

struct Expected {
    std::wstring service;
    std::wstring relativePath;  // below the INF's folder
};

struct ParseCase {
    const char* what;
    DWORD osFlags;
    const wchar_t* targetOs;
    std::string body;
    std::wstring hardwareId;
    std::vector<Expected> entries;
};

class DriverInf : public ::testing::Test {
protected:
    std::wstring Write(const std::string& body) {
        folder_.WriteFile(L"driver.inf", kHead + body);
        return folder_.Path(L"driver.inf");
    }
    TestFolder folder_{L"unsupport_driverinf"};
};

TEST_F(DriverInf, ParsesClassIdServicesAndFilePaths) {
    const ParseCase cases[] = {
        {"plain sections, media folder from [SourceDisksNames]", 0, L"", kPlainBody, L"ROOT\\ZVPLAIN",
         {{L"zvplain", L"media\\zvplain.sys"}}},
        {"the models section decorated with the target", 0, L"NTamd64",
         "[Manufacturer]\r\n%Mfg%=Models,NTamd64\r\n"
         "[Models]\r\n%Dev%=Old,ROOT\\ZVOLD\r\n"
         "[Models.NTamd64]\r\n%Dev%=Install,ROOT\\ZV64\r\n%Dev%=Install,ROOT\\ZVSECOND\r\n"
         "[Install]\r\nCopyFiles=Files\r\n[Install.Services]\r\nAddService=zv64,2,Svc\r\n"
         "[Files]\r\nzv64.sys\r\n[SourceDisksFiles]\r\nzv64.sys=1\r\n[SourceDisksNames]\r\n1=%Disk%\r\n",
         L"ROOT\\ZV64",
         {{L"zv64", L"zv64.sys"}}},
        {"the .NT install section when it copies files", 0, L"",
         "[Manufacturer]\r\n%Mfg%=Models\r\n[Models]\r\n%Dev%=Install,ROOT\\ZVNT\r\n"
         "[Install]\r\nCopyFiles=OldFiles\r\n[Install.Services]\r\nAddService=zvold,2,Svc\r\n"
         "[Install.NT]\r\nCopyFiles=NtFiles\r\n[Install.NT.Services]\r\nAddService=zvnt,2,Svc\r\n"
         "[OldFiles]\r\nzvold.sys\r\n[NtFiles]\r\nzvnt.sys\r\n"
         "[SourceDisksFiles]\r\nzvnt.sys=1\r\nzvold.sys=1\r\n[SourceDisksNames]\r\n1=%Disk%\r\n",
         L"ROOT\\ZVNT",
         {{L"zvnt", L"zvnt.sys"}}},
        {"a .NT section without CopyFiles leaves the plain one", 0, L"",
         "[Manufacturer]\r\n%Mfg%=Models\r\n[Models]\r\n%Dev%=Install,ROOT\\ZVNT\r\n"
         "[Install]\r\nCopyFiles=Files\r\n[Install.Services]\r\nAddService=zvplain,2,Svc\r\n"
         "[Install.NT]\r\nAddReg=Nothing\r\n"
         "[Files]\r\nzvplain.sys\r\n[SourceDisksFiles]\r\nzvplain.sys=1\r\n[SourceDisksNames]\r\n1=%Disk%\r\n",
         L"ROOT\\ZVNT",
         {{L"zvplain", L"zvplain.sys"}}},
        {"64-bit: .amd64 sections first, the plain ones for what they lack", OSFLAG_64BIT, L"",
         "[Manufacturer]\r\n%Mfg%=Models\r\n[Models]\r\n%Dev%=Install,ROOT\\ZVARCH\r\n"
         "[Install]\r\nCopyFiles=Files\r\n[Install.Services]\r\nAddService=one,2,Svc\r\nAddService=two,2,Svc\r\n"
         "AddService=three,2,Svc\r\n"
         "[Files]\r\nfirst.sys\r\nsecond.sys,,,2\r\nthird.sys\r\n"
         "[SourceDisksFiles.amd64]\r\nfirst.sys=2\r\n[SourceDisksFiles.x86]\r\nsecond.sys=3\r\n"
         "[SourceDisksFiles]\r\nfirst.sys=1\r\nsecond.sys=1\r\nthird.sys=9\r\n"
         "[SourceDisksNames.amd64]\r\n2=%Disk%,,,amd64\r\n"
         "[SourceDisksNames.x86]\r\n3=%Disk%,,,x86\r\n"
         "[SourceDisksNames]\r\n1=%Disk%,,,common\r\n2=%Disk%,,,wrong\r\n",
         L"ROOT\\ZVARCH",
         {{L"one", L"amd64\\first.sys"}, {L"two", L"common\\second.sys"}, {L"three", L"third.sys"}}},
        {"services only from AddService lines", 0, L"",
         "[Manufacturer]\r\n%Mfg%=Models\r\n[Models]\r\n%Dev%=Install,ROOT\\ZVSVC\r\n"
         "[Install]\r\nCopyFiles=Files\r\n"
         "[Install.Services]\r\nAddService=one,2,Svc\r\nDelService=stranger\r\n"
         "AddService=two,2,Svc\r\n"
         "[Files]\r\nfirst.sys\r\nsecond.sys\r\n[SourceDisksFiles]\r\nfirst.sys=1\r\nsecond.sys=1\r\n"
         "[SourceDisksNames]\r\n1=%Disk%\r\n",
         L"ROOT\\ZVSVC",
         {{L"one", L"first.sys"}, {L"two", L"second.sys"}}},
        {"32-bit: the .x86 sections", 0, L"",
         "[Manufacturer]\r\n%Mfg%=Models\r\n[Models]\r\n%Dev%=Install,ROOT\\ZVARCH\r\n"
         "[Install]\r\nCopyFiles=Files\r\n[Install.Services]\r\nAddService=one,2,Svc\r\nAddService=two,2,Svc\r\n"
         "[Files]\r\nfirst.sys\r\nsecond.sys\r\n"
         "[SourceDisksFiles.amd64]\r\nfirst.sys=2\r\n[SourceDisksFiles.x86]\r\nsecond.sys=3\r\n"
         "[SourceDisksFiles]\r\nfirst.sys=1\r\nsecond.sys=1\r\n"
         "[SourceDisksNames.amd64]\r\n2=%Disk%,,,amd64\r\n[SourceDisksNames.x86]\r\n3=%Disk%,,,x86\r\n"
         "[SourceDisksNames]\r\n1=%Disk%,,,common\r\n",
         L"ROOT\\ZVARCH",
         {{L"one", L"common\\first.sys"}, {L"two", L"x86\\second.sys"}}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring inf = Write(c.body);
        DriverFileEntry entries[3] = {};
        wchar_t className[DRIVER_CLASS_CHARS] = {};
        wchar_t hardwareId[DRIVER_ID_CHARS] = {};
        int filled = -1;
        ASSERT_TRUE(ParseDriverInf(c.osFlags, inf.c_str(), c.targetOs, className, hardwareId, entries, 3, &filled));
        EXPECT_STREQ(className, L"System");
        EXPECT_EQ(hardwareId, c.hardwareId);
        ASSERT_EQ(filled, static_cast<int>(c.entries.size()));
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(std::wstring(entries[i].serviceName), c.entries[i].service);
            EXPECT_EQ(std::wstring(entries[i].sysPath), folder_.Path(c.entries[i].relativePath));
        }
    }
}

TEST_F(DriverInf, MissingSectionOrLineFailsTheParse) {
    const struct {
        const char* what;
        const wchar_t* targetOs;
        std::string body;
    } cases[] = {
        {"no [Manufacturer]", L"", "[Models]\r\n%Dev%=Install,ROOT\\X\r\n"},
        {"the decorated models section is missing", L"NTia64", kPlainBody},
        {"no hardware id on the models line", L"",
         "[Manufacturer]\r\n%Mfg%=Models\r\n[Models]\r\n%Dev%=Install\r\n"},
        {"no .Services section", L"",
         "[Manufacturer]\r\n%Mfg%=Models\r\n[Models]\r\n%Dev%=Install,ROOT\\X\r\n"
         "[Install]\r\nCopyFiles=Files\r\n[Files]\r\nx.sys\r\n[SourceDisksFiles]\r\nx.sys=1\r\n"},
        {"no CopyFiles line", L"",
         "[Manufacturer]\r\n%Mfg%=Models\r\n[Models]\r\n%Dev%=Install,ROOT\\X\r\n"
         "[Install]\r\nAddReg=Nothing\r\n[Install.Services]\r\nAddService=x,2,Svc\r\n"},
        {"the file-list section is missing", L"",
         "[Manufacturer]\r\n%Mfg%=Models\r\n[Models]\r\n%Dev%=Install,ROOT\\X\r\n"
         "[Install]\r\nCopyFiles=Files\r\n[Install.Services]\r\nAddService=x,2,Svc\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring inf = Write(c.body);
        DriverFileEntry entries[2] = {};
        wchar_t className[DRIVER_CLASS_CHARS] = {};
        wchar_t hardwareId[DRIVER_ID_CHARS] = {};
        int filled = -1;
        EXPECT_FALSE(ParseDriverInf(0, inf.c_str(), c.targetOs, className, hardwareId, entries, 2, &filled));
        EXPECT_EQ(filled, 0);
    }
}

TEST_F(DriverInf, CountsTheSourceFileSectionsAsTheParserReadsThem) {
    const struct {
        const char* what;
        DWORD osFlags;
        std::string body;
        int count;
    } cases[] = {
        {"plain section", OSFLAG_64BIT, kPlainBody, 1},
        {"only the 64-bit section, on 64-bit Windows", OSFLAG_64BIT, "[SourceDisksFiles.amd64]\r\nx.sys=1\r\n", 1},
        {"only the 64-bit section, on 32-bit Windows", 0, "[SourceDisksFiles.amd64]\r\nx.sys=1\r\n", -1},
        {"only the 32-bit section", 0, "[SourceDisksFiles.x86]\r\nx.sys=1\r\ny.sys=1\r\n", 2},
        {"empty plain section beside the decorated one", OSFLAG_64BIT,
         "[SourceDisksFiles]\r\n[SourceDisksFiles.amd64]\r\nx.sys=1\r\n", 1},
        {"the other architecture's lines do not count", 0,
         "[SourceDisksFiles]\r\n[SourceDisksFiles.amd64]\r\nx.sys=1\r\n", 0},
        {"the larger of both", OSFLAG_64BIT,
         "[SourceDisksFiles]\r\nx.sys=1\r\ny.sys=1\r\n[SourceDisksFiles.amd64]\r\nx.sys=2\r\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CountSourceDisksFiles(c.osFlags, Write(c.body).c_str()), c.count);
    }
    EXPECT_EQ(CountSourceDisksFiles(0, folder_.Path(L"missing.inf").c_str()), -1);
}

TEST_F(DriverInf, TellsAStagedCopyOfTheSameDriverByClassAndFirstModel) {
    const std::wstring inf = Write(kPlainBody);
    EXPECT_TRUE(InfDescribesDriver(inf.c_str(), L"system", L"", L"root\\zvplain"));
    EXPECT_FALSE(InfDescribesDriver(inf.c_str(), L"USB", L"", L"ROOT\\ZVPLAIN"));
    EXPECT_FALSE(InfDescribesDriver(inf.c_str(), L"System", L"", L"ROOT\\OTHER"));
    EXPECT_FALSE(InfDescribesDriver(inf.c_str(), L"System", L"NTamd64", L"ROOT\\ZVPLAIN"));

    wchar_t version[64];
    ASSERT_TRUE(ReadInfDriverVersion(inf.c_str(), version, 64));
    EXPECT_STREQ(version, L"1.2.3.4");
}

TEST(DriverInfNames, OnlyAPlainFileNameStaysInItsFolder) {
    for (const wchar_t* name : {L"zv.sys", L"zv", L".zv", L"zv.sys.", L"zv drv.sys", L"zv..sys"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(IsPlainFileName(name));
    }
    for (const wchar_t* name : {L"", L".", L"..", L"...", L"a\\zv.sys", L"zv.sys/..", L"/zv.sys", L"C:zv.sys",
                                L"zv*.sys", L"zv?.sys", L"zv\"x", L"zv<x", L"zv>x", L"zv|x", L"zv\tx"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsPlainFileName(name));
    }
    EXPECT_FALSE(IsPlainFileName(nullptr));
}

}  // namespace
