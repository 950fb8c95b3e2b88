// The stand-in Kovrel.dll, bound by ordinal through its import library exactly as
// Tandrel binds it. Each test names its own scenario file and call log through the
// environment, which the library reads at every call.
#include "core/device/DeviceRecords.h"
#include "core/kovrel/KovrelExports.h"

#include "base/Format.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "tests/standins/kovrel/LibraryCalls.h"
#include "tests/standins/kovrel/ScenarioFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;

constexpr unsigned char kGuard = 0xCD;

std::string Key(const UsbDeviceRecord& r) { return std::string(base::FieldText(r.keyText)); }
std::string Host(const ServerRecord& r) { return std::string(base::FieldText(r.hostName)); }

std::vector<std::string> Hosts(const std::vector<ServerRecord>& units) {
    std::vector<std::string> out;
    for (const ServerRecord& u : units) out.push_back(Host(u));
    return out;
}

std::string WlanText(DWORD unit, DWORD size = 200) {
    std::vector<char> buf(size + 1, 'x');
    if (!Kovrel_GetUnitWlanInfo(unit, buf.data(), size)) return "<failed>";
    return std::string(buf.data());
}

using KovrelStandinTest = ScenarioFixture;

// Two units answering specific broadcasts, one answering all; the first unit's
// interfaces form one three-interface device plus a mass-storage drive.
const char kTwoUnits[] =
    "[Unit1]\r\n"
    "MAC=02:00:5E:10:00:01\r\n"
    "IP=192.168.1.50\r\n"
    "Model=KVL-WU200\r\n"
    "Host=desk\r\n"
    "Answers=192.168.1.255\r\n"
    "WlanMode=STA\r\n"
    "MainChannel=11\r\n"
    "SubChannel=3\r\n"
    "RSSI=200\r\n"
    "[Unit1.Interface1]\r\nKey=1-1:1.0\r\nProduct=Combo\r\nSpeed=H1M0\r\nClass=0x01\r\nId1=0x1111\r\nId2=0x2222\r\n"
    "[Unit1.Interface2]\r\nKey=1-1:1.1\r\nProduct=Combo\r\nSpeed=H1M1\r\nClass=0x03\r\nId1=0x1111\r\nId2=0x2222\r\n"
    "FailConnect=0\r\n"
    "[Unit1.Interface3]\r\nKey=1-1:1.2\r\nProduct=Combo\r\nSpeed=H1M2\r\nClass=0xFF\r\nId1=0x1111\r\nId2=0x2222\r\n"
    "[Unit1.Interface4]\r\nKey=1-2:1.0\r\nProduct=Drive\r\nSpeed=H2M0\r\nClass=8\r\nId1=0x3333\r\nId2=0x4444\r\n"
    "[Unit2]\r\n"
    "MAC=02:00:5E:10:00:02\r\n"
    "IP=10.0.0.7\r\n"
    "Model=KVL-WU100\r\n"
    "Host=lab\r\n"
    "Answers=10.0.0.255, 172.16.255.255\r\n"
    "[Unit2.Interface1]\r\nKey=2-1:1.0\r\nProduct=Keyboard\r\nSpeed=L1M0\r\nClass=3\r\nId1=5\r\nId2=6\r\n"
    "Status=3\r\n"
    "[Unit3]\r\n"
    "MAC=02:00:5E:10:00:03\r\n"
    "IP=10.0.0.8\r\n"
    "Host=any\r\n";

const DWORD kUnit1 = Ip(192, 168, 1, 50);
const DWORD kUnit2 = Ip(10, 0, 0, 7);

// One unit with one device; `interfaceExtra` goes into the device's section.
std::string OneDevice(const std::string& interfaceExtra, const std::string& unitExtra = "") {
    return "[Unit1]\r\nMAC=02:00:5E:10:00:01\r\nIP=192.168.1.50\r\nHost=desk\r\n" + unitExtra +
           "[Unit1.Interface1]\r\nKey=1-1:1.0\r\nProduct=Drive\r\nSpeed=H1M0\r\nClass=8\r\nId1=1\r\nId2=2\r\n" +
           interfaceExtra;
}

