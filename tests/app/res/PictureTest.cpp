#include "app/res/resource.h"
#include "tests/app/res/ResourceReader.h"
#include "tests/app/res/TestWindows.h"

#include <gmock/gmock.h>

#include <set>
#include <vector>

using namespace resources;

namespace {

// A bitmap resource read as 24-bit pixels, top row first.
struct Pixels {
    int width = 0, height = 0, bitsPerPixel = 0;
    std::vector<COLORREF> rgb;
    COLORREF At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

Pixels Load(UINT id) {
    Pixels p;
    base::UniqueGdiObject bitmap(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0,
                                              LR_CREATEDIBSECTION));
    DIBSECTION dib{};
    if (!bitmap || ::GetObjectW(bitmap.Get(), sizeof dib, &dib) != sizeof dib) return p;
    p.width = dib.dsBm.bmWidth;
    p.height = dib.dsBm.bmHeight;
    p.bitsPerPixel = dib.dsBm.bmBitsPixel;
    if (p.bitsPerPixel != 24) return p;
    const BYTE* bits = static_cast<const BYTE*>(dib.dsBm.bmBits);
    for (int y = 0; y < p.height; ++y) {
        const BYTE* row = bits + static_cast<size_t>(p.height - 1 - y) * dib.dsBm.bmWidthBytes;  // bottom-up
        for (int x = 0; x < p.width; ++x) p.rgb.push_back(RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
    }
    return p;
}

struct Strip {
    UINT first;      // the bitmap, or the first of a run of single pictures
    int count;       // pictures side by side in one bitmap, or bitmaps in the run
    bool run;        // `count` bitmaps of one picture each
    int width, height;  // of one picture
    COLORREF key;    // the colour the program makes transparent, or CLR_NONE
};

constexpr COLORREF kToolbarKey = RGB(216, 216, 216);
constexpr COLORREF kDisabledKey = RGB(200, 200, 216);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kSignalKey = RGB(230, 230, 230);

const Strip kStrips[] = {
    {IDB_TOOLBAR_40, 6, false, 40, 40, kToolbarKey},
    {IDB_TOOLBAR_50, 6, false, 50, 50, kToolbarKey},
    {IDB_TOOLBAR_60, 6, false, 60, 60, kToolbarKey},
    {IDB_TOOLBAR_80, 6, false, 80, 80, kToolbarKey},
    {IDB_TOOLBAR_DISABLED_40, 6, false, 40, 40, kDisabledKey},
    {IDB_TOOLBAR_DISABLED_50, 6, false, 50, 50, kDisabledKey},
    {IDB_TOOLBAR_DISABLED_60, 6, false, 60, 60, kDisabledKey},
    {IDB_TOOLBAR_DISABLED_80, 6, false, 80, 80, kDisabledKey},
    {IDB_DEVICE_ICONS_48, 21, false, 48, 48, kWhite},
    {IDB_DEVICE_ICONS_60, 21, false, 60, 60, kWhite},
    {IDB_DEVICE_ICONS_72, 21, false, 72, 72, kWhite},
    {IDB_DEVICE_ICONS_96, 21, false, 96, 96, kWhite},
    {IDB_SIGNAL_28_FIRST, 6, true, 28, 24, kSignalKey},
    {IDB_SIGNAL_35_FIRST, 6, true, 35, 30, kSignalKey},
    {IDB_SIGNAL_42_FIRST, 6, true, 42, 36, kSignalKey},
    {IDB_SIGNAL_56_FIRST, 6, true, 56, 48, kSignalKey},
};

// Each picture of a keyed strip: its corners are the key (so it shows on any
// background), and it is no blank square (a fair share of it is drawn).
void ExpectKeyedPictures(const Pixels& p, int left, int width, int height, COLORREF key) {
    EXPECT_EQ(p.At(left, 0), key);
    EXPECT_EQ(p.At(left + width - 1, 0), key);
    EXPECT_EQ(p.At(left, height - 1), key);
    EXPECT_EQ(p.At(left + width - 1, height - 1), key);
    int drawn = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = left; x < left + width; ++x) drawn += p.At(x, y) != key;
    }
    EXPECT_GT(drawn, width * height / 8);
}

}  // namespace

TEST(PictureTest, StripsHaveTheirSizesAndKeyColours) {
    for (const Strip& s : kStrips) {
        for (int n = 0; n < (s.run ? s.count : 1); ++n) {
            const UINT id = s.first + static_cast<UINT>(n);
            SCOPED_TRACE(testing::Message() << "bitmap " << id);
            const Pixels p = Load(id);
            ASSERT_EQ(p.bitsPerPixel, 24);
            ASSERT_EQ(p.width, s.run ? s.width : s.width * s.count);
            ASSERT_EQ(p.height, s.height);
            for (int i = 0; i < (s.run ? 1 : s.count); ++i) ExpectKeyedPictures(p, i * s.width, s.width, s.height, s.key);
        }
    }
}

