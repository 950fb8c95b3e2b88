#include "tests/e2e/support/SettingsSheetDriver.h"

#include "app/res/resource.h"
#include "tests/e2e/support/RemoteMemory.h"
#include "tests/e2e/support/RemoteToolbar.h"
#include "tests/e2e/support/TandrelDriver.h"
#include "tests/e2e/support/WindowQueries.h"

#include <commctrl.h>

#include <algorithm>

namespace e2e::tandrel {
namespace {

constexpr size_t kTextChars = 260;

}  // namespace

HWND FindSettingsSheet(HWND main) {
    for (HWND window : TopLevelWindows(ProcessOf(main), true)) {
        if (ClassName(window) == L"#32770" && ::GetWindow(window, GW_OWNER) == main &&
            FindChild(window, WC_TABCONTROLW)) {
            return window;
        }
    }
    return nullptr;
}

HWND OpenSettingsFromToolbar(HWND main, DWORD timeoutMs) {
    HWND sheet = nullptr;
    // A click that comes while the sheet is open only brings it to the front.
    RepeatUntil([&] { ClickToolbarButton(::GetDlgItem(main, kToolbarId), ID_SETTINGS); },
                [&] { return (sheet = FindSettingsSheet(main)) != nullptr; }, kRepeatAfterMs, timeoutMs);
    return sheet;
}

HWND ShowSettingsPage(HWND sheet, int index, int controlId, DWORD timeoutMs) {
    ::PostMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
    HWND tabs = FindChild(sheet, WC_TABCONTROLW);
    HWND page = nullptr;
    // The pages share control ids, so the page is the current one once the tab is.
    WaitUntil(
        [&] {
            if (SendBounded(tabs, TCM_GETCURSEL, 0, 0) != index) return false;
            const std::optional<LRESULT> current = SendBounded(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
            page = current ? reinterpret_cast<HWND>(*current) : nullptr;
            return page && ::IsWindowVisible(page) && ::GetDlgItem(page, controlId);
        },
        timeoutMs);
    return page;
}

std::optional<std::vector<ComboItem>> ComboExItems(HWND combo) {
    const std::optional<LRESULT> count = SendBounded(combo, CB_GETCOUNT, 0, 0);
    if (!count || *count < 0) return std::nullopt;
    RemoteMemory remote(combo, sizeof(COMBOBOXEXITEMW) + kTextChars * sizeof(wchar_t));
    if (!remote.valid()) return std::nullopt;
    std::vector<ComboItem> items;
    for (LRESULT i = 0; i < *count; ++i) {
        COMBOBOXEXITEMW item{};
        item.mask = CBEIF_TEXT | CBEIF_IMAGE;
        item.iItem = i;
        item.pszText = reinterpret_cast<LPWSTR>(remote.At(sizeof(COMBOBOXEXITEMW)));
        item.cchTextMax = kTextChars;
        if (!remote.Write(&item, sizeof(item))) return std::nullopt;
        const std::optional<LRESULT> ok = SendBounded(combo, CBEM_GETITEMW, 0, remote.At());
        std::wstring text(kTextChars, L'\0');
        if (!ok || !*ok || !remote.Read(&item, sizeof(item)) ||
            !remote.Read(text.data(), kTextChars * sizeof(wchar_t), sizeof(COMBOBOXEXITEMW))) {
            return std::nullopt;
        }
        text.resize(std::min(text.find(L'\0'), kTextChars - 1));
        items.push_back({text, item.iImage});
    }
    return items;
}

}  // namespace e2e::tandrel