TEST_F(KovrelStandinTest, DemoWorldHasUnitsWithDevicesOfSeveralClasses) {
    ::SetEnvironmentVariableW(L"KOVREL_SCENARIO", nullptr);
    std::vector<ServerRecord> units = Search({Ip(192, 168, 0, 255)});
    ASSERT_GE(units.size(), 2u);
    ASSERT_LE(units.size(), 3u);

    std::set<int> classes, statuses;
    bool massStorage = false, multiInterface = false;
    for (const ServerRecord& unit : units) {
        EXPECT_FALSE(Host(unit).empty());
        std::vector<UsbDeviceRecord> devices = Devices(IpOf(unit));
        for (size_t i = 0; i < devices.size(); ++i) {
            classes.insert(devices[i].interfaceClass & 0xFF);
            statuses.insert(Kovrel_GetDeviceStatus(IpOf(unit), &devices[i]));
            massStorage |= (devices[i].interfaceClass & 0xFF) == 8;
            std::string speed(base::FieldText(devices[i].speedText));
            size_t m = speed.find('M');
            for (size_t j = 0; j < i && m != std::string::npos; ++j) {
                std::string other(base::FieldText(devices[j].speedText));
                multiInterface |= other.substr(0, m) == speed.substr(0, m) && devices[j].usbId1 == devices[i].usbId1 &&
                                  devices[j].usbId2 == devices[i].usbId2;
            }
        }
        EXPECT_THAT(WlanText(IpOf(unit)), StartsWith("WLANMODE="));
    }
    EXPECT_GE(classes.size(), 3u);
    EXPECT_TRUE(massStorage);
    EXPECT_TRUE(multiInterface);
    // Every status a user can meet: free, another user's, a network error, and one
    // the library has no name for.
    EXPECT_TRUE(statuses.count(STATUS_ABLE_TO_CONNECT));
    EXPECT_TRUE(statuses.count(STATUS_USED_BY_OTHER));
    EXPECT_TRUE(statuses.count(STATUS_NETWORK_ERROR));
    EXPECT_TRUE(std::any_of(statuses.begin(), statuses.end(), [](int s) { return s < 1 || s > 4; }));
}

TEST_F(KovrelStandinTest, UnitsAnswerOnlyTheirBroadcasts) {
    WriteScenario(kTwoUnits);
    struct Case {
        std::vector<DWORD> broadcasts;
        std::vector<std::string> hosts;
    } cases[] = {
        {{Ip(192, 168, 1, 255)}, {"desk", "any"}},
        {{Ip(10, 0, 0, 255)}, {"lab", "any"}},
        {{Ip(172, 16, 255, 255), Ip(192, 168, 1, 255)}, {"desk", "lab", "any"}},
        {{Ip(1, 2, 3, 4)}, {"any"}},
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_THAT(Hosts(Search(c.broadcasts)), ElementsAreArray(c.hosts));

    ServerRecord desk = UnitRecord(kUnit1);
    EXPECT_THAT(desk.macAddress, ElementsAre(0x02, 0x00, 0x5E, 0x10, 0x00, 0x01));
    EXPECT_THAT(desk.ipAddress, ElementsAre(192, 168, 1, 50));
    const char model[16] = "KVL-WU200";
    EXPECT_EQ(std::memcmp(desk.modelName, model, 16), 0) << "model must be zero-padded";

    std::vector<UsbDeviceRecord> devices = Devices(kUnit1);
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(Key(devices[3]), "1-2:1.0");
    EXPECT_EQ(base::FieldText(devices[3].productName), "Drive");
    EXPECT_EQ(base::FieldText(devices[3].speedText), "H2M0");
    EXPECT_EQ(devices[3].interfaceClass, 8);
    EXPECT_EQ(devices[3].usbId1, 0x3333);
    EXPECT_EQ(devices[3].usbId2, 0x4444);
    EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit2, &Devices(kUnit2).at(0)), STATUS_USED_BY_OTHER);
    EXPECT_EQ(WlanText(kUnit1), "WLANMODE=STA\n\rMAINCHAN=11\n\rSUBCHAN=3\n\rRSSI=200");
}

