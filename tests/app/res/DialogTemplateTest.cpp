#include "app/res/resource.h"
#include "tests/app/res/ResourceReader.h"
#include "tests/app/res/TestWindows.h"

#include <gmock/gmock.h>

#include <cwctype>
#include <string>
#include <vector>

using namespace resources;

namespace {

struct Presence {
    UINT dialog;
    bool english, japanese, neutral;
};

// The About box exists in Japanese only and the progress window once for both
// languages; the loader falls back to them in every language.
const Presence kDialogs[] = {
    {IDD_TANDREL_DIALOG, true, true, false},   {IDD_ABOUTBOX, false, true, false},
    {IDD_CONNECT_DIALOG, false, false, true},  {IDD_DEVICE_PROPERTY, true, true, false},
    {IDD_PROPPAGE_CONNECT, true, true, false}, {IDD_PROPPAGE_SETTING, true, true, false},
    {IDD_PROPPAGE_BROADCAST, true, true, false},
};

std::vector<LANGID> LanguagesOf(const Presence& p) {
    std::vector<LANGID> languages;
    if (p.english) languages.push_back(kEnglish);
    if (p.japanese) languages.push_back(kJapanese);
    if (p.neutral) languages.push_back(kNeutral);
    return languages;
}

struct Control {
    UINT dialog;
    int id;
    const wchar_t* className;
    DWORD styleMask, style;   // (style & styleMask) == style
    bool hidden;              // hidden in the template
    const wchar_t* english;  // the English text, where the program's texts name it
};

constexpr DWORD kStaticType = SS_TYPEMASK;
constexpr DWORD kButtonType = BS_TYPEMASK;
constexpr DWORD kComboType = 0x3;  // CBS_SIMPLE | CBS_DROPDOWN | CBS_DROPDOWNLIST
constexpr DWORD kList = LVS_TYPEMASK | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER | LVS_ALIGNMASK | WS_BORDER | WS_TABSTOP;

// The controls the code reaches by id, with what it relies on.
const Control kControls[] = {
    {IDD_TANDREL_DIALOG, IDC_MAIN_BANNER, L"Static", kStaticType, SS_BITMAP, false, nullptr},
    {IDD_TANDREL_DIALOG, IDC_MAIN_ADAPTER_COMBO, L"ComboBox", kComboType, CBS_DROPDOWNLIST, false, nullptr},
    {IDD_TANDREL_DIALOG, IDC_MAIN_ADAPTER_LABEL, L"Static", kStaticType, SS_LEFT, false, L"LANAdapter"},
    {IDD_TANDREL_DIALOG, IDC_MAIN_ADAPTER_DESCRIPTION, L"Static", kStaticType, SS_LEFT, false, nullptr},
    {IDD_TANDREL_DIALOG, IDC_MAIN_DESTINATION_LABEL, L"Static", kStaticType, SS_LEFT, false, L"Destination"},
    {IDD_TANDREL_DIALOG, IDC_MAIN_DESTINATION, L"Static", kStaticType, SS_LEFT, false, nullptr},
    {IDD_TANDREL_DIALOG, IDC_MAIN_SIGNAL, L"Static", kStaticType, SS_OWNERDRAW, false, nullptr},
    {IDD_TANDREL_DIALOG, IDC_MAIN_NO_WIRELESS, L"Static", 0, 0, true, nullptr},
    {IDD_TANDREL_DIALOG, IDC_MAIN_DEVICE_LIST, L"SysListView32", kList,
     LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER | LVS_ALIGNLEFT | WS_BORDER | WS_TABSTOP, false, nullptr},

    {IDD_ABOUTBOX, IDC_ABOUT_PICTURE, L"Static", kStaticType, SS_BITMAP, false, nullptr},
    {IDD_ABOUTBOX, IDC_ABOUT_VERSION, L"Static", kStaticType, SS_LEFT, false, nullptr},
    {IDD_ABOUTBOX, IDOK, L"Button", kButtonType, BS_DEFPUSHBUTTON, false, nullptr},

    {IDD_CONNECT_DIALOG, IDC_STATIC, L"Static", 0, 0, false, nullptr},
    {IDD_CONNECT_DIALOG, IDC_CONNECT_ANIMATION, L"SysAnimate32", 0, 0, false, nullptr},
    {IDD_CONNECT_DIALOG, IDC_CONNECT_CANCEL_WAIT, L"Button", kButtonType, BS_PUSHBUTTON, true, L"Cancel"},

    {IDD_DEVICE_PROPERTY, IDC_PROP_MODEL, L"Edit", ES_READONLY, ES_READONLY, false, nullptr},
    {IDD_DEVICE_PROPERTY, IDC_PROP_HOST, L"Edit", ES_READONLY, ES_READONLY, false, nullptr},
    {IDD_DEVICE_PROPERTY, IDC_PROP_MAC, L"Edit", ES_READONLY, ES_READONLY, false, nullptr},
    {IDD_DEVICE_PROPERTY, IDC_PROP_IP, L"Edit", ES_READONLY, ES_READONLY, false, nullptr},
    {IDD_DEVICE_PROPERTY, IDC_PROP_MODE, L"Edit", ES_READONLY, ES_READONLY, false, nullptr},
    {IDD_DEVICE_PROPERTY, IDC_PROP_CHANNEL, L"Edit", ES_READONLY, ES_READONLY, false, nullptr},
    {IDD_DEVICE_PROPERTY, IDC_PROP_SIGNAL, L"Static", kStaticType, SS_OWNERDRAW, false, nullptr},
    {IDD_DEVICE_PROPERTY, IDC_PROP_SETTING_PAGE, L"Button", kButtonType, BS_PUSHBUTTON, false, L"Setting Page"},
    {IDD_DEVICE_PROPERTY, IDC_PROP_DEVICE_LABEL, L"Static", kStaticType, SS_LEFT, false, L"Device Name"},
    {IDD_DEVICE_PROPERTY, IDC_PROP_DEVICE_NAME, L"Edit", ES_READONLY, ES_READONLY, false, nullptr},
    {IDD_DEVICE_PROPERTY, IDC_PROP_STATUS_LABEL, L"Static", kStaticType, SS_LEFT, false, L"Status"},
    {IDD_DEVICE_PROPERTY, IDC_PROP_STATUS, L"Edit", ES_READONLY, ES_READONLY, false, nullptr},
    {IDD_DEVICE_PROPERTY, IDC_PROP_CLASS_LABEL, L"Static", kStaticType, SS_LEFT, false, L"Interface Class"},
    {IDD_DEVICE_PROPERTY, IDC_PROP_CLASS, L"Edit", ES_READONLY, ES_READONLY, false, nullptr},
    {IDD_DEVICE_PROPERTY, IDC_PROP_SPEED_LABEL, L"Static", kStaticType, SS_LEFT, false, L"Transfer Speed"},
    {IDD_DEVICE_PROPERTY, IDC_PROP_SPEED, L"Edit", ES_READONLY, ES_READONLY, false, nullptr},
    {IDD_DEVICE_PROPERTY, IDC_PROP_ADAPTER, L"Edit", ES_READONLY, ES_READONLY, false, nullptr},
    {IDD_DEVICE_PROPERTY, IDC_PROP_ACCESS_POINT, L"Edit", ES_READONLY, ES_READONLY, false, nullptr},

    {IDD_PROPPAGE_SETTING, IDC_OPT_STARTUP, L"Button", kButtonType, BS_AUTOCHECKBOX, false,
     L"Start an application when starting up Windows"},
    {IDD_PROPPAGE_SETTING, IDC_OPT_MINIMIZE, L"Button", kButtonType, BS_AUTOCHECKBOX, false,
     L"Minimize the window when starting application"},
    {IDD_PROPPAGE_SETTING, IDC_OPT_RESIDENT, L"Button", kButtonType, BS_AUTOCHECKBOX, false, L"Always running"},
    {IDD_PROPPAGE_SETTING, IDC_OPT_BGSCAN, L"Button", kButtonType, BS_AUTOCHECKBOX, false,
     L"Will not turn BackgroundScan OFF when connectiong to device"},
    {IDD_PROPPAGE_SETTING, IDC_OPT_MSTREAMING, L"Button", kButtonType, BS_AUTOCHECKBOX, false,
     L"Will not turn MediaStreaming ON when connecting to devices"},
    {IDD_PROPPAGE_SETTING, IDC_OPT_NO_COOKIE, L"Button", kButtonType, BS_AUTOCHECKBOX, true,
     L"検索Cookieを使用しない【forDebug】"},
    {IDD_PROPPAGE_SETTING, IDC_OPT_AUTOCONNECT, L"Button", kButtonType, BS_AUTOCHECKBOX, false,
     L"Automatically connecting USB device"},

    {IDD_PROPPAGE_BROADCAST, IDC_BC_ENABLE, L"Button", kButtonType, BS_AUTOCHECKBOX, false,
     L"Enable the broadcast address"},
    {IDD_PROPPAGE_BROADCAST, IDC_BC_ADDRESS, L"SysIPAddress32", 0, 0, false, nullptr},
    {IDD_PROPPAGE_BROADCAST, IDC_BC_LIST, L"ListBox", LBS_SORT | LBS_NOTIFY, LBS_SORT | LBS_NOTIFY, false, nullptr},
    {IDD_PROPPAGE_BROADCAST, IDC_BC_ADD, L"Button", kButtonType, BS_PUSHBUTTON, false, L"Add"},
    {IDD_PROPPAGE_BROADCAST, IDC_BC_REMOVE, L"Button", kButtonType, BS_PUSHBUTTON, false, L"Remove"},

    {IDD_PROPPAGE_CONNECT, IDC_EC_GROUP, L"Button", kButtonType, BS_GROUPBOX, false, L""},
    {IDD_PROPPAGE_CONNECT, IDC_EC_ADAPTER_COMBO, L"ComboBox", kComboType, CBS_DROPDOWNLIST, true, nullptr},
    {IDD_PROPPAGE_CONNECT, IDC_EC_ADAPTER_LABEL, L"Static", kStaticType, SS_LEFT, true, L"LAN adapter"},
    {IDD_PROPPAGE_CONNECT, IDC_EC_DESCRIPTION, L"Static", kStaticType, SS_LEFT, false, nullptr},
    {IDD_PROPPAGE_CONNECT, IDC_EC_CURRENT_LABEL, L"Static", kStaticType, SS_LEFT, true, L"Current destination"},
    {IDD_PROPPAGE_CONNECT, IDC_EC_CURRENT_SIGNAL, L"Static", kStaticType, SS_OWNERDRAW, true, nullptr},
    {IDD_PROPPAGE_CONNECT, IDC_EC_CURRENT, L"Static", kStaticType, SS_LEFT, false, nullptr},
    {IDD_PROPPAGE_CONNECT, IDC_EC_TARGET_LABEL, L"Static", kStaticType, SS_LEFT, true,
     L"Destination for the easy connection"},
    {IDD_PROPPAGE_CONNECT, IDC_EC_TARGET_SIGNAL, L"Static", kStaticType, SS_OWNERDRAW, true, nullptr},
    {IDD_PROPPAGE_CONNECT, IDC_EC_TARGET, L"Static", kStaticType, SS_LEFT, false, nullptr},
    {IDD_PROPPAGE_CONNECT, IDC_EC_NETWORK_COMBO, L"ComboBoxEx32", kComboType, CBS_DROPDOWNLIST, true, nullptr},
    {IDD_PROPPAGE_CONNECT, IDC_EC_USE, L"Button", kButtonType, BS_AUTOCHECKBOX, true,
     L"Use easy-connection for this network"},
    {IDD_PROPPAGE_CONNECT, IDC_EC_MESSAGE, L"Static", 0, 0, true, nullptr},
};

bool SameClass(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(x) == std::towlower(y);
           });
}

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The texts of a created dialog that do not fit their controls: a static must hold all
// its wrapped lines, a check box its text beside the box, a button or group box its
// caption on one line (their heights are one line or more by construction).
std::vector<std::wstring> ClippedTexts(HWND dialog) {
    std::vector<std::wstring> clipped;
    HDC dc = ::GetDC(dialog);
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const std::wstring text = WindowText(child);
        if (text.empty()) continue;
        wchar_t className[64] = {};
        ::GetClassNameW(child, className, 64);
        const LONG style = ::GetWindowLongW(child, GWL_STYLE);
        RECT client;
        ::GetClientRect(child, &client);
        HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(child, WM_GETFONT, 0, 0)));
        RECT needed{0, 0, client.right, 0};
        bool fits = true;
        if (SameClass(className, L"Static") && (style & SS_TYPEMASK) <= SS_RIGHT) {
            ::DrawTextW(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0));
            fits = needed.right <= client.right && needed.bottom <= client.bottom;
        } else if (SameClass(className, L"Button")) {
            ::DrawTextW(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_SINGLELINE);
            const LONG type = style & BS_TYPEMASK;
            const bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                             type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
            // Room the control keeps for itself: the check box and its gap, the frame
            // on both sides of a group box's caption, a push button's edges.
            const int reserved = box ? ::GetSystemMetrics(SM_CXMENUCHECK) + 4 : type == BS_GROUPBOX ? 16 : 8;
            fits = needed.right + reserved <= client.right;
        }
        ::SelectObject(dc, oldFont);
        if (!fits) clipped.push_back(std::to_wstring(::GetDlgCtrlID(child)) + L" \"" + text + L"\"");
    }
    ::ReleaseDC(dialog, dc);
    return clipped;
}