// The signal levels are a scale: each level draws more than the one below.
TEST(PictureTest, SignalLevelsDifferStepByStep) {
    for (UINT first : {IDB_SIGNAL_28_FIRST, IDB_SIGNAL_35_FIRST, IDB_SIGNAL_42_FIRST, IDB_SIGNAL_56_FIRST}) {
        for (UINT level = 1; level < 6; ++level) EXPECT_NE(Load(first + level).rgb, Load(first + level - 1).rgb) << first + level;
    }
}

// A disabled button shows its own picture, not a greyed copy made at run time, so the
// disabled strips must differ from the normal ones.
TEST(PictureTest, DisabledToolbarPicturesAreTheirOwn) {
    const std::pair<UINT, UINT> kPairs[] = {{IDB_TOOLBAR_40, IDB_TOOLBAR_DISABLED_40}, {IDB_TOOLBAR_50, IDB_TOOLBAR_DISABLED_50},
                                            {IDB_TOOLBAR_60, IDB_TOOLBAR_DISABLED_60}, {IDB_TOOLBAR_80, IDB_TOOLBAR_DISABLED_80}};
    for (const auto& [normal, disabled] : kPairs) EXPECT_NE(Load(normal).rgb, Load(disabled).rgb) << disabled;
}

// The banners and About pictures grow with the pixel density in the steps the
// program picks them by (1, 1.25, 1.5 and 2 times the 96-dpi size).
TEST(PictureTest, BannersAndAboutPicturesScaleWithTheDensity) {
    for (UINT first : {IDB_BANNER_96, IDB_ABOUT_96}) {
        const Pixels base = Load(first);
        ASSERT_EQ(base.bitsPerPixel, 24) << first;
        const double kScales[] = {1.0, 1.25, 1.5, 2.0};
        for (UINT i = 0; i < 4; ++i) {
            const Pixels p = Load(first + i);
            ASSERT_EQ(p.bitsPerPixel, 24) << first + i;
            EXPECT_NEAR(p.width, base.width * kScales[i], 1.0) << first + i;
            EXPECT_NEAR(p.height, base.height * kScales[i], 1.0) << first + i;
            EXPECT_GT(std::set<COLORREF>(p.rgb.begin(), p.rgb.end()).size(), 16u) << first + i;
        }
    }
}

TEST(PictureTest, ProgramIconHolds16To48Pixels) {
    const Bytes group = Find(RT_GROUP_ICON, IDR_MAINFRAME, kNeutral);
    ASSERT_TRUE(group);
    // GRPICONDIR: reserved, type, count, then 14-byte entries that begin with the width.
    WORD count;
    memcpy(&count, group.data + 4, sizeof count);
    std::set<int> widths;
    for (WORD i = 0; i < count; ++i) widths.insert(group.data[6 + 14 * i]);
    EXPECT_EQ(widths, (std::set<int>{16, 32, 48}));
    for (int size : {16, 32, 48}) {
        HICON icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr) << size;
        ICONINFO info{};
        ASSERT_TRUE(::GetIconInfo(icon, &info));
        BITMAP colour{};
        ::GetObjectW(info.hbmColor, sizeof colour, &colour);
        EXPECT_EQ(colour.bmWidth, size);
        ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);
        ::DestroyIcon(icon);
    }
}

TEST(PictureTest, ProgressAnimationPlaysInTheAnimationControl) {
    PrepareWindowClasses();
    UniqueWindow host = HiddenHost();
    ASSERT_TRUE(host);
    UniqueWindow animation(::CreateWindowExW(0, ANIMATE_CLASSW, L"", WS_CHILD | ACS_CENTER | ACS_TRANSPARENT, 0, 0, 300, 60,
                                             host.Get(), nullptr, ::GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(animation);
    EXPECT_TRUE(::SendMessageW(animation.Get(), ACM_OPENW, reinterpret_cast<WPARAM>(::GetModuleHandleW(nullptr)),
                               reinterpret_cast<LPARAM>(MAKEINTRESOURCEW(IDR_SEARCH_AVI))));
    EXPECT_TRUE(::SendMessageW(animation.Get(), ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF)));
    EXPECT_TRUE(::SendMessageW(animation.Get(), ACM_STOP, 0, 0));
}
