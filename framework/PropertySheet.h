// A modal property sheet of pages from dialog templates, with OK and Cancel only.
//
// When the user presses OK the sheet asks every page whose window has been created
// (the first one, and each page the user has opened) to take its values (OnOK); pages
// never opened are left alone, and Cancel asks no page. IDOK and IDCANCEL belong to
// the sheet: a page that gets them as WM_COMMAND takes and discards nothing.
#pragma once

#include "framework/Dialog.h"

#include <prsht.h>

#include <string>
#include <vector>

namespace framework {

class PropertySheet;

class PropertyPage : public Dialog {
public:
    explicit PropertyPage(UINT templateId) : templateId_(templateId) {}

    UINT TemplateId() const { return templateId_; }

protected:
    // The sheet's OK, for a created page. Nothing by default.
    void OnOK() override {}
    // The sheet's Cancel, for a created page. Nothing by default.
    void OnCancel() override {}
    // No page command by default; in particular IDOK and IDCANCEL do not reach OnOK and
    // OnCancel, which are the sheet's.
    bool OnCommand(UINT id, UINT code, HWND control) override;
    bool OnNotify(UINT id, NMHDR& header, LRESULT& result) override;

private:
    friend class PropertySheet;
    static INT_PTR CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    UINT templateId_;
    PropertySheet* sheet_ = nullptr;
};

class PropertySheet {
public:
    explicit PropertySheet(std::wstring caption) : caption_(std::move(caption)) {}
    PropertySheet(const PropertySheet&) = delete;
    PropertySheet& operator=(const PropertySheet&) = delete;

    // Pages appear as tabs in the order added; the first is shown first.
    void AddPage(PropertyPage& page) {
        page.sheet_ = this;
        pages_.push_back(&page);
    }
    // Runs the sheet modally, `owner` disabled meanwhile. IDOK after OK, 0 after Cancel,
    // -1 when the sheet could not be created.
    INT_PTR DoModal(HWND owner, HINSTANCE module = nullptr);

    // The sheet's window while DoModal runs (known once its first page exists); null
    // before and after.
    HWND Handle() const { return hwnd_; }

private:
    friend class PropertyPage;

    std::wstring caption_;
    std::vector<PropertyPage*> pages_;
    HWND hwnd_ = nullptr;
    // A page was told of OK while DoModal runs.
    bool okPressed_ = false;
};

}  // namespace framework
