#include "app/AppMessageBox.h"

#include "core/settings/ProgramFile.h"
#include "framework/MessageBoxApi.h"
#include "framework/Resources.h"

#include <string>

int ShowAppMessageBox(HWND owner, UINT textId, UINT type) {
    std::wstring caption = GetProgramBaseName();
    if (caption.empty()) caption = L"Tandrel";
    return framework::ShowMessageBox(owner, framework::LoadResourceString(textId), caption, type);
}
