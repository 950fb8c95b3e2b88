#include "uninstaller/support/ini/MessageBoxes.h"

#include "TempIniFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ShownBox {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT style;
    bool hookPending;
};

// Records every box instead of showing it and answers with `button`.
class MessageBoxTest : public testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxFunction([this](HINSTANCE, HWND owner, const wchar_t* text, const wchar_t* caption, UINT style) {
            shown.push_back({owner, text, caption, style, PendingMessageBoxHook() != nullptr});
            return button;
        });
    }
    void TearDown() override {
        SetMessageBoxFunction(nullptr);
        rtlMode = 0;
    }

    std::vector<ShownBox> shown;
    int button = IDOK;
};

TEST_F(MessageBoxTest, IniBoxTakesTextsAndAddsForeground) {
    TempIniFile ini = TempIniFile::Ansi(
        "[ERROR]\r\nTITLE=Uninstall\r\nMESSAGE_05=%s was not found.\\nSetup stops.\r\nMESSAGE_06=100% %d\r\n"
        "[MESSAGE]\r\nTITLE=Question\r\nCHECK_00=Remove?\r\n");
    struct {
        const wchar_t* section;
        const wchar_t* key;
        UINT style;
        const wchar_t* argument;
        const wchar_t* text;
        const wchar_t* caption;
        UINT want;
    } cases[] = {
        {L"ERROR", L"MESSAGE_05", 0x30, L"_Setup64.dll", L"_Setup64.dll was not found.\r\nSetup stops.", L"Uninstall",
         0x10030},
        {L"ERROR", L"MESSAGE_06", 0x10030, L"x", L"100% %d", L"Uninstall", 0x10030},
        {L"ERROR", L"MESSAGE_99", 0x50030, nullptr, L"Error!", L"Uninstall", 0x50030},
        {L"MESSAGE", L"CHECK_00", 0x10024, nullptr, L"Remove?", L"Question", 0x10024},
        {L"NOWHERE", L"CHECK_00", 0x30, nullptr, L"Error!", L"Error Message", 0x10030},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        shown.clear();
        button = IDNO;
        EXPECT_EQ(ShowIniMessageBox(nullptr, ini.path(), c.section, c.key, L"TITLE", c.style, c.argument, 0), IDNO);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.text);
        EXPECT_EQ(shown[0].caption, c.caption);
        EXPECT_EQ(shown[0].style, c.want);
    }
}

TEST_F(MessageBoxTest, RightToLeftReadingOnEveryBox) {
    rtlMode = 1;
    ShowIniMessageBox(nullptr, L"C:\\none.ini", L"ERROR", L"MESSAGE_00", L"TITLE", 0x30, nullptr, 1);
    ShowSystemErrorBox(nullptr, ERROR_FILE_NOT_FOUND, L"Uninstall", MB_ICONWARNING);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].style, 0x110030u);
    EXPECT_EQ(shown[1].style, 0x100030u);
}

TEST_F(MessageBoxTest, SystemErrorBoxShowsTheSystemText) {
    wchar_t* expected = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, ERROR_ACCESS_DENIED, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                     reinterpret_cast<wchar_t*>(&expected), 0, nullptr);
    ASSERT_NE(expected, nullptr);
    button = IDCANCEL;
    EXPECT_EQ(ShowSystemErrorBox(nullptr, ERROR_ACCESS_DENIED, L"Uninstall", MB_ICONWARNING), IDCANCEL);
    ShowSystemErrorBox(nullptr, 0x2000FFFF, L"Uninstall", MB_ICONWARNING);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, expected);
    EXPECT_EQ(shown[0].caption, L"Uninstall");
    EXPECT_EQ(shown[0].style, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(shown[1].text, L"");
    ::LocalFree(expected);
}

TEST_F(MessageBoxTest, HookOfABoxThatNeverActivatedIsRemoved) {
    HWND owner = ::CreateWindowExW(0, L"STATIC", L"owner", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(ShowIniMessageBox(owner, L"C:\\none.ini", L"ERROR", L"MESSAGE_00", L"TITLE", 0x30, nullptr, 1), IDOK);
    EXPECT_EQ(CenteredMessageBox(nullptr, nullptr, L"no owner", L"c", MB_OK), IDOK);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].owner, owner);
    EXPECT_TRUE(shown[0].hookPending);
    EXPECT_FALSE(shown[1].hookPending);
    EXPECT_EQ(PendingMessageBoxHook(), nullptr);
    ::DestroyWindow(owner);
}

