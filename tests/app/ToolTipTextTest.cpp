#include "app/ToolTipText.h"
#include "app/res/resource.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>

namespace {

NMTTDISPINFOW WideRequest(UINT_PTR id, UINT flags = 0) {
    NMTTDISPINFOW info{};
    info.hdr.code = TTN_NEEDTEXTW;
    info.hdr.idFrom = id;
    info.uFlags = flags;
    return info;
}

TEST(ToolTipTextTest, EachToolbarButtonHasItsText) {
    struct Case {
        UINT id;
        const wchar_t* text;
    };
    const Case cases[] = {{ID_EASYCONNECT_APPLY, L"Run the easy-connection setting"},
                          {ID_EASYCONNECT_CANCEL, L"Cancel the easy-connection setting"},
                          {ID_SEARCH_AGAIN, L"Search again the device"},
                          {ID_SETTINGS, L"Setup the application setting"},
                          {ID_SHOW_PROPERTY, L"Show property"},
                          {ID_SHOW_HELP, L"Show help"}};
    for (const Case& c : cases) {
        NMTTDISPINFOW info = WideRequest(c.id);
        ASSERT_TRUE(FillToolTipText(info.hdr)) << c.id;
        EXPECT_STREQ(info.lpszText, c.text);
    }
}

TEST(ToolTipTextTest, ToolNamedByItsWindowTakesThatWindowsId) {
    HWND tool = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 1, 1, ::GetDesktopWindow(),
                                  reinterpret_cast<HMENU>(ID_SEARCH_AGAIN), nullptr, nullptr);
    HWND parent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ::SetParent(tool, parent);
    NMTTDISPINFOW info = WideRequest(reinterpret_cast<UINT_PTR>(tool), TTF_IDISHWND);
    ASSERT_TRUE(FillToolTipText(info.hdr));
    EXPECT_STREQ(info.lpszText, L"Search again the device");
    ::DestroyWindow(parent);
}

TEST(ToolTipTextTest, NoIdNoTextAndAMissingStringIsEmpty) {
    NMTTDISPINFOW none = WideRequest(0);
    EXPECT_FALSE(FillToolTipText(none.hdr));
    NMTTDISPINFOW missing = WideRequest(4999);
    ASSERT_TRUE(FillToolTipText(missing.hdr));
    EXPECT_STREQ(missing.lpszText, L"");
    NMHDR other{nullptr, ID_SEARCH_AGAIN, static_cast<UINT>(NM_CLICK)};
    EXPECT_FALSE(FillToolTipText(other));
}

TEST(ToolTipTextTest, LongTextIsCutToTheFieldInBothForms) {
    const std::wstring exit =
        L"There is a USB device connected. All of the device will be disconnected.\rDo you want to exit?";
    NMTTDISPINFOW wide = WideRequest(IDS_CONFIRM_EXIT);
    ASSERT_TRUE(FillToolTipText(wide.hdr));
    EXPECT_EQ(std::wstring(wide.lpszText), exit.substr(0, 79));

    NMTTDISPINFOA narrow{};
    narrow.hdr.code = TTN_NEEDTEXTA;
    narrow.hdr.idFrom = IDS_CONFIRM_EXIT;
    ASSERT_TRUE(FillToolTipText(narrow.hdr));
    EXPECT_EQ(std::string(narrow.lpszText), std::string(exit.begin(), exit.begin() + 79));
}

}  // namespace
