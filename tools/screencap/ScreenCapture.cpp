#include "tools/screencap/ScreenCapture.h"

#include "base/Handle.h"

namespace screencap {
namespace {

RECT VirtualScreen() {
    const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN), top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    return {left, top, left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

}  // namespace

bool CaptureScreenRect(const RECT& rect, Image& image) {
    const RECT screen = VirtualScreen();
    RECT area;
    if (!::IntersectRect(&area, &rect, &screen)) return false;
    const int width = area.right - area.left, height = area.bottom - area.top;

    base::WindowDc screenDc(nullptr);
    if (!screenDc) return false;
    base::UniqueDc memoryDc(::CreateCompatibleDC(screenDc.Get()));
    if (!memoryDc) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    base::UniqueBitmap bitmap(::CreateDIBSection(screenDc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits) return false;
    HGDIOBJ previous = ::SelectObject(memoryDc.Get(), bitmap.Get());
    const BOOL copied = ::BitBlt(memoryDc.Get(), 0, 0, width, height, screenDc.Get(), area.left, area.top,
                                 SRCCOPY | CAPTUREBLT);
    ::GdiFlush();
    ::SelectObject(memoryDc.Get(), previous);
    if (!copied) return false;

    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    const auto* bgrx = static_cast<const uint8_t*>(bits);
    for (size_t i = 0, n = static_cast<size_t>(width) * static_cast<size_t>(height); i < n; ++i) {
        image.rgb[i * 3] = bgrx[i * 4 + 2];
        image.rgb[i * 3 + 1] = bgrx[i * 4 + 1];
        image.rgb[i * 3 + 2] = bgrx[i * 4];
    }
    return true;
}

bool CaptureScreen(Image& image) { return CaptureScreenRect(VirtualScreen(), image); }

bool CaptureWindow(HWND window, Image& image) {
    RECT rect;
    return ::IsWindow(window) && ::GetWindowRect(window, &rect) && CaptureScreenRect(rect, image);
}

}  // namespace screencap