struct Placement {
    RECT window;
    RECT owner;
    RECT area;
    POINT want;
};

TEST(CenteredWindowPosition, CentresThenClampsToTheArea) {
    const RECT screen = {0, 0, 1280, 800};
    const Placement cases[] = {
        {{0, 0, 100, 50}, {100, 100, 500, 400}, screen, {250, 225}},
        // Halves round toward zero: (100 - 301) / 2 is -100.
        {{0, 0, 301, 301}, {200, 200, 300, 300}, screen, {100, 100}},
        {{0, 0, 200, 200}, {-50, -50, 50, 50}, screen, {0, 0}},
        {{0, 0, 200, 200}, {1200, 700, 1280, 800}, screen, {1080, 600}},
        // Larger than the area: the right and bottom edges win.
        {{0, 0, 1500, 900}, {0, 0, 1280, 800}, screen, {-220, -100}},
        {{0, 0, 100, 100}, {1280, 0, 2560, 800}, {1280, 0, 2560, 800}, {1870, 350}},
    };
    for (const Placement& c : cases) {
        POINT p = CenteredWindowPosition(c.window, c.owner, c.area);
        EXPECT_EQ(p.x, c.want.x);
        EXPECT_EQ(p.y, c.want.y);
    }
}

struct FitCase {
    const wchar_t* path;
    int width;  // every character is 10 wide
    const wchar_t* want;
};

TEST(FitPathText, ShortensFoldersThenTheHead) {
    const FitCase cases[] = {
        {L"C:\\a.txt", 1000, L"C:\\a.txt"},
        {L"D:\\folder\\b\\c.txt", 150, L"D:\\...\\b\\c.txt"},
        {L"D:\\aaaa\\bbbb\\cccc\\file.txt", 160, L"D:\\...\\file.txt"},
        // The name behind the folder just used is passed over when it has two characters or fewer.
        {L"D:\\aaaa\\bb\\cccc\\f.txt", 180, L"D:\\...\\f.txt"},
        {L"D:\\aaaa\\bbbb\\cccc\\file.txt", 150, L"D:\\aaaa\\bbb..."},
        {L"D:\\averyveryverylongname.txt", 100, L"D:\\ave..."},
        {L"D:\\abcdef\\", 50, L"D..."},
        {L"D:\\x", 20, L"D..."},
        {L"", 0, L"..."},
    };
    auto measure = [](const wchar_t*, int length) { return length * 10; };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.path);
        wchar_t out[264];
        FitPathText(c.path, out, std::size(out), c.width, measure);
        EXPECT_STREQ(out, c.want);
    }
}

TEST(FitPathText, StaysInsideItsBuffers) {
    auto measure = [](const wchar_t*, int length) { return length * 10; };
    std::wstring path = L"D:\\" + std::wstring(400, L'x') + L"\\" + std::wstring(300, L'y');
    wchar_t small[8];
    FitPathText(path.c_str(), small, std::size(small), 100, measure);
    EXPECT_STREQ(small, L"D:\\xxx.");
    // A path longer than any path buffer still keeps its file name.
    path = L"D:\\" + std::wstring(300, L'x') + L"\\file.txt";
    wchar_t out[264];
    FitPathText(path.c_str(), out, std::size(out), 160, measure);
    EXPECT_STREQ(out, L"D:\\...\\file.txt");
    path = std::wstring(40000, L'z');
    FitPathText(path.c_str(), out, std::size(out), 100, measure);
    EXPECT_STREQ(out, L"zzzzzz...");
}

TEST(FitPathToControl, WithoutTheControlThePathStandsCutToTheOutput) {
    // Measuring needs a display; the fitting itself is under test through FitPathText.
    HWND dialog = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 400, 100, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    wchar_t small[8];
    FitPathToControl(dialog, 1002, L"C:\\Program Files\\Product\\file.txt", small, std::size(small),
                     static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
    EXPECT_STREQ(small, L"C:\\Prog");
    ::DestroyWindow(dialog);
}

TEST(ForceForegroundWindow, DoesNothingBeforeWindows2000) {
    EXPECT_EQ(ForceForegroundWindow(nullptr, 4), 1);
    EXPECT_EQ(ForceForegroundWindow(nullptr, 0), 1);
}

}  // namespace
