#include "tests/core/settings/RegistryFixture.h"

#include "core/settings/RegistryProfile.h"

using RegistryProfileTest = RegistryFixture;

TEST_F(RegistryProfileTest, ValuesOfAnotherTypeOrSizeReadAsTheDefault) {
    const DWORD one = 1;
    const BYTE shortInt[2] = {5, 0};
    PutRaw(L"Config", L"dwordAsText", REG_SZ, L"1", 4);
    PutRaw(L"Config", L"textAsDword", REG_DWORD, &one, 4);
    PutRaw(L"Config", L"shortDword", REG_DWORD, shortInt, 2);
    PutRaw(L"Config", L"binaryAsText", REG_SZ, L"x", 4);
    const ProfileSection config = Profile().OpenSection(L"Config");
    EXPECT_EQ(config.GetInt(L"dwordAsText", 7), 7u);
    EXPECT_EQ(config.GetInt(L"shortDword", 7), 7u);
    EXPECT_EQ(config.GetInt(L"missing", 7), 7u);
    EXPECT_EQ(config.GetString(L"textAsDword", L"def"), L"def");
    EXPECT_EQ(config.GetString(L"missing", L"def"), L"def");
    std::vector<uint8_t> data{1, 2};
    EXPECT_FALSE(config.GetBinary(L"binaryAsText", data));
    EXPECT_TRUE(data.empty());
}

TEST_F(RegistryProfileTest, StringsWithoutTerminatorOrWithOddSizeReadWithinTheirBytes) {
    const wchar_t unterminated[3] = {L'a', L'b', L'c'};
    PutRaw(L"Config", L"unterminated", REG_SZ, unterminated, sizeof unterminated);
    PutRaw(L"Config", L"odd", REG_SZ, L"xyz", 5);
    PutRaw(L"Config", L"inner", REG_SZ, L"ab\0cd", 12);
    PutRaw(L"Config", L"empty", REG_SZ, nullptr, 0);
    const ProfileSection config = Profile().OpenSection(L"Config");
    EXPECT_EQ(config.GetString(L"unterminated", L""), L"abc");
    EXPECT_EQ(config.GetString(L"odd", L""), L"xy");
    EXPECT_EQ(config.GetString(L"inner", L""), L"ab");
    EXPECT_EQ(config.GetString(L"empty", L"def"), L"");
}

TEST_F(RegistryProfileTest, WritesTheLayoutOfTheProfileFunctions) {
    ProfileSection config = Profile().OpenSection(L"Config");
    ASSERT_TRUE(config.IsOpen());
    EXPECT_TRUE(config.WriteInt(L"number", 0x12345678));
    EXPECT_TRUE(config.WriteString(L"text", L"Wi-Fi"));
    const BYTE block[3] = {9, 8, 7};
    EXPECT_TRUE(config.WriteBinary(L"block", block, sizeof block));
    EXPECT_TRUE(config.WriteBinary(L"none", nullptr, 0));
    EXPECT_EQ(GetRaw(L"Config", L"number"), Dword(0x12345678));
    EXPECT_EQ(GetRaw(L"Config", L"text"), Sz(L"Wi-Fi"));
    EXPECT_EQ(GetRaw(L"Config", L"block"), (RawValue{true, REG_BINARY, {9, 8, 7}}));
    EXPECT_EQ(GetRaw(L"Config", L"none"), (RawValue{true, REG_BINARY, {}}));
}

TEST_F(RegistryProfileTest, ProgramProfileIsTheCompanyAndBaseNameUnderTheCurrentUser) {
    const RegistryProfile profile = RegistryProfile::ForProgram(L"Corvell");
    EXPECT_EQ(profile.Root(), HKEY_CURRENT_USER);
    EXPECT_EQ(profile.AppKey(), L"Software\\Corvell\\core_settings_tests");
}
