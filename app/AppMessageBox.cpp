#include "app/AppMessageBox.h"

#include "core/settings/ProgramFile.h"
#include "framework/MessageBoxApi.h"
#include "framework/Resources.h"


int ShowAppMessageBox(HWND owner, UINT textId, UINT type) {
    return framework::ShowMessageBox(owner, framework::LoadResourceString(textId), GetApplicationTitle(), type);
}
