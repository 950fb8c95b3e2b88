#include "uninstaller/app/wizard/ButtonText.h"

#include "uninstaller/app/Resource.h"
#include "uninstaller/app/wizard/WizardLayout.h"

#include <cwchar>

int TextWidth(HWND window, HFONT font, const wchar_t* text, int extra) {
    if (text == nullptr) return extra;
    HDC dc = ::GetDC(window);
    if (dc == nullptr) return extra;
    if (font == nullptr) font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
    HGDIOBJ old = font != nullptr ? ::SelectObject(dc, font) : nullptr;
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &size);
    if (old != nullptr) ::SelectObject(dc, old);
    ::ReleaseDC(window, dc);
    return size.cx + extra;
}

void FitButtonText(HWND frame, HFONT font, const wchar_t* text) {
    if (text == nullptr || text[0] == 0) return;
    HWND next = ::GetDlgItem(frame, IDC_NEXT);
    LayoutEntry nextRow = {};
    if (next == nullptr || FindLayoutRow(FRAME_LAYOUT, IDC_NEXT, &nextRow) == 0) return;
    const int needed = TextWidth(next, font, text, ::GetSystemMetrics(SM_CXSMICON));
    if (nextRow.width >= needed) {
        ::SetWindowTextW(next, text);
        return;
    }
    const int shift = needed - nextRow.width;
    ::SetWindowPos(next, nullptr, nextRow.x - shift, nextRow.y, needed, nextRow.height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowTextW(next, text);
    LayoutEntry backRow = {};
    HWND back = ::GetDlgItem(frame, IDC_BACK);
    if (back != nullptr && FindLayoutRow(FRAME_LAYOUT, IDC_BACK, &backRow) != 0) {
        ::SetWindowPos(back, nullptr, backRow.x - shift, backRow.y, backRow.width, backRow.height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}
