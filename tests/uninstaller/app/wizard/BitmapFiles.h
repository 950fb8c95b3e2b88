// Bitmap files built byte by byte, sound or broken on purpose.
#pragma once

#include <windows.h>

#include <string>

struct BitmapShape {
    LONG width = 4;
    LONG height = 2;
    WORD bits = 8;
    DWORD colorsUsed = 0;  // written to the header; the table holds the count it implies
    DWORD headerSize = 40;
    WORD planes = 1;
    DWORD compression = BI_RGB;
    COLORREF color = RGB(200, 30, 30);  // every pixel (24 and 32 bits) or every table entry
};

// The bytes after the 14-byte file header: the information header, the colour table and
// the pixel rows.
std::string BitmapContents(const BitmapShape& shape);

// A whole file: "BM", the file size, the offset of the pixels, then the contents.
std::string BitmapFile(const BitmapShape& shape);
