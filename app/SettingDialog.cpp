#include "app/SettingDialog.h"

#include <utility>

CSettingDialog::CSettingDialog(std::wstring caption) : PropertySheet(std::move(caption)) {
    AddPage(ConnectPage);
    AddPage(BroadcastPage);
    AddPage(SettingPage);
}

INT_PTR CSettingDialog::Run(HWND owner) {
    SettingPage.SetShellOwner(owner);
    return DoModal(owner);
}
