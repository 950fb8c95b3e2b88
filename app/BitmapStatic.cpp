#include "app/BitmapStatic.h"

#include "app/PictureSizes.h"

CBitmapStatic::CBitmapStatic() {
    const SignalPictures pictures = SignalPicturesFor(framework::Window().LogicalPixelsX());
    width = pictures.width;
    height = pictures.height;
    HINSTANCE module = ::GetModuleHandleW(nullptr);
    for (int level = 0; level < kLevels; ++level) {
        bitmaps[level].Reset(static_cast<HBITMAP>(
            ::LoadImageW(module, MAKEINTRESOURCEW(pictures.firstBitmap + level), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
    }
}

bool CBitmapStatic::SetIndex(int level) {
    if (level < 0 || level >= kLevels || level == index) return false;
    index = level;
    if (hwnd_) Invalidate(true);
    return true;
}

void CBitmapStatic::DrawItem(const DRAWITEMSTRUCT& item) const {
    if (index < 0 || index >= kLevels || !bitmaps[index]) return;
    base::UniqueDc memory(::CreateCompatibleDC(item.hDC));
    if (!memory) return;
    base::SelectedObject picture(memory.Get(), bitmaps[index].Get());
    ::TransparentBlt(item.hDC, 0, 0, width, height, memory.Get(), 0, 0, width, height, kTransparent);
}
