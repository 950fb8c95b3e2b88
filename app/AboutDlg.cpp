#include "app/AboutDlg.h"

#include "app/PictureSizes.h"
#include "app/res/resource.h"
#include "core/settings/ProgramFile.h"
#include "framework/Resources.h"

INT_PTR CAboutDlg::Run(HWND owner) { return DoModal(IDD_ABOUTBOX, owner); }

bool CAboutDlg::OnInit() {
    SetItemText(IDC_ABOUT_VERSION, L"Version " + framework::ReadProductVersion(GetProgramPath()));
    const UINT bitmap = ToolbarPicturesFor(LogicalPixelsX()).aboutBitmap;
    picture_.Reset(static_cast<HBITMAP>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(bitmap), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
    if (picture_) {
        HGDIOBJ previous = reinterpret_cast<HGDIOBJ>(::SendDlgItemMessageW(
            hwnd_, IDC_ABOUT_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture_.Get())));
        if (previous && previous != picture_.Get()) ::DeleteObject(previous);
    }
    return true;
}

HBRUSH CAboutDlg::OnCtlColor(HDC dc, HWND, UINT type) {
    if (type == CTLCOLOR_STATIC) {
        ::SetBkColor(dc, RGB(255, 255, 255));
        return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    }
    if (type == CTLCOLOR_DLG) return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    return nullptr;
}
