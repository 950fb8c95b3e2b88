#include "BitmapFiles.h"

#include <cstring>

namespace {

template <class T>
void Put(std::string& bytes, size_t at, T value) {
    std::memcpy(&bytes[at], &value, sizeof(value));
}

DWORD TableEntries(const BitmapShape& shape) {
    if (shape.colorsUsed != 0) return shape.colorsUsed;
    return shape.bits <= 8 ? (1u << shape.bits) : 0;
}

}  // namespace

std::string BitmapContents(const BitmapShape& shape) {
    const DWORD entries = TableEntries(shape);
    const size_t stride = (static_cast<size_t>(shape.width) * shape.bits + 31) / 32 * 4;
    const size_t rows = static_cast<size_t>(shape.height < 0 ? -shape.height : shape.height);
    std::string bytes(shape.headerSize + entries * 4 + stride * rows, '\0');
    Put<DWORD>(bytes, 0, shape.headerSize);
    Put<LONG>(bytes, 4, shape.width);
    Put<LONG>(bytes, 8, shape.height);
    Put<WORD>(bytes, 12, shape.planes);
    Put<WORD>(bytes, 14, shape.bits);
    Put<DWORD>(bytes, 16, shape.compression);
    Put<DWORD>(bytes, 32, shape.colorsUsed);
    const RGBQUAD quad = {GetBValue(shape.color), GetGValue(shape.color), GetRValue(shape.color), 0};
    for (DWORD i = 0; i < entries; ++i) Put(bytes, shape.headerSize + i * 4, quad);
    const size_t pixels = shape.headerSize + entries * 4;
    if (shape.bits >= 24) {
        const size_t bytesPerPixel = shape.bits / 8;
        for (size_t row = 0; row < rows; ++row) {
            for (LONG x = 0; x < shape.width; ++x) {
                const size_t at = pixels + row * stride + x * bytesPerPixel;
                bytes[at] = static_cast<char>(quad.rgbBlue);
                bytes[at + 1] = static_cast<char>(quad.rgbGreen);
                bytes[at + 2] = static_cast<char>(quad.rgbRed);
            }
        }
    }
    return bytes;
}

std::string BitmapFile(const BitmapShape& shape) {
    const std::string contents = BitmapContents(shape);
    std::string file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    Put<DWORD>(file, 2, static_cast<DWORD>(14 + contents.size()));
    Put<DWORD>(file, 10, 14 + shape.headerSize + TableEntries(shape) * 4);
    return file + contents;
}