TEST_F(KovrelStandinTest, ChangesToTheScenarioFileArePickedUp) {
    WriteScenario(OneDevice(""));
    ASSERT_EQ(Devices(kUnit1).size(), 1u);
    UsbDeviceRecord drive = Devices(kUnit1)[0];

    WriteScenario(OneDevice("[Unit1.Interface2]\r\nKey=1-2:1.0\r\nProduct=Mouse\r\nSpeed=L2M0\r\nClass=3\r\n"));
    EXPECT_EQ(Devices(kUnit1).size(), 2u);

    struct Case {
        const char* status;
        int expected;
    } cases[] = {{"Status=3\r\n", STATUS_USED_BY_OTHER}, {"Status=4\r\n", STATUS_NETWORK_ERROR}, {"Status=7\r\n", 7},
                 {"Status=-2\r\n", -2}, {"", STATUS_ABLE_TO_CONNECT}};
    for (const Case& c : cases) {
        WriteScenario(OneDevice(c.status));
        EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit1, &drive), c.expected) << c.status;
    }

    // The device vanishes from a unit that still answers.
    WriteScenario("[Unit1]\r\nMAC=02:00:5E:10:00:01\r\nIP=192.168.1.50\r\nHost=desk\r\n");
    EXPECT_TRUE(Devices(kUnit1).empty());
    EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit1, &drive), STATUS_NETWORK_ERROR);

    // The named file is gone: no unit answers.
    ASSERT_TRUE(::DeleteFileW(scenario_.c_str()));
    DWORD broadcast = Ip(192, 168, 1, 255), count = 99;
    std::vector<unsigned char> buf(kUnitBufferSize);
    EXPECT_TRUE(Kovrel_SearchServers(&broadcast, 1, buf.data(), kUnitBufferSize, nullptr, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(Kovrel_GetDeviceList(kUnit1, buf.data(), kDeviceBufferSize, nullptr, &count));

    // Another file named through the environment takes over at the next call.
    std::wstring other = folder_ + L"\\other.ini";
    WriteScenarioTo(other, "[Unit1]\r\nIP=10.1.2.3\r\nHost=elsewhere\r\n");
    ::SetEnvironmentVariableW(L"KOVREL_SCENARIO", other.c_str());
    EXPECT_THAT(Hosts(Search({broadcast})), ElementsAre("elsewhere"));
}

TEST_F(KovrelStandinTest, ConnectAndDisconnectChangeTheStatus) {
    WriteScenario(OneDevice(""));
    ServerRecord unit = UnitRecord(kUnit1);
    UsbDeviceRecord drive = Devices(kUnit1).at(0);

    EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit1, &drive), STATUS_ABLE_TO_CONNECT);
    EXPECT_TRUE(Kovrel_ConnectDevice(kUnit1, &unit, &drive, 0));
    EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit1, &drive), STATUS_YOU_ARE_USING);
    EXPECT_TRUE(Kovrel_ConnectDevice(kUnit1, &unit, &drive, 0)) << "connecting what we hold again";

    // The library's own values take no part in identity; the whole class word does.
    UsbDeviceRecord other = drive;
    other.libraryInt = 12345;
    other.libraryShort = 7;
    EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit1, &other), STATUS_YOU_ARE_USING);
    other.interfaceClass = 0x0108;
    EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit1, &other), STATUS_NETWORK_ERROR);

    // A rewrite that leaves the device free keeps our connection.
    WriteScenario(OneDevice("", "RSSI=10\r\n"));
    EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit1, &drive), STATUS_YOU_ARE_USING);

    EXPECT_TRUE(Kovrel_DisconnectDevice(kUnit1, &unit, &drive));
    EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit1, &drive), STATUS_ABLE_TO_CONNECT);
    EXPECT_TRUE(Kovrel_DisconnectDevice(kUnit1, &unit, &drive)) << "nothing left to release";

    // The unit loses our connection: the device is free again.
    ASSERT_TRUE(Kovrel_ConnectDevice(kUnit1, &unit, &drive, 0));
    WriteScenario(OneDevice("LoseConnection=1\r\n"));
    EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit1, &drive), STATUS_ABLE_TO_CONNECT);

    // Another user takes it over; a disconnect still clears our side.
    WriteScenario(OneDevice(""));
    ASSERT_TRUE(Kovrel_ConnectDevice(kUnit1, &unit, &drive, 0));
    WriteScenario(OneDevice("Status=3\r\n"));
    EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit1, &drive), STATUS_USED_BY_OTHER);
    EXPECT_TRUE(Kovrel_DisconnectDevice(kUnit1, &unit, &drive));
    WriteScenario(OneDevice(""));
    EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit1, &drive), STATUS_ABLE_TO_CONNECT);

    // Devices that cannot be taken, and calls naming the wrong unit record.
    for (const char* status : {"Status=3\r\n", "Status=4\r\n", "Status=9\r\n"}) {
        WriteScenario(OneDevice(status));
        EXPECT_FALSE(Kovrel_ConnectDevice(kUnit1, &unit, &drive, 0)) << status;
    }
    WriteScenario(OneDevice(""));
    ServerRecord wrongMac = unit;
    wrongMac.macAddress[5] ^= 1;
    EXPECT_FALSE(Kovrel_ConnectDevice(kUnit1, &wrongMac, &drive, 0));
    EXPECT_FALSE(Kovrel_ConnectDevice(Ip(10, 9, 9, 9), &unit, &drive, 0));
    EXPECT_EQ(Kovrel_GetDeviceStatus(Ip(10, 9, 9, 9), &drive), STATUS_NETWORK_ERROR);

    // A device that is gone can be neither connected nor disconnected.
    ASSERT_TRUE(Kovrel_ConnectDevice(kUnit1, &unit, &drive, 0));
    WriteScenario("[Unit1]\r\nMAC=02:00:5E:10:00:01\r\nIP=192.168.1.50\r\nHost=desk\r\n");
    EXPECT_FALSE(Kovrel_ConnectDevice(kUnit1, &unit, &drive, 0));
    EXPECT_FALSE(Kovrel_DisconnectDevice(kUnit1, &unit, &drive));
    // When it comes back it is free: the unit dropped our connection with it.
    WriteScenario(OneDevice(""));
    EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit1, &drive), STATUS_ABLE_TO_CONNECT);
}