INT_PTR CALLBACK IgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

TEST(DialogTemplateTest, EachDialogExistsInItsLanguagesOnly) {
    for (const Presence& p : kDialogs) {
        EXPECT_EQ(Dialog(p.dialog, kEnglish).has_value(), p.english) << p.dialog;
        EXPECT_EQ(Dialog(p.dialog, kJapanese).has_value(), p.japanese) << p.dialog;
        EXPECT_EQ(Dialog(p.dialog, kNeutral).has_value(), p.neutral) << p.dialog;
    }
}

TEST(DialogTemplateTest, ControlsTheCodeReachesHaveTheirKindAndState) {
    for (const Control& c : kControls) {
        for (const Presence& p : kDialogs) {
            if (p.dialog != c.dialog) continue;
            for (LANGID language : LanguagesOf(p)) {
                SCOPED_TRACE(testing::Message() << "dialog " << c.dialog << " control " << c.id << " language " << language);
                const auto dialog = Dialog(c.dialog, language);
                ASSERT_TRUE(dialog);
                const DialogItem* item = dialog->Item(c.id);
                ASSERT_NE(item, nullptr);
                EXPECT_TRUE(SameClass(item->className, c.className)) << item->className;
                EXPECT_EQ(item->style & c.styleMask, c.style);
                EXPECT_EQ((item->style & WS_VISIBLE) == 0, c.hidden);
                if (c.english && language != kJapanese) {
                    EXPECT_EQ(item->text, c.english);
                }
            }
        }
    }
}

