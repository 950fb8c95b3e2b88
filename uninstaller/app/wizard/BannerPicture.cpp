#include "uninstaller/app/wizard/BannerPicture.h"

#include "base/Handle.h"
#include "uninstaller/support/UninstallRecords.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Sizes of the documented bitmap information headers: BITMAPINFOHEADER,
// BITMAPV4HEADER and BITMAPV5HEADER.
bool IsKnownHeaderSize(DWORD size) { return size == 40 || size == 108 || size == 124; }

// Larger pictures than this are no banner; the bound also keeps the row arithmetic far
// from overflowing.
constexpr LONG MAX_PICTURE_SIDE = 8192;

// A version 5 header may point at a colour profile inside the file, which drawing with
// colour management reads: it must lie within the bytes read, as the pixels must.
bool ColorProfileWithin(const BYTE* contents, size_t size) {
    BITMAPV5HEADER header;
    std::memcpy(&header, contents, sizeof(header));
    if (header.bV5CSType != BITMAP_PROFILE_LINKED && header.bV5CSType != BITMAP_PROFILE_EMBEDDED) return true;
    return header.bV5ProfileData >= sizeof(header) && header.bV5ProfileData <= size &&
           header.bV5ProfileSize <= size - header.bV5ProfileData;
}

constexpr size_t FILE_HEADER_BYTES = 14;
constexpr WORD BITMAP_TYPE = 0x4D42;  // "BM"

}  // namespace

bool CheckBitmapContents(const BYTE* contents, size_t size, BitmapLayout* layout) {
    if (contents == nullptr || size < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER header;
    std::memcpy(&header, contents, sizeof(header));
    if (!IsKnownHeaderSize(header.biSize) || header.biSize > size) return false;
    if (header.biSize == sizeof(BITMAPV5HEADER) && !ColorProfileWithin(contents, size)) return false;
    if (header.biPlanes != 1 || header.biCompression != BI_RGB) return false;
    const WORD bits = header.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (header.biWidth <= 0 || header.biWidth > MAX_PICTURE_SIDE || header.biHeight == 0 ||
        header.biHeight > MAX_PICTURE_SIDE || header.biHeight < -MAX_PICTURE_SIDE) {
        return false;
    }
    const DWORD fullTable = bits <= 8 ? (1u << bits) : 0;
    // A picture deeper than 8 bits may still carry a colour table for palette displays.
    const DWORD tableLimit = bits <= 8 ? fullTable : 256;
    if (header.biClrUsed > tableLimit) return false;
    const DWORD colors = header.biClrUsed != 0 ? header.biClrUsed : fullTable;

    const uint64_t stride = (static_cast<uint64_t>(header.biWidth) * bits + 31) / 32 * 4;
    const uint64_t rows = static_cast<uint64_t>(std::llabs(static_cast<long long>(header.biHeight)));
    const uint64_t pixelOffset = static_cast<uint64_t>(header.biSize) + static_cast<uint64_t>(colors) * 4;
    const uint64_t pixelBytes = stride * rows;
    if (pixelOffset > size || pixelBytes > size - pixelOffset) return false;
    if (layout != nullptr) {
        layout->colorCount = static_cast<int>(colors);
        layout->pixelOffset = static_cast<size_t>(pixelOffset);
        layout->pixelBytes = static_cast<size_t>(pixelBytes);
    }
    return true;
}

int LoadBitmapFile(HWND, PictureRecord* record, const wchar_t* path) {
    if (record == nullptr || path == nullptr) return 0;
    FreePictureRecord(record);
    base::UniqueHandle file(
        ::CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 0;
    BYTE fileHeader[FILE_HEADER_BYTES];
    DWORD read = 0;
    if (!::ReadFile(file.Get(), fileHeader, FILE_HEADER_BYTES, &read, nullptr) || read != FILE_HEADER_BYTES) return 0;
    WORD type;
    DWORD declaredSize;
    std::memcpy(&type, fileHeader, sizeof(type));
    std::memcpy(&declaredSize, fileHeader + 2, sizeof(declaredSize));
    if (type != BITMAP_TYPE || declaredSize <= FILE_HEADER_BYTES) return 0;
    // The header's size decides how much is read; a size beyond the file would have the
    // read come up short, and one beyond reason would ask for memory the picture never
    // uses.
    LARGE_INTEGER actualSize;
    if (!::GetFileSizeEx(file.Get(), &actualSize) || declaredSize > actualSize.QuadPart ||
        declaredSize > MAX_PICTURE_FILE_BYTES) {
        return 0;
    }
    const DWORD size = declaredSize - FILE_HEADER_BYTES;
    BYTE* contents = AllocateRecords<BYTE>(size);
    if (contents == nullptr) return 0;
    BitmapLayout layout;
    if (!::ReadFile(file.Get(), contents, size, &read, nullptr) || read != size ||
        !CheckBitmapContents(contents, size, &layout)) {
        FreeRecords(contents);
        return 0;
    }
    record->contents = contents;
    record->size = size;
    record->info = reinterpret_cast<const BITMAPINFO*>(contents);
    record->pixels = contents + layout.pixelOffset;
    record->colorCount = layout.colorCount;
    if (!BuildPalette(record)) {
        FreePictureRecord(record);
        return 0;
    }
    return 1;
}

int BuildPalette(PictureRecord* record) {
    if (record == nullptr || record->info == nullptr) return 0;
    const BITMAPINFOHEADER& header = record->info->bmiHeader;
    record->width = header.biWidth;
    record->height = header.biHeight;
    if (record->colorCount <= 0) return 1;
    const size_t bytes = sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * record->colorCount;
    LOGPALETTE* palette = static_cast<LOGPALETTE*>(static_cast<void*>(AllocateRecords<BYTE>(bytes)));
    if (palette == nullptr) return 0;
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(record->colorCount);
    const BYTE* table = record->contents + header.biSize;
    for (int i = 0; i < record->colorCount; ++i) {
        RGBQUAD quad;
        std::memcpy(&quad, table + i * sizeof(RGBQUAD), sizeof(quad));
        palette->palPalEntry[i] = {quad.rgbRed, quad.rgbGreen, quad.rgbBlue, 0};
    }
    record->palette = ::CreatePalette(palette);
    FreeRecords(palette);
    return record->palette != nullptr;
}

void FreePictureRecord(PictureRecord* record) {
    if (record == nullptr) return;
    if (record->palette != nullptr) ::DeleteObject(record->palette);
    FreeRecords(record->contents);
    *record = {};
}

void DrawPicture(HDC dc, const PictureRecord& record, int x, int y, bool mirrored) {
    if (record.contents == nullptr) return;
    const int height = std::abs(record.height);
    const int destX = mirrored ? x + record.width : x;
    const int destWidth = mirrored ? -record.width : record.width;
    ::StretchDIBits(dc, destX, y, destWidth, height, 0, 0, record.width, height, record.pixels, record.info,
                    DIB_RGB_COLORS, SRCCOPY);
}
