#include "app/res/resource.h"
#include "tests/app/res/ResourceReader.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using namespace resources;

namespace {

std::wstring MenuText(HMENU menu, UINT position) {
    wchar_t text[64] = {};
    ::GetMenuStringW(menu, position, text, 64, MF_BYPOSITION);
    return text;
}

}  // namespace

// The main dialog's caption and the About box read this value.
TEST(ProgramResourceTest, VersionBlockCarriesTheProductVersion) {
    wchar_t path[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    DWORD ignored = 0;
    std::vector<BYTE> info(::GetFileVersionInfoSizeW(path, &ignored));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(::GetFileVersionInfoW(path, 0, static_cast<DWORD>(info.size()), info.data()));
    wchar_t* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\StringFileInfo\\041104b0\\ProductVersion", reinterpret_cast<void**>(&value), &length));
    EXPECT_EQ(std::wstring(value), L"1.0.8");
}

TEST(ProgramResourceTest, ManifestAsksForCommonControls6DpiAwarenessAndNoElevation) {
    const Bytes manifest = Find(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID, kNeutral);
    ASSERT_TRUE(manifest);
    const std::string text(reinterpret_cast<const char*>(manifest.data), manifest.size);
    EXPECT_THAT(text, testing::HasSubstr("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""));
    EXPECT_THAT(text, testing::HasSubstr(">true</dpiAware>"));
    EXPECT_THAT(text, testing::HasSubstr("level=\"asInvoker\""));
    // The loader took it: this very program has the common controls redirected to
    // version 6 and is DPI aware.
    ACTCTX_SECTION_KEYED_DATA redirection{};
    redirection.cbSize = sizeof redirection;
    EXPECT_TRUE(::FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"comctl32.dll", &redirection));
    EXPECT_TRUE(::IsProcessDPIAware());
}

TEST(ProgramResourceTest, MenusHoldOnePopupWithTheirCommand) {
    struct Case {
        UINT menu;
        LANGID language;
        UINT command;
        const wchar_t* text;
    };
    const Case kCases[] = {
        {IDR_LIST_MENU, kEnglish, ID_LIST_PROPERTY, L"&Property"},
        {IDR_LIST_MENU, kJapanese, ID_LIST_PROPERTY, L"プロパティ(&P)"},
        {IDR_TRAY_MENU, kEnglish, ID_TRAY_QUIT, L"&Quit"},
        {IDR_TRAY_MENU, kJapanese, ID_TRAY_QUIT, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "menu " << c.menu << " language " << c.language);
        const Bytes bytes = Find(RT_MENU, c.menu, c.language);
        ASSERT_TRUE(bytes);
        HMENU menu = ::LoadMenuIndirectW(bytes.data);
        ASSERT_NE(menu, nullptr);
        HMENU popup = ::GetSubMenu(menu, 0);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(::GetMenuItemCount(popup), 1);
        EXPECT_EQ(::GetMenuItemID(popup, 0), c.command);
        if (c.text) {
            EXPECT_EQ(MenuText(popup, 0), c.text);
        } else {
            EXPECT_NE(MenuText(popup, 0), L"");
        }
        ::DestroyMenu(menu);
    }
}
