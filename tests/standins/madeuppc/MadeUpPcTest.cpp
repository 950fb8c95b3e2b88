#include "core/adapters/AdapterList.h"
#include "core/wifi/WlanClient.h"
#include "standins/madeuppc/MadeUpPc.h"
#include "tests/core/wifi/FakeFaultsFailTests.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class MadeUpPcTest : public testing::Test {
protected:
    std::wstring path;

    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        path = std::wstring(temp) + L"madeuppc_" + std::to_wstring(::GetCurrentProcessId()) + L".ini";
        CAdapterList::GetInstance().adapters.clear();
    }
    void TearDown() override {
        ::DeleteFileW(path.c_str());
        SetWlanApi(nullptr);
        SetNetworkApi(nullptr);
        CAdapterList::GetInstance().adapters.clear();
    }
    void Write(const std::string& text) { std::ofstream(std::filesystem::path(path), std::ios::binary) << text; }

    // What the core sees of the PC: the adapter list after one full re-read, and the
    // address a unit is reached from.
    void ReadAsTheWorkerDoes(MadeUpPc& pc, uint32_t& unitRoute) {
        InstallMadeUpPc(pc);
        CWlanClient client;
        ASSERT_TRUE(client.Open());
        client.QueryCurrentCondition(TRUE);
        unitRoute = client.GetLocalAddressFor(Ipv4(192, 168, 10, 31));
        client.Close();
    }
};

TEST_F(MadeUpPcTest, FileDescribesWhatTheCoreSees) {
    Write("[PC]\r\nRoute=172.16.0.9\r\n"
          "[Adapter1]\r\nName=Wired\r\nAddress=10.1.2.3\r\nMask=255.0.0.0\r\n"
          "[Adapter2]\r\nName=Air\r\nDescription=Air card\r\nType=wifi\r\nAddress=172.16.0.9\r\n"
          "Profile=lab\r\nSignal=64\r\nNetwork1=lab;lab-net;64\r\nNetwork2=;open;12\r\n"
          "[Adapter4]\r\nName=Not read: Adapter3 is missing\r\nAddress=1.2.3.4\r\n");
    MadeUpPc pc;
    std::wstring error;
    ASSERT_TRUE(LoadMadeUpPc(path, pc, error)) << std::string(error.begin(), error.end());
    uint32_t route = 0;
    ReadAsTheWorkerDoes(pc, route);

    EXPECT_EQ(route, Ipv4(172, 16, 0, 9));
    const std::vector<CLanAdapter>& adapters = CAdapterList::GetInstance().adapters;
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].name, L"Wired");
    EXPECT_EQ(adapters[0].description, L"Wired device");
    EXPECT_EQ(adapters[0].isWireless, 0);
    EXPECT_EQ(adapters[0].ipAddress, Ipv4(10, 1, 2, 3));
    const CLanAdapter& air = adapters[1];
    EXPECT_EQ(air.description, L"Air card");
    EXPECT_EQ(air.isWireless, 1);
    EXPECT_EQ(air.currentProfile, L"lab");
    EXPECT_EQ(air.signalQuality, 64);
    ASSERT_EQ(air.networks.size(), 2u);
    EXPECT_EQ(air.networks[0].ssidText, L"lab-net");
    EXPECT_EQ(air.networks[1].ssidText, L"open");
    EXPECT_EQ(air.networks[1].signalQuality, 12u);
    ASSERT_EQ(pc.net.ipRows.size(), 2u);
    EXPECT_EQ(pc.net.ipRows[0].dwMask, Ipv4(255, 0, 0, 0));
    EXPECT_EQ(pc.net.ipRows[1].dwMask, Ipv4(255, 255, 255, 0));
}

TEST_F(MadeUpPcTest, DefaultPcReachesTheDemoUnitsOverItsWifiAdapter) {
    MadeUpPc pc;
    BuildDefaultMadeUpPc(pc);
    uint32_t route = 0;
    ReadAsTheWorkerDoes(pc, route);
    const std::vector<CLanAdapter>& adapters = CAdapterList::GetInstance().adapters;
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].name, L"Wi-Fi");
    EXPECT_EQ(adapters[0].isWireless, 1);
    EXPECT_EQ(adapters[0].networks.size(), 3u);
    EXPECT_EQ(route, adapters[0].ipAddress);
    EXPECT_EQ(adapters[1].isWireless, 0);
}

TEST_F(MadeUpPcTest, UnusableFileSaysWhatIsWrong) {
    struct Case {
        const char* file;
        const wchar_t* says;
    };
    const Case cases[] = {
        {"[PC]\r\nRoute=1.2.3.4\r\n", L"no [Adapter1]"},
        {"[Adapter1]\r\nAddress=1.2.3.4\r\n", L"[Adapter1] has no Name"},
        {"[Adapter1]\r\nName=A\r\nAddress=1.2.3\r\n", L"[Adapter1] Address: \"1.2.3\" is not an IPv4 address"},
        {"[Adapter1]\r\nName=A\r\nAddress=1.2.3.256\r\n", L"[Adapter1] Address: \"1.2.3.256\""},
        {"[Adapter1]\r\nName=A\r\n", L"[Adapter1] Address: \"\" is not an IPv4 address"},
        {"[Adapter1]\r\nName=A\r\nAddress=1.2.3.4\r\nType=Token ring\r\n", L"[Adapter1] Type: \"Token ring\""},
        {"[Adapter1]\r\nName=A\r\nAddress=1.2.3.4\r\nType=WiFi\r\nSignal=101\r\n", L"[Adapter1] Signal: \"101\""},
        {"[Adapter1]\r\nName=A\r\nAddress=1.2.3.4\r\nType=WiFi\r\nNetwork1=p;s\r\n", L"[Adapter1] Network1: \"p;s\""},
        {"[Adapter1]\r\nName=A\r\nAddress=1.2.3.4\r\nGuid=nonsense\r\n", L"[Adapter1] Guid: \"nonsense\""},
        {"[Adapter1]\r\nName=A\r\nAddress=1.2.3.4\r\n[PC]\r\nRoute=x\r\n", L"[PC] Route: \"x\""},
    };
    for (const Case& c : cases) {
        Write(c.file);
        MadeUpPc pc;
        std::wstring error;
        EXPECT_FALSE(LoadMadeUpPc(path, pc, error)) << c.file;
        EXPECT_NE(error.find(c.says), std::wstring::npos) << std::string(error.begin(), error.end());
    }
    MadeUpPc pc;
    std::wstring error;
    EXPECT_FALSE(LoadMadeUpPc(path + L".missing", pc, error));
    EXPECT_NE(error.find(L"no such file"), std::wstring::npos);
}

}  // namespace
