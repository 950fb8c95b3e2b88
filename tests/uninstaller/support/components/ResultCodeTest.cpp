#include "uninstaller/support/components/ResultCode.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

TEST(ResultCode, EveryCodeHasItsText) {
    const wchar_t* const texts[] = {
        L"Successful.",
        L"There is a mistake in the argument.",
        L"The file does not exist.",
        L"Is not a target OS.",
        L"You do not have administrative privileges.",
        L"I failed in the writing of the registry.",
        L"I failed to get information from the registry.",
        L"Old component.",
        L"Component is the same.",
        L"New component.",
        L"Restart required.",
        L"In connection.",
        L"Component is not installed.",
        L"Components are installed.",
        L"I was unable to register the component.",
        L"I could not remove the component.",
        L"There is no corresponding process for this operation.",
        L"Installation was successful, but we failed to restart service.",
        L"Uninstallation was successful, but we failed to stop service.",
        L"There is not enough memory.",
    };
    for (DWORD code = 0; code < std::size(texts); ++code) {
        wchar_t text[128] = {};
        EXPECT_EQ(GetResultCodeText(code, text, 128), 1) << code;
        EXPECT_STREQ(text, texts[code]) << code;
    }
    EXPECT_EQ(RESULT_RESTART_REQUIRED, 10u);
    EXPECT_EQ(RESULT_IN_CONNECTION, 11u);
    EXPECT_EQ(RESULT_NOT_INSTALLED, 12u);
    EXPECT_EQ(RESULT_OUT_OF_MEMORY, 19u);
}

TEST(ResultCode, UnknownCodeIsItsNumber) {
    wchar_t text[16] = {};
    EXPECT_EQ(GetResultCodeText(20, text, 16), 1);
    EXPECT_STREQ(text, L"20");
    EXPECT_EQ(GetResultCodeText(12345, text, 16), 1);
    EXPECT_STREQ(text, L"12345");
}

TEST(ResultCode, TextMustFitWithItsTerminator) {
    const std::wstring successful = L"Successful.";
    wchar_t text[32] = L"unchanged";
    EXPECT_EQ(GetResultCodeText(0, text, successful.size()), 0);
    EXPECT_STREQ(text, L"unchanged");
    EXPECT_EQ(GetResultCodeText(0, text, successful.size() + 1), 1);
    EXPECT_STREQ(text, L"Successful.");
    EXPECT_EQ(GetResultCodeText(123, text, 3), 0);
    EXPECT_EQ(GetResultCodeText(0, nullptr, 32), 0);
}

}  // namespace
