// The banner pictures come from the product's folder: every header field that drawing
// relies on is checked against the bytes read, so a broken file is refused whole.
#include "AppTestSupport.h"
#include "BitmapFiles.h"
#include "TestFolder.h"
#include "uninstaller/app/wizard/BannerPicture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>

namespace {

struct PictureCase {
    const char* name;
    std::function<std::string()> file;
    bool loads;
    int colorCount;
};

std::string WithDeclaredSize(std::string file, DWORD size) {
    std::memcpy(&file[2], &size, sizeof(size));
    return file;
}

// A version 5 header whose colour profile of `type` lies at `offset` (from the header's
// start) for `bytes`.
std::string WithProfile(DWORD type, DWORD offset, DWORD bytes) {
    BitmapShape shape;
    shape.headerSize = sizeof(BITMAPV5HEADER);
    std::string file = BitmapFile(shape);
    constexpr size_t header = 14;
    std::memcpy(&file[header + offsetof(BITMAPV5HEADER, bV5CSType)], &type, sizeof(type));
    std::memcpy(&file[header + offsetof(BITMAPV5HEADER, bV5ProfileData)], &offset, sizeof(offset));
    std::memcpy(&file[header + offsetof(BITMAPV5HEADER, bV5ProfileSize)], &bytes, sizeof(bytes));
    return file;
}

std::string Shape(void (*change)(BitmapShape&)) {
    BitmapShape shape;
    change(shape);
    return BitmapFile(shape);
}

const PictureCase kCases[] = {
    {"8 bits with a full colour table", [] { return BitmapFile({}); }, true, 256},
    {"1 bit", [] { return Shape([](BitmapShape& s) { s.bits = 1; }); }, true, 2},
    {"4 bits", [] { return Shape([](BitmapShape& s) { s.bits = 4; }); }, true, 16},
    {"8 bits with 16 colours used", [] { return Shape([](BitmapShape& s) { s.colorsUsed = 16; }); }, true, 16},
    {"24 bits without a table", [] { return Shape([](BitmapShape& s) { s.bits = 24; }); }, true, 0},
    {"32 bits", [] { return Shape([](BitmapShape& s) { s.bits = 32; }); }, true, 0},
    {"rows stored top-down", [] { return Shape([](BitmapShape& s) { s.height = -2; }); }, true, 256},
    {"version 5 header", [] { return Shape([](BitmapShape& s) { s.headerSize = 124; }); }, true, 256},
    {"version 5 header with its colour profile inside",
     [] { return WithProfile(BITMAP_PROFILE_EMBEDDED, 124, 64); }, true, 256},
    {"version 5 header with its colour profile past the end",
     [] { return WithProfile(BITMAP_PROFILE_EMBEDDED, 124 + 1024 + 8 - 16, 64); }, false, 0},
    {"version 5 header naming a profile beyond the file",
     [] { return WithProfile(BITMAP_PROFILE_LINKED, 0x7FFFFFFF, 16); }, false, 0},
    {"core header of 12 bytes", [] { return Shape([](BitmapShape& s) { s.headerSize = 12; }); }, false, 0},
    {"header size beyond the file", [] { return Shape([](BitmapShape& s) { s.headerSize = 4000; }); }, false, 0},
    {"two planes", [] { return Shape([](BitmapShape& s) { s.planes = 2; }); }, false, 0},
    {"run-length compressed", [] { return Shape([](BitmapShape& s) { s.compression = BI_RLE8; }); }, false, 0},
    {"2 bits a pixel", [] { return Shape([](BitmapShape& s) { s.bits = 2; }); }, false, 0},
    {"17 colours for 4 bits", [] { return Shape([](BitmapShape& s) { s.bits = 4; s.colorsUsed = 17; }); }, false, 0},
    {"257 colours for 24 bits", [] { return Shape([](BitmapShape& s) { s.bits = 24; s.colorsUsed = 257; }); },
     false, 0},
    {"width 0", [] { return Shape([](BitmapShape& s) { s.width = 0; }); }, false, 0},
    {"height 0", [] { return Shape([](BitmapShape& s) { s.height = 0; }); }, false, 0},
    {"width beyond reason", [] { return Shape([](BitmapShape& s) { s.width = 100000; s.height = 1; s.bits = 1; }); },
     false, 0},
    {"last pixel row one byte short",
     [] {
         std::string file = BitmapFile({});
         file.pop_back();
         return WithDeclaredSize(file, static_cast<DWORD>(file.size()));
     },
     false, 0},
    {"colour table cut short",
     [] {
         std::string file = BitmapFile({});
         file.resize(14 + 40 + 100);
         return WithDeclaredSize(file, static_cast<DWORD>(file.size()));
     },
     false, 0},
    {"declared file size beyond the file",
     [] {
         const std::string file = BitmapFile({});
         return WithDeclaredSize(file, static_cast<DWORD>(file.size() + 4096));
     },
     false, 0},
    {"declared file size below 15", [] { return WithDeclaredSize(BitmapFile({}), 14); }, false, 0},
    {"not a bitmap",
     [] {
         std::string file = BitmapFile({});
         file[0] = 'P';
         return file;
     },
     false, 0},
    {"shorter than the file header", [] { return std::string("BM\x10\x00", 4); }, false, 0},
};

class BannerPictureFiles : public testing::TestWithParam<PictureCase> {};

TEST_P(BannerPictureFiles, LoadsOnlySoundBitmaps) {
    const PictureCase& c = GetParam();
    TestFolder folder(L"unapp_pictures");
    folder.WriteFile(L"picture.bmp", c.file());
    PictureRecord record = {};
    EXPECT_EQ(c.loads ? 1 : 0, LoadBitmapFile(nullptr, &record, folder.Path(L"picture.bmp").c_str())) << c.name;
    if (c.loads) {
        EXPECT_EQ(c.colorCount, record.colorCount);
        EXPECT_EQ(4, record.width);
        EXPECT_EQ(c.colorCount > 0, record.palette != nullptr);
        EXPECT_NE(nullptr, record.pixels);
    } else {
        // Nothing of a refused file is kept, so painting passes its place over.
        EXPECT_EQ(nullptr, record.contents);
        EXPECT_EQ(nullptr, record.palette);
        EXPECT_EQ(0, record.width);
    }
    FreePictureRecord(&record);
}

INSTANTIATE_TEST_SUITE_P(Files, BannerPictureFiles, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PictureCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p) name += isalnum(*p) ? *p : '_';
                             return name;
                         });

TEST(BannerPictureContents, PixelsMayEndExactlyAtTheLastByteRead) {
    const std::string contents = BitmapContents({});
    BitmapLayout layout = {};
    const BYTE* bytes = reinterpret_cast<const BYTE*>(contents.data());
    ASSERT_TRUE(CheckBitmapContents(bytes, contents.size(), &layout));
    EXPECT_EQ(40u + 256 * 4, layout.pixelOffset);
    EXPECT_EQ(contents.size(), layout.pixelOffset + layout.pixelBytes);
    EXPECT_FALSE(CheckBitmapContents(bytes, contents.size() - 1, &layout));
}

TEST(BannerPictureFile, MissingFileIsNotLoaded) {
    PictureRecord record = {};
    EXPECT_EQ(0, LoadBitmapFile(nullptr, &record, L"C:\\no such folder\\top.bmp"));
    EXPECT_EQ(nullptr, record.contents);
}

}  // namespace
