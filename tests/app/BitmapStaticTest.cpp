#include "app/BitmapStatic.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kBackground = RGB(10, 20, 200);

// The colour of each pixel of a bitmap resource, top row first.
std::vector<COLORREF> PixelsOf(UINT id, int width, int height) {
    base::UniqueBitmap bitmap(static_cast<HBITMAP>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    Canvas canvas(width, height);
    base::UniqueDc source(::CreateCompatibleDC(canvas.Dc()));
    base::SelectedObject selected(source.Get(), bitmap.Get());
    ::BitBlt(canvas.Dc(), 0, 0, width, height, source.Get(), 0, 0, SRCCOPY);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(canvas.Pixel(x, y));
    return pixels;
}

TEST(BitmapStaticTest, DrawsTheLevelsPictureWithTheGreyKeyTransparent) {
    CBitmapStatic picture;
    // The test display has 96 pixels per inch.
    ASSERT_EQ(picture.width, 28);
    ASSERT_EQ(picture.height, 24);
    for (int level = 0; level < CBitmapStatic::kLevels; ++level) {
        picture.SetIndex(level);
        Canvas canvas(40, 30);
        canvas.Fill(kBackground);
        DRAWITEMSTRUCT item{};
        item.hDC = canvas.Dc();
        item.rcItem = {5, 5, 40, 30};
        picture.DrawItem(item);

        const std::vector<COLORREF> source = PixelsOf(185 + level, 28, 24);
        int keyed = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 28; ++x) {
                const COLORREF want = source[y * 28 + x];
                const bool transparent = want == CBitmapStatic::kTransparent;
                keyed += transparent;
                ASSERT_EQ(canvas.Pixel(x, y), transparent ? kBackground : want) << "level " << level << " at " << x << "," << y;
            }
        }
        EXPECT_GT(keyed, 0) << "level " << level << " has no transparent pixel to show the background";
        EXPECT_EQ(canvas.Pixel(30, 26), kBackground) << "drawn at the corner in its own size, not the item's";
    }
}

TEST(BitmapStaticTest, LevelChangesOnlyWithinRange) {
    CBitmapStatic picture;
    EXPECT_EQ(picture.index, 0);
    EXPECT_FALSE(picture.SetIndex(0));
    EXPECT_TRUE(picture.SetIndex(5));
    EXPECT_FALSE(picture.SetIndex(6));
    EXPECT_FALSE(picture.SetIndex(-1));
    EXPECT_EQ(picture.index, 5);
}

}  // namespace