// The code finds the progress text as the one static without an id.
TEST(DialogTemplateTest, ProgressWindowHasOneUnnamedTextAndNoCaption) {
    const auto dialog = Dialog(IDD_CONNECT_DIALOG, kNeutral);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->style & WS_CAPTION, 0u);
    EXPECT_EQ(dialog->caption, L"");
    int unnamed = 0;
    for (const DialogItem& item : dialog->items) unnamed += item.id == IDC_STATIC;
    EXPECT_EQ(unnamed, 1);
}

TEST(DialogTemplateTest, WindowFramesAndCaptions) {
    const auto english = Dialog(IDD_TANDREL_DIALOG, kEnglish);
    const auto japanese = Dialog(IDD_TANDREL_DIALOG, kJapanese);
    ASSERT_TRUE(english && japanese);
    for (const auto* main : {&*english, &*japanese}) {
        EXPECT_EQ(main->cx, 319);
        EXPECT_EQ(main->cy, 283);
        EXPECT_NE(main->exStyle & WS_EX_APPWINDOW, 0u);
        const DWORD frame = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        EXPECT_EQ(main->style & frame, frame);
    }
    // Window class names are not case-sensitive, and the resource compiler may store
    // this one in capitals.
    EXPECT_EQ(english->className, L"");
    EXPECT_TRUE(SameClass(japanese->className, L"Tandrel")) << japanese->className;

    const std::pair<UINT, const wchar_t*> kEnglishCaptions[] = {
        {IDD_DEVICE_PROPERTY, L"Device Property"},
        {IDD_PROPPAGE_CONNECT, L"Easy connection"},
        {IDD_PROPPAGE_SETTING, L"Application"},
        {IDD_PROPPAGE_BROADCAST, L"Device search"},
    };
    for (const auto& [id, caption] : kEnglishCaptions) {
        const auto dialog = Dialog(id, kEnglish);
        ASSERT_TRUE(dialog) << id;
        EXPECT_EQ(dialog->caption, caption) << id;
        EXPECT_NE(Dialog(id, kJapanese)->caption, L"") << id;
    }
    const auto about = Dialog(IDD_ABOUTBOX, kJapanese);
    ASSERT_TRUE(about);
    EXPECT_EQ(about->caption, L"バージョン情報");
    ASSERT_NE(about->Item(IDC_ABOUT_VERSION), nullptr);
    EXPECT_EQ(about->Item(IDC_ABOUT_VERSION)->text, L"Version");
}