TEST_F(KovrelStandinTest, ConnectFailsAtTheInterfaceNamed) {
    std::string text = kTwoUnits;
    text.replace(text.find("FailConnect=0"), 13, "FailConnect=1");
    WriteScenario(text);
    ServerRecord unit = UnitRecord(kUnit1);
    std::vector<UsbDeviceRecord> combo = Devices(kUnit1);
    ASSERT_EQ(combo.size(), 4u);

    EXPECT_TRUE(Kovrel_ConnectDevice(kUnit1, &unit, &combo[0], 0));
    EXPECT_FALSE(Kovrel_ConnectDevice(kUnit1, &unit, &combo[1], 0));
    EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit1, &combo[0]), STATUS_YOU_ARE_USING);
    EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit1, &combo[1]), STATUS_ABLE_TO_CONNECT);
    EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit1, &combo[2]), STATUS_ABLE_TO_CONNECT);
    EXPECT_TRUE(Kovrel_DisconnectDevice(kUnit1, &unit, &combo[0]));

    WriteScenario(OneDevice("FailDisconnect=1\r\n"));
    UsbDeviceRecord drive = Devices(kUnit1).at(0);
    unit = UnitRecord(kUnit1);
    ASSERT_TRUE(Kovrel_ConnectDevice(kUnit1, &unit, &drive, 0));
    EXPECT_FALSE(Kovrel_DisconnectDevice(kUnit1, &unit, &drive));
    EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit1, &drive), STATUS_YOU_ARE_USING);
}

