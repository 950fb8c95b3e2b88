// screenshot.exe OUT.bmp [LEFT TOP WIDTH HEIGHT]
// Saves what the screen shows (all of it, or the rectangle in screen coordinates) as a
// 24-bit bitmap: the pixels a person sees, whichever process owns the windows.
#include "base/Handle.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

namespace {

bool SaveBitmap(const wchar_t* path, int width, int height, const std::vector<BYTE>& pixels) {
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(pixels.size());
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + info.biSizeImage;
    base::UniqueHandle out(::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return out && ::WriteFile(out.Get(), &file, sizeof(file), &written, nullptr) &&
           ::WriteFile(out.Get(), &info, sizeof(info), &written, nullptr) &&
           ::WriteFile(out.Get(), pixels.data(), info.biSizeImage, &written, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 && argc != 6) {
        std::fputws(L"usage: screenshot OUT.bmp [LEFT TOP WIDTH HEIGHT]\n", stderr);
        return 2;
    }
    int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    int width = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    int height = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (argc == 6) {
        left = _wtoi(argv[2]);
        top = _wtoi(argv[3]);
        width = _wtoi(argv[4]);
        height = _wtoi(argv[5]);
    }
    if (width <= 0 || height <= 0) return 2;

    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    base::UniqueGdiObject section(::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    bool saved = false;
    if (section) {
        HGDIOBJ old = ::SelectObject(memory, section.Get());
        ::BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY | CAPTUREBLT);
        ::GdiFlush();
        const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
        const BYTE* start = static_cast<const BYTE*>(bits);
        saved = SaveBitmap(argv[1], width, height, std::vector<BYTE>(start, start + stride * height));
        ::SelectObject(memory, old);
    }
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return saved ? 0 : 1;
}
