// The PNG writer, read back by a small reader that accepts only what the writer
// promises: valid chunk checksums, one zlib stream of stored deflate blocks.
#include "tools/screencap/Png.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using screencap::Image;

uint32_t BigEndian(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

struct Decoded {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> header;  // IHDR's 13 bytes
    std::vector<uint8_t> raw;     // the inflated data: filter byte and pixels per row
    int storedBlocks = 0;
    std::vector<std::string> chunks;
};

// Fails the test at the first fault of the file.
Decoded Decode(const std::vector<uint8_t>& file) {
    Decoded out;
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_GE(file.size(), sizeof(signature));
    EXPECT_EQ(std::memcmp(file.data(), signature, sizeof(signature)), 0);
    std::vector<uint8_t> zlib;
    size_t pos = sizeof(signature);
    while (pos + 12 <= file.size()) {
        const uint32_t length = BigEndian(&file[pos]);
        EXPECT_LE(pos + 12 + length, file.size());
        if (pos + 12 + length > file.size()) return out;
        const std::string type(reinterpret_cast<const char*>(&file[pos + 4]), 4);
        const uint8_t* data = &file[pos + 8];
        EXPECT_EQ(BigEndian(data + length), screencap::Crc32(&file[pos + 4], length + 4)) << type;
        out.chunks.push_back(type);
        if (type == "IHDR") out.header.assign(data, data + length);
        if (type == "IDAT") zlib.insert(zlib.end(), data, data + length);
        pos += 12 + length;
    }
    EXPECT_EQ(pos, file.size());
    EXPECT_EQ(out.header.size(), 13u);
    if (out.header.size() == 13) {
        out.width = BigEndian(&out.header[0]);
        out.height = BigEndian(&out.header[4]);
    }

    EXPECT_GE(zlib.size(), 6u);
    if (zlib.size() < 6) return out;
    EXPECT_EQ((zlib[0] << 8 | zlib[1]) % 31, 0) << "zlib header check";
    EXPECT_EQ(zlib[0] & 0x0F, 8) << "deflate";
    EXPECT_EQ(zlib[1] & 0x20, 0) << "no preset dictionary";
    size_t z = 2;
    bool last = false;
    while (!last && z + 5 <= zlib.size()) {
        last = zlib[z] & 1;
        EXPECT_EQ(zlib[z] >> 1, 0) << "a stored block, starting on a byte";
        const unsigned len = zlib[z + 1] | zlib[z + 2] << 8, nlen = zlib[z + 3] | zlib[z + 4] << 8;
        EXPECT_EQ(len ^ 0xFFFFu, nlen);
        z += 5;
        EXPECT_LE(z + len, zlib.size());
        if (z + len > zlib.size()) return out;
        out.raw.insert(out.raw.end(), zlib.begin() + z, zlib.begin() + z + len);
        z += len;
        ++out.storedBlocks;
    }
    EXPECT_TRUE(last);
    EXPECT_EQ(z + 4, zlib.size());
    if (z + 4 == zlib.size()) {
        EXPECT_EQ(BigEndian(&zlib[z]), screencap::Adler32(out.raw.data(), out.raw.size()));
    }
    return out;
}

Image Pattern(int width, int height) {
    Image image{width, height, {}};
    for (int i = 0; i < width * height * 3; ++i) image.rgb.push_back(static_cast<uint8_t>(i * 7 + i / 251));
    return image;
}

TEST(PngTest, ChecksumsMatchTheirStandardValues) {
    const std::string digits = "123456789", wiki = "Wikipedia";
    EXPECT_EQ(screencap::Crc32(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0xCBF43926u);
    EXPECT_EQ(screencap::Crc32(reinterpret_cast<const uint8_t*>("IEND"), 4), 0xAE426082u);
    EXPECT_EQ(screencap::Adler32(reinterpret_cast<const uint8_t*>(wiki.data()), wiki.size()), 0x11E60398u);
    EXPECT_EQ(screencap::Adler32(nullptr, 0), 1u);
    // Both continue over pieces as over the whole.
    const auto* d = reinterpret_cast<const uint8_t*>(digits.data());
    EXPECT_EQ(screencap::Crc32(d + 4, 5, screencap::Crc32(d, 4)), 0xCBF43926u);
    EXPECT_EQ(screencap::Adler32(d + 4, 5, screencap::Adler32(d, 4)), screencap::Adler32(d, 9));
    // Adler's sums wrap at 65521, not 65536.
    const std::vector<uint8_t> ff(6000, 0xFF);
    EXPECT_EQ(screencap::Adler32(ff.data(), ff.size()), 0xA49759EAu);
}

TEST(PngTest, PixelsComeBackRowByRowInStoredBlocks) {
    struct Case {
        int width, height;
        int blocks;
    } cases[] = {
        {1, 1, 1},
        {3, 2, 1},
        {21845, 1, 2},  // 65536 bytes with the filter byte: one more than a block holds
        {200, 120, 2},
        {1280, 40, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const Image image = Pattern(c.width, c.height);
        const Decoded png = Decode(screencap::EncodePng(image));
        EXPECT_EQ(png.chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        EXPECT_EQ(png.width, static_cast<uint32_t>(c.width));
        EXPECT_EQ(png.height, static_cast<uint32_t>(c.height));
        EXPECT_EQ(std::vector<uint8_t>(png.header.begin() + 8, png.header.end()),
                  (std::vector<uint8_t>{8, 2, 0, 0, 0}))
            << "8-bit RGB, no interlace";
        EXPECT_EQ(png.storedBlocks, c.blocks);
        const size_t row = static_cast<size_t>(c.width) * 3;
        ASSERT_EQ(png.raw.size(), (row + 1) * static_cast<size_t>(c.height));
        for (int y = 0; y < c.height; ++y) {
            EXPECT_EQ(png.raw[y * (row + 1)], 0) << "filter none, row " << y;
            EXPECT_EQ(std::memcmp(&png.raw[y * (row + 1) + 1], &image.rgb[y * row], row), 0) << "row " << y;
        }
    }
}

TEST(PngTest, NothingForAnImageWithoutItsPixels) {
    EXPECT_TRUE(screencap::EncodePng(Image{0, 5, {}}).empty());
    EXPECT_TRUE(screencap::EncodePng(Image{5, -1, {}}).empty());
    Image shortOne = Pattern(4, 4);
    shortOne.rgb.pop_back();
    EXPECT_TRUE(screencap::EncodePng(shortOne).empty());
    EXPECT_FALSE(screencap::WritePng(L"never-written.png", shortOne));
}

}  // namespace
