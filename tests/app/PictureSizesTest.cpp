#include "app/PictureSizes.h"
#include "app/SignalLevel.h"
#include "app/res/resource.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureSizesTest, ToolbarAboutBannerAndSignalPicturesBreakAt124_149_199) {
    struct Case {
        int pixelsPerInch;
        int toolbar;
        UINT normal;
        UINT disabled;
        UINT about;
        UINT banner;
        int signalWidth;
        int signalHeight;
        UINT signalFirst;
    };
    const Case cases[] = {
        {96, 40, 167, 160, 181, 173, 28, 24, 185},  {124, 40, 167, 160, 181, 173, 28, 24, 185},
        {125, 50, 168, 166, 182, 174, 35, 30, 191}, {144, 50, 168, 166, 182, 174, 35, 30, 191},
        {149, 50, 168, 166, 182, 174, 35, 30, 191}, {150, 60, 169, 163, 183, 175, 42, 36, 197},
        {199, 60, 169, 163, 183, 175, 42, 36, 197}, {200, 80, 170, 164, 184, 176, 56, 48, 203},
        {480, 80, 170, 164, 184, 176, 56, 48, 203},
    };
    for (const Case& c : cases) {
        const ToolbarPictures toolbar = ToolbarPicturesFor(c.pixelsPerInch);
        EXPECT_EQ(toolbar.size, c.toolbar) << c.pixelsPerInch;
        EXPECT_EQ(toolbar.normalBitmap, c.normal) << c.pixelsPerInch;
        EXPECT_EQ(toolbar.disabledBitmap, c.disabled) << c.pixelsPerInch;
        EXPECT_EQ(toolbar.aboutBitmap, c.about) << c.pixelsPerInch;
        EXPECT_EQ(BannerBitmapFor(c.pixelsPerInch), c.banner) << c.pixelsPerInch;
        const SignalPictures signal = SignalPicturesFor(c.pixelsPerInch);
        EXPECT_EQ(signal.width, c.signalWidth) << c.pixelsPerInch;
        EXPECT_EQ(signal.height, c.signalHeight) << c.pixelsPerInch;
        EXPECT_EQ(signal.firstBitmap, c.signalFirst) << c.pixelsPerInch;
    }
}

TEST(PictureSizesTest, DeviceIconsBreakAt100_125_150) {
    struct Case {
        int pixelsPerInch;
        int size;
        UINT strip;
    };
    const Case cases[] = {{96, 48, 177},  {100, 48, 177}, {101, 60, 178}, {120, 60, 178}, {125, 60, 178},
                          {126, 72, 179}, {150, 72, 179}, {151, 96, 180}, {192, 96, 180}};
    for (const Case& c : cases) {
        const DeviceIcons icons = DeviceIconsFor(c.pixelsPerInch);
        EXPECT_EQ(icons.size, c.size) << c.pixelsPerInch;
        EXPECT_EQ(icons.strip, c.strip) << c.pixelsPerInch;
    }
}

TEST(SignalLevelTest, SixStepsOf18From10) {
    struct Case {
        int quality;
        int level;
    };
    const Case cases[] = {{-1, 0}, {0, 0},  {9, 0},  {10, 1}, {27, 1}, {28, 2},  {45, 2},  {46, 3},
                          {63, 3}, {64, 4}, {81, 4}, {82, 5}, {99, 5}, {100, 5}, {150, 5}, {254, 5}};
    for (const Case& c : cases) EXPECT_EQ(SignalLevel(c.quality), c.level) << c.quality;
}

}  // namespace