TEST_F(KovrelStandinTest, FailingCallsAndForgedAnswers) {
    std::vector<unsigned char> buf(kDeviceBufferSize);
    DWORD broadcast = Ip(192, 168, 1, 255), count = 99;

    WriteScenario("[Faults]\r\nFailSearch=1\r\n" + OneDevice(""));
    EXPECT_FALSE(Kovrel_SearchServers(&broadcast, 1, buf.data(), kUnitBufferSize, nullptr, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Devices(kUnit1).size(), 1u) << "a unit still answers directly";

    WriteScenario(OneDevice("", "FailDeviceList=1\r\nFailWlanInfo=1\r\n"));
    count = 99;
    EXPECT_FALSE(Kovrel_GetDeviceList(kUnit1, buf.data(), kDeviceBufferSize, nullptr, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(WlanText(kUnit1), "<failed>");

    WriteScenario("[Faults]\r\nSearchCount=40\r\n" + OneDevice("", "DeviceCount=99\r\n"));
    EXPECT_TRUE(Kovrel_SearchServers(&broadcast, 1, buf.data(), kUnitBufferSize, nullptr, &count));
    EXPECT_EQ(count, 40u);
    EXPECT_EQ(Host(*reinterpret_cast<const ServerRecord*>(buf.data())), "desk");
    EXPECT_TRUE(Kovrel_GetDeviceList(kUnit1, buf.data(), kDeviceBufferSize, nullptr, &count));
    EXPECT_EQ(count, 99u);

    // A malformed Wi-Fi text, written with escapes on one INI line.
    WriteScenario(OneDevice("", "WlanText=WLANMODE=AP\\n\\rMAINCHAN=x\\\\\r\n"));
    EXPECT_EQ(WlanText(kUnit1), "WLANMODE=AP\n\rMAINCHAN=x\\");
    // A mode text longer than a reader's small field.
    WriteScenario(OneDevice("", "WlanMode=STATION-MODE-LONG\r\nMainChannel=300\r\nRSSI=-5\r\n"));
    EXPECT_EQ(WlanText(kUnit1), "WLANMODE=STATION-MODE-LONG\n\rMAINCHAN=300\n\rSUBCHAN=0\n\rRSSI=-5");
}

TEST_F(KovrelStandinTest, TextsThatFillTheirFieldsHaveNoTerminator) {
    const std::string key(40, 'k'), product(70, 'p'), speed = "H123456789ABCDEFGH", model = "MODEL-0123456789X",
                      host = "HOST-0123456789ABC";
    WriteScenario("[Unit1]\r\nIP=192.168.1.50\r\nModel=" + model + "\r\nHost=" + host +
                  "\r\n[Unit1.Interface1]\r\nKey=" + key + "\r\nProduct=" + product + "\r\nSpeed=" + speed +
                  "\r\nClass=8\r\n");
    ServerRecord unit = UnitRecord(kUnit1);
    EXPECT_EQ(std::string(unit.modelName, 16), model.substr(0, 16));
    EXPECT_EQ(std::string(unit.hostName, 16), host.substr(0, 16));
    UsbDeviceRecord device = Devices(kUnit1).at(0);
    EXPECT_EQ(std::string(device.keyText, 32), key.substr(0, 32));
    EXPECT_EQ(std::string(device.productName, 64), product.substr(0, 64));
    EXPECT_EQ(std::string(device.speedText, 16), speed.substr(0, 16));
    EXPECT_EQ(device.interfaceClass, 8) << "the field after the speed text is intact";
    EXPECT_TRUE(Kovrel_ConnectDevice(kUnit1, &unit, &device, 0)) << "identity of unterminated texts";
}

TEST_F(KovrelStandinTest, NeverWritesPastTheBufferSizeGiven) {
    std::string text;
    for (int i = 1; i <= 10; ++i) {
        text += base::Format(std::string_view("[Unit%d]\r\nIP=10.0.0.%d\r\nHost=u%d\r\n"), i, i, i);
    }
    for (int i = 1; i <= 20; ++i) {
        text += base::Format(std::string_view("[Unit1.Interface%d]\r\nKey=k%d\r\nSpeed=H%dM0\r\nClass=3\r\n"), i, i, i);
    }
    WriteScenario(text);
    DWORD broadcast = Ip(10, 0, 0, 255);

    struct Case {
        DWORD size;
        DWORD expectedCount;
        size_t written;  // bytes that may change
    } searches[] = {{kUnitBufferSize, 10, 8 * 42}, {100, 10, 2 * 42}, {41, 10, 0}, {0, 10, 0}};
    for (const Case& c : searches) {
        std::vector<unsigned char> buf(c.size + 64, kGuard);
        DWORD count = 0;
        ASSERT_TRUE(Kovrel_SearchServers(&broadcast, 1, buf.data(), c.size, nullptr, &count));
        EXPECT_EQ(count, c.expectedCount);
        EXPECT_EQ(std::count(buf.begin() + c.written, buf.end(), kGuard), static_cast<long>(buf.size() - c.written))
            << "size " << c.size;
    }
    Case lists[] = {{kDeviceBufferSize, 20, 16 * 124}, {200, 20, 124}, {123, 20, 0}};
    for (const Case& c : lists) {
        std::vector<unsigned char> buf(c.size + 64, kGuard);
        DWORD count = 0;
        ASSERT_TRUE(Kovrel_GetDeviceList(Ip(10, 0, 0, 1), buf.data(), c.size, nullptr, &count));
        EXPECT_EQ(count, c.expectedCount);
        EXPECT_EQ(std::count(buf.begin() + c.written, buf.end(), kGuard), static_cast<long>(buf.size() - c.written))
            << "size " << c.size;
    }

    WriteScenario(OneDevice("", "WlanMode=AP\r\nMainChannel=6\r\n"));
    struct Wlan {
        DWORD size;
        const char* text;
    } wlans[] = {{200, "WLANMODE=AP\n\rMAINCHAN=6\n\rSUBCHAN=0\n\rRSSI=0"}, {10, "WLANMODE="}, {1, ""}};
    for (const Wlan& w : wlans) {
        std::vector<char> buf(w.size + 16, static_cast<char>(kGuard));
        ASSERT_TRUE(Kovrel_GetUnitWlanInfo(kUnit1, buf.data(), w.size));
        EXPECT_STREQ(buf.data(), w.text);
        EXPECT_EQ(std::count(buf.begin() + std::strlen(w.text) + 1, buf.end(), static_cast<char>(kGuard)),
                  static_cast<long>(buf.size() - std::strlen(w.text) - 1));
    }
    char untouched = static_cast<char>(kGuard);
    EXPECT_FALSE(Kovrel_GetUnitWlanInfo(kUnit1, &untouched, 0));
    EXPECT_EQ(untouched, static_cast<char>(kGuard));
}

// A copy of a record at the very end of readable memory: reading one byte more
// than the record faults.
class GuardedCopy {
public:
    GuardedCopy(const void* data, size_t size) {
        SYSTEM_INFO si;
        ::GetSystemInfo(&si);
        pages_ = static_cast<unsigned char*>(
            ::VirtualAlloc(nullptr, 2 * si.dwPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        ::VirtualProtect(pages_ + si.dwPageSize, si.dwPageSize, PAGE_NOACCESS, &old);
        record_ = pages_ + si.dwPageSize - size;
        std::memcpy(record_, data, size);
    }
    ~GuardedCopy() { ::VirtualFree(pages_, 0, MEM_RELEASE); }
    GuardedCopy(const GuardedCopy&) = delete;
    GuardedCopy& operator=(const GuardedCopy&) = delete;
    const void* get() const { return record_; }

private:
    unsigned char* pages_ = nullptr;
    unsigned char* record_ = nullptr;
};

// The copies are freed after the calls, so a library that kept a pointer to them
// would fault at the calls that follow.
TEST_F(KovrelStandinTest, ReadsOnlyTheRecordAtThePointerGiven) {
    WriteScenario(OneDevice(""));
    ServerRecord unit = UnitRecord(kUnit1);
    UsbDeviceRecord drive = Devices(kUnit1).at(0);
    {
        GuardedCopy server(&unit, sizeof(unit)), device(&drive, sizeof(drive));
        EXPECT_TRUE(Kovrel_ConnectDevice(kUnit1, server.get(), device.get(), 0));
        EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit1, device.get()), STATUS_YOU_ARE_USING);
        EXPECT_TRUE(Kovrel_DisconnectDevice(kUnit1, server.get(), device.get()));
        EXPECT_TRUE(Kovrel_ConnectDevice(kUnit1, server.get(), device.get(), 0));
    }
    EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit1, &drive), STATUS_YOU_ARE_USING);
    EXPECT_TRUE(Kovrel_DisconnectDevice(kUnit1, &unit, &drive));
    EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit1, &drive), STATUS_ABLE_TO_CONNECT);
}

