// A modal property sheet of pages from dialog templates, with OK and Cancel only.
//
// When the user presses OK the sheet asks every page whose window has been created
// (the first one, and each page the user has opened) to take its values (OnOK); pages
// never opened are left alone, and Cancel asks no page.
#pragma once

#include "framework/Dialog.h"

#include <prsht.h>

#include <string>
#include <vector>

namespace framework {

class PropertyPage : public Dialog {
public:
    explicit PropertyPage(UINT templateId) : templateId_(templateId) {}

    UINT TemplateId() const { return templateId_; }
    bool IsCreated() const { return hwnd_ != nullptr; }

protected:
    // The sheet's OK, for a created page. Nothing by default.
    void OnOK() override {}
    // The sheet's Cancel, for a created page. Nothing by default.
    void OnCancel() override {}
    bool OnNotify(UINT id, NMHDR& header, LRESULT& result) override;

private:
    friend class PropertySheet;
    static INT_PTR CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    UINT templateId_;
};

class PropertySheet {
public:
    explicit PropertySheet(std::wstring caption) : caption_(std::move(caption)) {}
    PropertySheet(const PropertySheet&) = delete;
    PropertySheet& operator=(const PropertySheet&) = delete;

    // Pages appear as tabs in the order added; the first is shown first.
    void AddPage(PropertyPage& page) { pages_.push_back(&page); }
    // Runs the sheet modally, `owner` disabled meanwhile. Positive after OK, 0 after
    // Cancel, -1 when the sheet could not be created.
    INT_PTR DoModal(HWND owner, HINSTANCE module = nullptr);

private:
    std::wstring caption_;
    std::vector<PropertyPage*> pages_;
};

}  // namespace framework
