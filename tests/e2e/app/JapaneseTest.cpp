// Tandrel in Japanese: the dialog templates and string tables of the user's language.
// Under Wine the language comes from the locale the test program was started with,
// so this runs in a CTest entry of its own (LC_ALL=ja_JP.UTF-8) and is skipped in
// any other language.
#include "tests/e2e/app/TandrelFixture.h"
#include "tests/e2e/support/WindowQueries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace e2e_app {
namespace {

// A Wi-Fi adapter that is connected to no network.
constexpr char kUnconnectedPc[] =
    "[PC]\r\nRoute=192.168.10.5\r\n"
    "[Adapter1]\r\nName=Wi-Fi\r\nType=WiFi\r\nAddress=192.168.10.5\r\nNetwork1=home;home;70\r\n"
    "[Adapter2]\r\nName=Ethernet\r\nAddress=10.0.0.5\r\nMask=255.0.0.0\r\n";

class JapaneseTest : public TandrelFixture {
protected:
    void SetUp() override {
        if (::GetUserDefaultUILanguage() != MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)) {
            GTEST_SKIP() << "needs LC_ALL=ja_JP.UTF-8 (the e2e_app_tests_japanese entry)";
        }
        TandrelFixture::SetUp();
    }
};

TEST_F(JapaneseTest, TextsComeFromTheJapaneseResources) {
    e2e::ChildProcess* tandrel = nullptr;
    HWND main = StartAndWaitForRows(tandrel, WriteFile(L"pc.ini", kUnconnectedPc));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(e2e::WindowText(main), kCaption);
    // The Japanese template is made in the program's own window class.
    EXPECT_EQ(e2e::ClassName(main), L"Tandrel");
    EXPECT_EQ(e2e::ControlText(main, IDC_MAIN_ADAPTER_LABEL), L"LAN\u30A2\u30C0\u30D7\u30BF\u30FC");
    EXPECT_EQ(e2e::ControlText(main, IDC_MAIN_DESTINATION_LABEL), L"\u63A5\u7D9A\u5148");
    // "Not connected" from the string table.
    EXPECT_EQ(e2e::ControlText(main, IDC_MAIN_DESTINATION), L"\u672A\u63A5\u7D9A");

    const auto about = e2e::tandrel::OpenAbout(main);
    ASSERT_TRUE(about);
    EXPECT_EQ(about->caption, L"\u30D0\u30FC\u30B8\u30E7\u30F3\u60C5\u5831");
    EXPECT_EQ(about->text, L"Version 1.0.8");
    e2e::PressButton(about->window, IDOK);
}

}  // namespace
}  // namespace e2e_app