// The code addresses controls by id in either language, so both blocks must have the
// same controls in the same order with the same styles; only texts and places differ.
TEST(DialogTemplateTest, LanguagesShareTheirControls) {
    for (const Presence& p : kDialogs) {
        if (!p.english || !p.japanese) continue;
        const auto english = Dialog(p.dialog, kEnglish);
        const auto japanese = Dialog(p.dialog, kJapanese);
        ASSERT_TRUE(english && japanese);
        EXPECT_EQ(english->style, japanese->style) << p.dialog;
        ASSERT_EQ(english->items.size(), japanese->items.size()) << p.dialog;
        for (size_t i = 0; i < english->items.size(); ++i) {
            const DialogItem& e = english->items[i];
            const DialogItem& j = japanese->items[i];
            EXPECT_EQ(e.id, j.id) << p.dialog << " item " << i;
            EXPECT_TRUE(SameClass(e.className, j.className)) << p.dialog << " item " << i;
            EXPECT_EQ(e.style, j.style) << p.dialog << " item " << i;
        }
    }
}

// Every template makes a window in every language, with every control, and no text is
// cut off by its control, hidden controls included (they are shown later).
TEST(DialogTemplateTest, EveryDialogOpensWithItsTextsWhole) {
    PrepareWindowClasses();
    UniqueWindow host = HiddenHost();
    ASSERT_TRUE(host);
    for (const Presence& p : kDialogs) {
        for (LANGID language : LanguagesOf(p)) {
            SCOPED_TRACE(testing::Message() << "dialog " << p.dialog << " language " << language);
            const auto dialog = Dialog(p.dialog, language);
            ASSERT_TRUE(dialog);
            const bool child = (dialog->style & WS_CHILD) != 0;
            UniqueWindow window(::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr),
                                                             reinterpret_cast<LPCDLGTEMPLATEW>(dialog->raw),
                                                             child ? host.Get() : nullptr, IgnoreMessages, 0));
            ASSERT_TRUE(window) << ::GetLastError();
            for (const DialogItem& item : dialog->items) {
                if (item.id != IDC_STATIC) {
                    EXPECT_NE(::GetDlgItem(window.Get(), item.id), nullptr) << item.id;
                }
            }
            EXPECT_THAT(ClippedTexts(window.Get()), testing::IsEmpty());
        }
    }
}
