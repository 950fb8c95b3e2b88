#include "tests/e2e/support/TandrelDriver.h"

#include "base/Handle.h"
#include "tests/e2e/support/RemoteListView.h"
#include "tests/e2e/support/WindowQueries.h"
#include "tests/e2e/support/WineTray.h"
#include "tools/screencap/ScreenCapture.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <vector>

namespace e2e::tandrel {

HWND WaitForMainWindow(DWORD process, DWORD timeoutMs) {
    HWND main = nullptr;
    WaitUntil([&] { return (main = FindWindowWithProperty(kName, process)) != nullptr; }, timeoutMs);
    return main;
}

std::optional<std::vector<std::wstring>> WaitForFilledList(HWND main, DWORD timeoutMs) {
    HWND list = ::GetDlgItem(main, IDC_MAIN_DEVICE_LIST);
    std::optional<std::vector<std::wstring>> rows;
    // A search disables the list until its result has been filled in.
    WaitUntil([&] { return list && ::IsWindowEnabled(list) && ListItemCount(list) > 0 && (rows = ListItemTexts(list)); },
              timeoutMs);
    return rows;
}

std::optional<DialogSeen> OpenAbout(HWND main, DWORD timeoutMs) {
    if (!::PostMessageW(main, WM_SYSCOMMAND, IDM_ABOUTBOX, 0)) return std::nullopt;
    return WaitForDialog(ProcessOf(main), IDC_ABOUT_VERSION, {main}, timeoutMs);
}

bool QuitThroughTray(DWORD process, DWORD timeoutMs) {
    std::optional<TrayIcon> icon;
    if (!WaitUntil([&] { return (icon = FindTrayIcon(kName)).has_value(); }, timeoutMs)) return false;
    HWND menu = nullptr;
    int clicks = 0;
    // Once, in a loaded run, no menu showed for 20 s after a right-click while the
    // settings sheet was open, though the program had brought its window to the front
    // (which it does just before the menu). A user right-clicks again; a second click
    // is reported, so that the rare case stays visible in the test's output.
    const bool shown = RepeatUntil(
        [&] {
            ++clicks;
            ClickTrayIcon(*icon, WM_RBUTTONDOWN, WM_RBUTTONUP);
        },
        [&] { return (menu = FindPopupMenu(process)) != nullptr; }, kRepeatAfterMs, timeoutMs);
    if (clicks > 1) std::cout << "the tray menu took " << clicks << " right-clicks" << std::endl;
    if (!shown) return false;
    // The menu's one item is Quit.
    return ChooseMenuItem(menu, 0);
}

namespace {

// RGB(255,217,255), the list's tint for a connected device.
constexpr uint8_t kConnectedTint[3] = {255, 217, 255};

// The child static of `dialog` without an id: a box's text, the progress window's phase.
HWND StaticWithoutId(HWND dialog) {
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (static_cast<WORD>(::GetDlgCtrlID(child)) == 0xFFFF && ClassName(child) == L"Static") return child;
    }
    return nullptr;
}

}  // namespace

std::optional<DialogSeen> FindMessageBox(DWORD process, const std::wstring& title) {
    for (HWND window : TopLevelWindows(process, true)) {
        if (ClassName(window) != L"#32770" || WindowText(window) != title) continue;
        HWND text = StaticWithoutId(window);
        if (!text || ::GetDlgItem(window, IDC_CONNECT_ANIMATION)) continue;
        return DialogSeen{window, ::GetWindow(window, GW_OWNER), title, WindowText(text)};
    }
    return std::nullopt;
}

std::optional<DialogSeen> WaitForMessageBox(DWORD process, const std::wstring& title, DWORD timeoutMs) {
    std::optional<DialogSeen> seen;
    WaitUntil([&] { return (seen = FindMessageBox(process, title)).has_value(); }, timeoutMs);
    return seen;
}

HWND FindProgress(DWORD process) {
    const std::optional<DialogSeen> progress = FindDialog(process, IDC_CONNECT_ANIMATION);
    return progress ? progress->window : nullptr;
}

std::wstring ProgressText(HWND progress) { return WindowText(StaticWithoutId(progress)); }

bool DoubleClickRow(HWND main, int row) {
    HWND list = ::GetDlgItem(main, IDC_MAIN_DEVICE_LIST);
    if (!list) return false;
    // Scrolled into view first, as a user would: a click below the list's edge reaches no row.
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE, SMTO_NORMAL, kDefaultWaitMs, &ignored);
    return DoubleClickListItem(list, row);
}

std::optional<DialogSeen> DoubleClickRowForBox(HWND main, int row, const std::wstring& title, DWORD timeoutMs) {
    const DWORD process = ProcessOf(main);
    std::optional<DialogSeen> box;
    RepeatUntil(
        [&] {
            // A box on its way disables the dialog; a second double-click would open another.
            if (::IsWindowEnabled(main)) DoubleClickRow(main, row);
        },
        [&] { return (box = FindMessageBox(process, title)).has_value(); }, kRepeatAfterMs, timeoutMs);
    return box;
}

bool RowShowsConnected(HWND main, int row) {
    HWND list = ::GetDlgItem(main, IDC_MAIN_DEVICE_LIST);
    const std::optional<RECT> rect = list ? ListItemRect(list, row) : std::nullopt;
    if (!rect) return false;
    // Near the row's right end, clear of its texts and of a focus rectangle.
    POINT at{rect->right - 6, rect->top + 4};
    ::ClientToScreen(list, &at);
    screencap::Image image;
    if (!screencap::CaptureScreenRect({at.x, at.y, at.x + 1, at.y + 1}, image) || image.rgb.size() < 3) return false;
    return std::equal(image.rgb.begin(), image.rgb.begin() + 3, kConnectedTint);
}

bool ShowsProgramBitmap(HWND dialog, int id, const std::wstring& program, UINT bitmapId) {
    HMODULE module = ::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return false;
    base::UniqueBitmap bitmap(static_cast<HBITMAP>(
        ::LoadImageW(module, MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    ::FreeLibrary(module);
    BITMAP info{};
    if (!bitmap || !::GetObjectW(bitmap.Get(), sizeof(info), &info)) return false;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = info.bmWidth;
    format.bmiHeader.biHeight = -info.bmHeight;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> pixels(static_cast<size_t>(info.bmWidth) * static_cast<size_t>(info.bmHeight));
    base::WindowDc screen(nullptr);
    if (!::GetDIBits(screen.Get(), bitmap.Get(), 0, static_cast<UINT>(info.bmHeight), pixels.data(), &format,
                     DIB_RGB_COLORS)) {
        return false;
    }
    RECT control{};
    if (!::GetWindowRect(::GetDlgItem(dialog, id), &control)) return false;
    screencap::Image shown;
    if (!screencap::CaptureScreenRect({control.left, control.top, control.left + info.bmWidth, control.top + info.bmHeight},
                                      shown) ||
        shown.width != info.bmWidth || shown.height != info.bmHeight) {
        return false;
    }
    int compared = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t r = (pixels[i] >> 16) & 0xFF, g = (pixels[i] >> 8) & 0xFF, b = pixels[i] & 0xFF;
        if (r == 230 && g == 230 && b == 230) continue;
        if (shown.rgb[3 * i] != r || shown.rgb[3 * i + 1] != g || shown.rgb[3 * i + 2] != b) return false;
        ++compared;
    }
    return compared > 0;
}

}  // namespace e2e::tandrel
