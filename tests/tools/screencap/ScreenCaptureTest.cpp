// Capturing what the screen shows: a window of a known colour, by the library and by
// the helper program that the run command starts.
#include "base/Format.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "tools/screencap/ScreenCapture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

constexpr COLORREF kFill = RGB(12, 200, 34);
constexpr int kLeft = 40, kTop = 60, kWidth = 120, kHeight = 80;
constexpr wchar_t kTitle[] = L"screencap test window";

// A borderless window of one colour at a known place.
class ColourWindow {
public:
    ColourWindow() : brush_(::CreateSolidBrush(kFill)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(brush_.Get());
        wc.lpszClassName = L"ScreencapTestColour";
        ::RegisterClassW(&wc);
        window_ = ::CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, kTitle, WS_POPUP | WS_VISIBLE, kLeft, kTop,
                                    kWidth, kHeight, nullptr, nullptr, wc.hInstance, nullptr);
        ::UpdateWindow(window_);
    }
    // The class goes with the window, since it holds this window's brush.
    ~ColourWindow() {
        ::DestroyWindow(window_);
        ::UnregisterClassW(L"ScreencapTestColour", ::GetModuleHandleW(nullptr));
    }
    ColourWindow(const ColourWindow&) = delete;
    ColourWindow& operator=(const ColourWindow&) = delete;
    HWND handle() const { return window_; }

private:
    base::UniqueGdiObject brush_;
    HWND window_ = nullptr;
};

void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
}

bool CentreHasFill(const screencap::Image& image) {
    const size_t at = (static_cast<size_t>(image.height / 2) * image.width + image.width / 2) * 3;
    return at + 2 < image.rgb.size() && image.rgb[at] == GetRValue(kFill) && image.rgb[at + 1] == GetGValue(kFill) &&
           image.rgb[at + 2] == GetBValue(kFill);
}

// The display shows a new window a moment after it is drawn: capture until it does.
bool CaptureShowingFill(HWND window, screencap::Image& image) {
    const ULONGLONG end = ::GetTickCount64() + 10000;
    do {
        Pump();
        if (screencap::CaptureWindow(window, image) && CentreHasFill(image)) return true;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    } while (::GetTickCount64() < end);
    return false;
}

TEST(ScreenCaptureTest, AWindowComesOutAtItsSizeWithItsColours) {
    ColourWindow window;
    ASSERT_NE(window.handle(), nullptr);
    screencap::Image image;
    ASSERT_TRUE(CaptureShowingFill(window.handle(), image));
    EXPECT_EQ(image.width, kWidth);
    EXPECT_EQ(image.height, kHeight);
    EXPECT_TRUE(CentreHasFill(image));

    // A rectangle reaching past the screen is cut at its edge.
    const RECT beyond = {::GetSystemMetrics(SM_CXSCREEN) - 10, 0, ::GetSystemMetrics(SM_CXSCREEN) + 50, 20};
    ASSERT_TRUE(screencap::CaptureScreenRect(beyond, image));
    EXPECT_EQ(image.width, 10);
    EXPECT_EQ(image.height, 20);
    const RECT outside = {-500, -500, -400, -400};
    EXPECT_FALSE(screencap::CaptureScreenRect(outside, image));
    EXPECT_FALSE(screencap::CaptureWindow(nullptr, image));
}

std::wstring BesideThisProgram(const wchar_t* name) {
    wchar_t self[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, n);
    return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

// Runs screencap.exe and returns its exit code, handling this thread's messages while
// it runs: the window it captures belongs to this thread.
DWORD RunScreencap(const std::wstring& arguments) {
    std::wstring command = L"\"" + BesideThisProgram(L"screencap.exe") + L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        ADD_FAILURE() << "screencap.exe did not start: " << ::GetLastError();
        return ~0u;
    }
    base::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    const ULONGLONG end = ::GetTickCount64() + 30000;
    while (::MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0) {
        Pump();
        if (::GetTickCount64() > end) {
            ::TerminateProcess(pi.hProcess, 99);
            ADD_FAILURE() << "screencap.exe did not end";
            return ~0u;
        }
    }
    DWORD code = 0;
    ::GetExitCodeProcess(pi.hProcess, &code);
    return code;
}

std::vector<uint8_t> ReadAll(const std::wstring& path) {
    base::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                          nullptr));
    if (!file) return {};
    std::vector<uint8_t> bytes(::GetFileSize(file.Get(), nullptr));
    DWORD read = 0;
    ::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    return bytes;
}

TEST(ScreenCaptureTest, HelperProgramSavesTheWindowChosen) {
    ColourWindow window;
    screencap::Image shown;
    ASSERT_TRUE(CaptureShowingFill(window.handle(), shown));
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring out = base::Format(std::wstring_view(L"%sscreencap_test_%u.png"), temp, ::GetCurrentProcessId());
    ::DeleteFileW(out.c_str());

    const std::wstring quoted = L" \"" + out + L"\"";
    struct Case {
        std::wstring arguments;
        DWORD exitCode;
        int width;  // of the picture written, 0 for none
    } cases[] = {
        {std::wstring(L"--title \"") + kTitle + L"\"" + quoted, 0, kWidth},
        {L"--class ScreencapTestColour" + quoted, 0, kWidth},
        {base::Format(std::wstring_view(L"--pid %u"), ::GetCurrentProcessId()) + quoted, 0, kWidth},
        {quoted, 0, ::GetSystemMetrics(SM_CXVIRTUALSCREEN)},
        {L"--title \"no such window\"" + quoted, 2, 0},
        {L"--pid 12x" + quoted, 1, 0},
        {L"--size 3" + quoted, 1, 0},
        {L"", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(base::WideToUtf8(c.arguments));
        ::DeleteFileW(out.c_str());
        EXPECT_EQ(RunScreencap(c.arguments), c.exitCode);
        const std::vector<uint8_t> png = ReadAll(out);
        if (c.width == 0) {
            EXPECT_TRUE(png.empty());
            continue;
        }
        ASSERT_GE(png.size(), 24u);
        const uint32_t width = static_cast<uint32_t>(png[16]) << 24 | png[17] << 16 | png[18] << 8 | png[19];
        EXPECT_EQ(width, static_cast<uint32_t>(c.width));
    }
    ::DeleteFileW(out.c_str());
}

}  // namespace
