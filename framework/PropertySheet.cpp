#include "framework/PropertySheet.h"

#include <commctrl.h>

namespace framework {

INT_PTR CALLBACK PropertyPage::PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A page's WM_INITDIALOG carries its PROPSHEETPAGE, whose lParam is the object.
    if (message == WM_INITDIALOG) {
        auto* page = reinterpret_cast<PropertyPage*>(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
        // The sheet creates its first page while it sets itself up, before its loop runs.
        if (page && page->sheet_ && !page->sheet_->hwnd_) page->sheet_->hwnd_ = ::GetParent(window);
        return Dispatch(page, window, message, wParam, lParam);
    }
    return Dispatch(reinterpret_cast<Dialog*>(::GetWindowLongPtrW(window, DWLP_USER)), window, message, wParam, lParam);
}

bool PropertyPage::OnCommand(UINT, UINT, HWND) { return false; }

bool PropertyPage::OnNotify(UINT, NMHDR& header, LRESULT& result) {
    switch (header.code) {
    case PSN_APPLY:
        OnOK();
        // lParam: OK rather than Apply, so the sheet ends saved.
        if (sheet_ && reinterpret_cast<const PSHNOTIFY&>(header).lParam) sheet_->okPressed_ = true;
        result = PSNRET_NOERROR;
        return true;
    case PSN_RESET:
        OnCancel();
        result = 0;
        return true;
    default:
        return false;
    }
}

INT_PTR PropertySheet::DoModal(HWND owner, HINSTANCE module) {
    if (!module) module = ::GetModuleHandleW(nullptr);
    std::vector<PROPSHEETPAGEW> pages(pages_.size());
    for (size_t i = 0; i < pages_.size(); ++i) {
        PROPSHEETPAGEW& page = pages[i];
        page.dwSize = sizeof(page);
        // Without PSP_HASHELP: the sheet has no Help button.
        page.dwFlags = PSP_DEFAULT;
        page.hInstance = module;
        page.pszTemplate = MAKEINTRESOURCEW(pages_[i]->TemplateId());
        page.pfnDlgProc = PropertyPage::PageProc;
        page.lParam = reinterpret_cast<LPARAM>(pages_[i]);
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.hwndParent = owner;
    header.hInstance = module;
    header.pszCaption = caption_.c_str();
    header.nPages = static_cast<UINT>(pages.size());
    header.nStartPage = 0;
    header.ppsp = pages.data();
    okPressed_ = false;
    const INT_PTR result = ::PropertySheetW(&header);
    hwnd_ = nullptr;
    // PropertySheet's positive answer means "changes were saved", which it may withhold
    // after OK from pages that never marked themselves changed, as these never do; so
    // the sheet tells OK from Cancel by what its pages were told.
    if (result < 0) return result;
    return okPressed_ ? IDOK : 0;
}

}  // namespace framework
