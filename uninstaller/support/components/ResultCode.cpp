#include "uninstaller/support/components/ResultCode.h"

#include "base/Format.h"

#include <cwchar>
#include <iterator>

namespace {
const wchar_t* const kResultTexts[] = {
    L"Successful.",
    L"There is a mistake in the argument.",
    L"The file does not exist.",
    L"Is not a target OS.",
    L"You do not have administrative privileges.",
    L"I failed in the writing of the registry.",
    L"I failed to get information from the registry.",
    L"Old component.",
    L"Component is the same.",
    L"New component.",
    L"Restart required.",
    L"In connection.",
    L"Component is not installed.",
    L"Components are installed.",
    L"I was unable to register the component.",
    L"I could not remove the component.",
    L"There is no corresponding process for this operation.",
    L"Installation was successful, but we failed to restart service.",
    L"Uninstallation was successful, but we failed to stop service.",
    L"There is not enough memory.",
};
}  // namespace

int GetResultCodeText(DWORD code, wchar_t* text, size_t capacity) {
    if (text == nullptr) return 0;
    std::wstring value;
    if (code < std::size(kResultTexts))
        value = kResultTexts[code];
    else
        value = base::Format(L"%d", static_cast<int>(code));
    if (value.size() + 1 > capacity) return 0;
    wmemcpy(text, value.c_str(), value.size() + 1);
    return 1;
}
