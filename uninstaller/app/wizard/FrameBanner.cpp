#include "uninstaller/app/wizard/FrameBanner.h"

#include "uninstaller/app/wizard/IniFont.h"
#include "uninstaller/app/wizard/WizardLayout.h"
#include "uninstaller/support/ini/IniList.h"
#include "uninstaller/support/ini/MessageBoxes.h"
#include "uninstaller/support/system/Paths.h"

namespace {

// [BITMAP] values are read into this many characters.
constexpr DWORD BITMAP_VALUE_CHARS = 260;

void LoadNamedPicture(const UninstallState* state, const wchar_t* key, PictureRecord* record) {
    wchar_t name[BITMAP_VALUE_CHARS];
    DWORD length = ::GetPrivateProfileStringW(L"BITMAP", key, L"", name, BITMAP_VALUE_CHARS, state->listIniPath);
    if (length == 0 || IniValueFilledBuffer(length, BITMAP_VALUE_CHARS)) return;
    wchar_t path[MAX_PATH];
    if (!GetModuleFolder(path, MAX_PATH) || AppendPath(path, MAX_PATH, name) < 0) return;
    LoadBitmapFile(nullptr, record, path);
}

POINT Corner(const RECT& rect) { return {rect.left, rect.top}; }

void DrawBannerText(HDC dc, const wchar_t* text, HFONT font, const RECT& rect) {
    if (text == nullptr || text[0] == 0) return;
    HGDIOBJ old = font != nullptr ? ::SelectObject(dc, font) : nullptr;
    RECT area = rect;
    ::DrawTextW(dc, text, -1, &area, DT_WORDBREAK);
    if (old != nullptr) ::SelectObject(dc, old);
}

}  // namespace

void LoadPageBitmaps(HWND, const UninstallState* state, FrameGraphics* graphics) {
    if (state == nullptr || graphics == nullptr) return;
    LoadNamedPicture(state, L"LEFT", &graphics->pictures[PICTURE_LEFT]);
    LoadNamedPicture(state, L"LEFT_ICON", &graphics->pictures[PICTURE_LEFT_ICON]);
    LoadNamedPicture(state, L"TOP", &graphics->pictures[PICTURE_TOP]);
    LoadNamedPicture(state, L"TOP_ICON", &graphics->pictures[PICTURE_TOP_ICON]);

    BannerSet& finish = graphics->finishSet;
    finish = {};
    finish.picture = &graphics->pictures[PICTURE_LEFT];
    finish.picturePosition = Corner(IDB_BIG);
    finish.smallPicture = &graphics->pictures[PICTURE_LEFT_ICON];
    finish.smallPosition = Corner(IDB_SMALL);

    BannerSet& inner = graphics->innerSet;
    inner = {};
    inner.picture = &graphics->pictures[PICTURE_TOP];
    inner.picturePosition = Corner(IDB_LONG);
    inner.smallPicture = &graphics->pictures[PICTURE_TOP_ICON];
    inner.smallPosition = Corner(IDB_RIGHT);
    inner.titleFont = CreateWizardFont(L"INFORMATION", L"INFORMATION_VISTA", state->uiIniPath, state->osKind);
    inner.contentsFont = CreateWizardFont(L"STANDARD", L"STANDARD_VISTA", state->uiIniPath, state->osKind);
    inner.titleRect = IDC_TITLE;
    inner.contentsRect = IDC_CONTENTS;
}

void PaintFrame(HWND frame, const UninstallState* state, const FrameGraphics* graphics, int pageStyle) {
    if (graphics == nullptr) {
        PAINTSTRUCT paint;
        ::BeginPaint(frame, &paint);
        ::EndPaint(frame, &paint);
        return;
    }
    if (pageStyle == 1) {
        DrawBanner(frame, graphics->finishSet, nullptr, nullptr);
        return;
    }
    const BannerTexts* texts = nullptr;
    if (state != nullptr && state->pageWindows != nullptr && state->pageIndex >= 0 &&
        state->pageIndex < state->pageCount) {
        HWND page = state->pageWindows[state->pageIndex];
        if (page != nullptr) texts = reinterpret_cast<const BannerTexts*>(::GetWindowLongPtrW(page, GWLP_USERDATA));
    }
    DrawBanner(frame, graphics->innerSet, texts != nullptr ? texts->title : nullptr,
               texts != nullptr ? texts->contents : nullptr);
}

void DrawBanner(HWND frame, const BannerSet& set, const wchar_t* title, const wchar_t* contents) {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(frame, &paint);
    if (dc == nullptr) return;
    HPALETTE oldPalette = nullptr;
    if (set.smallPicture != nullptr && set.smallPicture->palette != nullptr) {
        oldPalette = ::SelectPalette(dc, set.smallPicture->palette, FALSE);
        ::RealizePalette(dc);
    }
    const bool mirrored = rtlMode != 0;
    if (set.picture != nullptr) DrawPicture(dc, *set.picture, set.picturePosition.x, set.picturePosition.y, mirrored);
    if (set.smallPicture != nullptr) {
        DrawPicture(dc, *set.smallPicture, set.smallPosition.x, set.smallPosition.y, mirrored);
    }
    ::SetBkMode(dc, TRANSPARENT);
    DrawBannerText(dc, title, set.titleFont, set.titleRect);
    DrawBannerText(dc, contents, set.contentsFont, set.contentsRect);
    if (oldPalette != nullptr) ::SelectPalette(dc, oldPalette, FALSE);
    ::EndPaint(frame, &paint);
}

void FreeFrameGraphics(FrameGraphics* graphics) {
    if (graphics == nullptr) return;
    for (BannerSet* set : {&graphics->finishSet, &graphics->innerSet}) {
        if (set->titleFont != nullptr) ::DeleteObject(set->titleFont);
        if (set->contentsFont != nullptr) ::DeleteObject(set->contentsFont);
        set->titleFont = nullptr;
        set->contentsFont = nullptr;
    }
    for (PictureRecord& picture : graphics->pictures) FreePictureRecord(&picture);
}
