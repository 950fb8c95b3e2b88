#include "app/Ipv4Text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t Address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const uint8_t bytes[4] = {a, b, c, d};
    uint32_t address;
    std::memcpy(&address, bytes, sizeof address);
    return address;
}

TEST(Ipv4TextTest, FirstNumberIsTheFirstByte) {
    EXPECT_EQ(Ipv4ToText(Address(192, 168, 0, 255)), L"192.168.0.255");
    EXPECT_EQ(Ipv4ToText(Address(0, 0, 0, 0)), L"0.0.0.0");
    uint32_t read = 0;
    ASSERT_TRUE(Ipv4FromText(L"10.0.200.255", read));
    EXPECT_EQ(read, Address(10, 0, 200, 255));
}

TEST(Ipv4TextTest, OnlyFourDecimalNumbersUpTo255AreRead) {
    for (const wchar_t* text : {L"", L"1.2.3", L"1.2.3.4.5", L"1.2.3.256", L"1..3.4", L"1.2.3.4 ", L" 1.2.3.4",
                                L"1.2.3.0004", L"1.2.3.x", L"1.2.3.-4", L"0x1.2.3.4"}) {
        uint32_t read = 7;
        EXPECT_FALSE(Ipv4FromText(text, read)) << text;
        EXPECT_EQ(read, 7u) << text;
    }
    uint32_t read = 0;
    EXPECT_TRUE(Ipv4FromText(L"001.02.3.255", read));
    EXPECT_EQ(read, Address(1, 2, 3, 255));
}

}  // namespace