TEST_F(KovrelStandinTest, CallLogRecordsEveryCallInOrder) {
    WriteScenario(kTwoUnits);
    ClearLog();
    EXPECT_TRUE(Kovrel_SetCookie(7269));
    DWORD broadcasts[] = {Ip(192, 168, 1, 255), Ip(10, 0, 0, 255)};
    std::vector<unsigned char> buf(kDeviceBufferSize);
    DWORD count = 0;
    Kovrel_SearchServers(broadcasts, 2, buf.data(), kUnitBufferSize, nullptr, &count);
    ServerRecord unit;
    std::memcpy(&unit, buf.data(), sizeof(unit));
    Kovrel_GetDeviceList(kUnit1, buf.data(), kDeviceBufferSize, nullptr, &count);
    UsbDeviceRecord drive;
    std::memcpy(&drive, buf.data() + 3 * sizeof(UsbDeviceRecord), sizeof(drive));
    Kovrel_GetDeviceStatus(kUnit1, &drive);
    Kovrel_ConnectDevice(kUnit1, &unit, &drive, 0);
    Kovrel_DisconnectDevice(kUnit1, &unit, &drive);
    Kovrel_GetUnitWlanInfo(kUnit1, reinterpret_cast<char*>(buf.data()), 200);
    UsbDeviceRecord placeholder{};
    Kovrel_GetDeviceStatus(Ip(10, 0, 0, 8), &placeholder);
    Kovrel_SetCookie(1234);

    EXPECT_THAT(LogLines(), ElementsAre("SetCookie 7269 -> 1",
                                        "SearchServers 192.168.1.255,10.0.0.255 size=336 -> 1 count=3",
                                        "GetDeviceList 192.168.1.50 size=1984 -> 1 count=4",
                                        "GetDeviceStatus 192.168.1.50 1-2:1.0 -> 1",
                                        "ConnectDevice 192.168.1.50 1-2:1.0 -> 1",
                                        "DisconnectDevice 192.168.1.50 1-2:1.0 -> 1",
                                        "GetUnitWlanInfo 192.168.1.50 size=200 -> 1",
                                        "GetDeviceStatus 10.0.0.8 - -> 4",
                                        "SetCookie 1234 -> 0"));
}

