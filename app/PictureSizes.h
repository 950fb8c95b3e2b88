// Which of the pre-drawn picture sizes suits the screen, by its logical pixels per inch.
// The windows read the density once, when they are made, and keep the choice.
#pragma once

#include <windows.h>

// Toolbar and About box: 40, 50, 60 or 80 pixel toolbar pictures (thresholds 124, 149, 199).
struct ToolbarPictures {
    int size;
    UINT normalBitmap;
    UINT disabledBitmap;
    UINT aboutBitmap;
};
ToolbarPictures ToolbarPicturesFor(int pixelsPerInch);

// The main dialog's banner (thresholds 124, 149, 199).
UINT BannerBitmapFor(int pixelsPerInch);

// The six signal-level pictures, levels 0 to 5 from `firstBitmap` on (thresholds 124,
// 149, 199).
struct SignalPictures {
    int width;
    int height;
    UINT firstBitmap;
};
SignalPictures SignalPicturesFor(int pixelsPerInch);

// The device list's icon strip of 21 square icons (thresholds 100, 125, 150).
struct DeviceIcons {
    int size;
    UINT strip;
};
DeviceIcons DeviceIconsFor(int pixelsPerInch);
