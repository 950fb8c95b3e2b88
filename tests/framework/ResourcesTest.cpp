#include "framework/Resources.h"
#include "tests/framework/FrameworkTestIds.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr LANGID kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);

std::wstring OwnPath() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

TEST(ResourcesTest, StringOfAnExplicitLanguage) {
    struct Case {
        UINT id;
        LANGID language;
        const wchar_t* text;
    };
    const Case cases[] = {
        {IDS_TEST_GREETING, kEnglish, L"Hello"},
        {IDS_TEST_GREETING, kJapanese, L"こんにちは"},
        {IDS_TEST_ONLY_ENGLISH, kEnglish, L"Only in English"},
        {IDS_TEST_ONLY_ENGLISH, kJapanese, L""},
        {IDS_TEST_LAST_OF_BLOCK, kEnglish, L"Last of its block"},
        {IDS_TEST_LAST_OF_BLOCK, kJapanese, L"ブロックの最後"},
        {IDS_TEST_NEXT_BLOCK, kEnglish, L"First of the next block"},
        {IDS_TEST_NEXT_BLOCK, kJapanese, L""},
        {999, kEnglish, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(framework::LoadResourceString(c.id, c.language), c.text) << c.id << " in " << c.language;
    }
}

TEST(ResourcesTest, StringOfTheThreadsLanguage) {
    EXPECT_EQ(framework::LoadResourceString(IDS_TEST_ONLY_ENGLISH), L"Only in English");
    EXPECT_FALSE(framework::LoadResourceString(IDS_TEST_GREETING).empty());
    EXPECT_EQ(framework::LoadResourceString(999), L"");
}

TEST(ResourcesTest, ProductVersionComesFromTheJapaneseBlock) {
    EXPECT_EQ(framework::ReadProductVersion(OwnPath()), L"9.8.7");
    EXPECT_EQ(framework::ReadProductVersion(OwnPath() + L".missing"), L"");
    EXPECT_EQ(framework::ReadProductVersion(L""), L"");
}

}  // namespace