TEST_F(KovrelStandinTest, TwoThreadsCallingAtOnceWriteWholeLines) {
    WriteScenario(OneDevice(""));
    ServerRecord unit = UnitRecord(kUnit1);
    UsbDeviceRecord drive = Devices(kUnit1).at(0);
    ClearLog();
    constexpr int kCalls = 200;
    std::atomic<int> wrong{0};
    std::thread poller([&] {
        for (int i = 0; i < kCalls; ++i) {
            int s = Kovrel_GetDeviceStatus(kUnit1, &drive);
            if (s != STATUS_ABLE_TO_CONNECT && s != STATUS_YOU_ARE_USING) ++wrong;
        }
    });
    for (int i = 0; i < kCalls / 2; ++i) {
        if (!Kovrel_ConnectDevice(kUnit1, &unit, &drive, 0)) ++wrong;
        if (!Kovrel_DisconnectDevice(kUnit1, &unit, &drive)) ++wrong;
    }
    poller.join();
    EXPECT_EQ(wrong, 0);
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u * kCalls);
    int status = 0, connect = 0, disconnect = 0;
    for (const std::string& line : lines) {
        status += line == "GetDeviceStatus 192.168.1.50 1-1:1.0 -> 1" ||
                  line == "GetDeviceStatus 192.168.1.50 1-1:1.0 -> 2";
        connect += line == "ConnectDevice 192.168.1.50 1-1:1.0 -> 1";
        disconnect += line == "DisconnectDevice 192.168.1.50 1-1:1.0 -> 1";
    }
    EXPECT_EQ(status, kCalls);
    EXPECT_EQ(connect, kCalls / 2);
    EXPECT_EQ(disconnect, kCalls / 2);
}

