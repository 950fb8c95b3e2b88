// The pictures of the wizard's banner: uncompressed bitmap files that the product ships
// beside the uninstaller and names in its ListIni [BITMAP] section. They are someone
// else's files, so every header field that drawing relies on is checked against the
// bytes actually read before a picture is kept: a bad file is not drawn, and nothing
// ever reads past its end.
#pragma once

#include <windows.h>

#include <cstddef>

// One loaded picture, zero-filled until loaded.
struct PictureRecord {
    BYTE* contents;  // the file after its 14-byte file header, from the BITMAPINFOHEADER on
    DWORD size;      // bytes in contents
    HPALETTE palette;
    const BITMAPINFO* info;  // contents seen as the header and its colour table
    const BYTE* pixels;      // the pixel rows, after the header and the colour table
    int colorCount;          // entries of the colour table
    int width;
    int height;  // as the header gives it; negative for rows stored top-down
};

// Where the parts of a bitmap lie within the bytes after its file header.
struct BitmapLayout {
    int colorCount;
    size_t pixelOffset;
    size_t pixelBytes;
};

// The colour-space types of a version 5 header that place a colour profile in the file:
// PROFILE_LINKED ('LINK') and PROFILE_EMBEDDED ('MBED'), spelt as numbers, since a
// four-letter character constant draws a compiler warning.
constexpr DWORD BITMAP_PROFILE_LINKED = 0x4C494E4B;
constexpr DWORD BITMAP_PROFILE_EMBEDDED = 0x4D424544;

// Checks the bytes of a bitmap after its file header: a known header size, one plane,
// uncompressed (BI_RGB) pixels of 1, 4, 8, 16, 24 or 32 bits, a sane size, a colour
// count that fits the depth, and the colour table, every pixel row and a version 5
// header's colour profile within `size`.
bool CheckBitmapContents(const BYTE* contents, size_t size, BitmapLayout* layout);

// Files larger than this are not taken for a banner picture.
constexpr DWORD MAX_PICTURE_FILE_BYTES = 16 * 1024 * 1024;

// Loads the file into the record: 1, or 0 with the record left empty when the file
// cannot be read, is no bitmap, its header's file size disagrees with the file, or
// CheckBitmapContents refuses it. `window` is not used.
int LoadBitmapFile(HWND window, PictureRecord* record, const wchar_t* path);

// The palette of a loaded picture from its colour table (none for a picture without
// one), and its width and height. 1, or 0 when the palette cannot be made.
int BuildPalette(PictureRecord* record);

// Frees the contents and the palette and zero-fills the record; an empty record is fine.
void FreePictureRecord(PictureRecord* record);

// Draws a loaded picture at its own size with its top-left corner at x, y; mirrored
// (for a right-to-left frame) it is drawn from x + width with a negative width, so the
// picture keeps its orientation. Nothing for an empty record.
void DrawPicture(HDC dc, const PictureRecord& record, int x, int y, bool mirrored);
