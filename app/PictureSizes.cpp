#include "app/PictureSizes.h"

#include "app/res/resource.h"

namespace {

// 0 up to 124, 1 up to 149, 2 up to 199, 3 from 200 on.
int PictureClass(int pixelsPerInch) {
    if (pixelsPerInch <= 124) return 0;
    if (pixelsPerInch <= 149) return 1;
    if (pixelsPerInch <= 199) return 2;
    return 3;
}

}  // namespace

ToolbarPictures ToolbarPicturesFor(int pixelsPerInch) {
    static const ToolbarPictures table[] = {
        {40, IDB_TOOLBAR_40, IDB_TOOLBAR_DISABLED_40, IDB_ABOUT_96},
        {50, IDB_TOOLBAR_50, IDB_TOOLBAR_DISABLED_50, IDB_ABOUT_120},
        {60, IDB_TOOLBAR_60, IDB_TOOLBAR_DISABLED_60, IDB_ABOUT_144},
        {80, IDB_TOOLBAR_80, IDB_TOOLBAR_DISABLED_80, IDB_ABOUT_192},
    };
    return table[PictureClass(pixelsPerInch)];
}

UINT BannerBitmapFor(int pixelsPerInch) {
    static const UINT table[] = {IDB_BANNER_96, IDB_BANNER_120, IDB_BANNER_144, IDB_BANNER_192};
    return table[PictureClass(pixelsPerInch)];
}

SignalPictures SignalPicturesFor(int pixelsPerInch) {
    static const SignalPictures table[] = {
        {28, 24, IDB_SIGNAL_28_FIRST},
        {35, 30, IDB_SIGNAL_35_FIRST},
        {42, 36, IDB_SIGNAL_42_FIRST},
        {56, 48, IDB_SIGNAL_56_FIRST},
    };
    return table[PictureClass(pixelsPerInch)];
}

DeviceIcons DeviceIconsFor(int pixelsPerInch) {
    if (pixelsPerInch <= 100) return {48, IDB_DEVICE_ICONS_48};
    if (pixelsPerInch <= 125) return {60, IDB_DEVICE_ICONS_60};
    if (pixelsPerInch <= 150) return {72, IDB_DEVICE_ICONS_72};
    return {96, IDB_DEVICE_ICONS_96};
}