// A slow call sleeps without the lock, so the other thread's calls go on meanwhile.
TEST_F(KovrelStandinTest, DelayedCallDoesNotHoldUpOtherCalls) {
    WriteScenario("[Faults]\r\nConnectDeviceDelayMs=500\r\n" + OneDevice(""));
    ServerRecord unit = UnitRecord(kUnit1);
    UsbDeviceRecord drive = Devices(kUnit1).at(0);
    ULONGLONG start = ::GetTickCount64();
    std::atomic<ULONGLONG> statusDone{0};
    std::thread other([&] {
        ::Sleep(50);
        EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit1, &drive), STATUS_ABLE_TO_CONNECT);
        statusDone = ::GetTickCount64() - start;
    });
    EXPECT_TRUE(Kovrel_ConnectDevice(kUnit1, &unit, &drive, 0));
    ULONGLONG connectTook = ::GetTickCount64() - start;
    other.join();
    EXPECT_GE(connectTook, 480u);
    EXPECT_LT(statusDone.load(), connectTook);
    EXPECT_EQ(Kovrel_GetDeviceStatus(kUnit1, &drive), STATUS_YOU_ARE_USING);
}

TEST_F(KovrelStandinTest, Utf16ScenarioTextsArriveInTheAnsiCodePage) {
    const std::wstring product = L"\u65E5\u672C\u8A9E\u30D7\u30EA\u30F3\u30BF\u30FC";
    std::wstring text = L"\uFEFF[Unit1]\r\nIP=192.168.1.50\r\nHost=desk\r\n[Unit1.Interface1]\r\nKey=k\r\nProduct=" +
                        product + L"\r\nSpeed=F1M0\r\nClass=7\r\n";
    WriteFileBytes(scenario_, text.data(), text.size() * sizeof(wchar_t));

    UsbDeviceRecord printer = Devices(kUnit1).at(0);
    char expected[64] = {};
    BOOL lossy = FALSE;
    ::WideCharToMultiByte(CP_ACP, 0, product.c_str(), -1, expected, sizeof(expected), nullptr, &lossy);
    EXPECT_STREQ(printer.productName, expected);
    if (!lossy) {
        EXPECT_EQ(base::AnsiToWide(base::FieldText(printer.productName)), product);
    }
    EXPECT_EQ(base::FieldText(printer.speedText), "F1M0");
}

// Without KOVREL_SCENARIO the library reads "Kovrel.ini" beside itself. A copy of the
// DLL in a folder of its own keeps the file away from other programs' library.
TEST_F(KovrelStandinTest, ScenarioBesideTheLibraryUnlessTheEnvironmentNamesOne) {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring dll(self);
    dll = dll.substr(0, dll.find_last_of(L'\\') + 1) + L"Kovrel.dll";
    std::wstring copy = folder_ + L"\\KovrelBeside.dll";
    ASSERT_TRUE(::CopyFileW(dll.c_str(), copy.c_str(), FALSE));
    WriteScenarioTo(folder_ + L"\\Kovrel.ini", "[Unit1]\r\nIP=10.0.0.1\r\nHost=beside\r\n");
    ::SetEnvironmentVariableW(L"KOVREL_SCENARIO", nullptr);
    {
        base::UniqueModule module(::LoadLibraryW(copy.c_str()));
        ASSERT_TRUE(module);
        auto search = reinterpret_cast<decltype(&Kovrel_SearchServers)>(
            reinterpret_cast<void*>(::GetProcAddress(module.Get(), MAKEINTRESOURCEA(1))));
        ASSERT_NE(search, nullptr);
        auto find = [&] {
            std::vector<unsigned char> buf(kUnitBufferSize);
            DWORD broadcast = Ip(10, 0, 0, 255), count = 0;
            EXPECT_TRUE(search(&broadcast, 1, buf.data(), kUnitBufferSize, nullptr, &count));
            EXPECT_EQ(count, 1u);
            return Host(*reinterpret_cast<const ServerRecord*>(buf.data()));
        };
        EXPECT_EQ(find(), "beside");
        WriteScenario("[Unit1]\r\nIP=10.0.0.2\r\nHost=named\r\n");
        ::SetEnvironmentVariableW(L"KOVREL_SCENARIO", scenario_.c_str());
        EXPECT_EQ(find(), "named");
    }
    EXPECT_EQ(::GetProcAddress(::GetModuleHandleW(L"Kovrel.dll"), "Kovrel_SearchServers"), nullptr)
        << "exports carry no names";
}

}  // namespace
