#include "base/Handle.h"
#include "framework/Application.h"
#include "framework/Dialog.h"
#include "tests/framework/FrameworkTestIds.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr UINT kProbeNotification = 0x7000;
constexpr INT_PTR kOtherButtonResult = 7;

class ProbeDialog : public framework::Dialog {
public:
    // The button to press once the dialog stands, or 0.
    int pressAtInit = 0;
    // Handles DM_SETDEFID (WM_USER+1) itself, as a program that uses the number for a
    // message of its own must.
    bool ownsSetDefId = false;
    HBRUSH staticBrush = nullptr;

protected:
    bool OnInit() override {
        if (pressAtInit) Post(WM_COMMAND, MAKEWPARAM(pressAtInit, BN_CLICKED), 0);
        return true;
    }
    bool OnCommand(UINT id, UINT code, HWND control) override {
        if (id == IDC_TEST_BUTTON) {
            End(kOtherButtonResult);
            return true;
        }
        return Dialog::OnCommand(id, code, control);
    }
    bool OnMessage(UINT message, WPARAM, LPARAM, LRESULT& result) override {
        if (message != DM_SETDEFID || !ownsSetDefId) return false;
        result = 0;
        return true;
    }
    bool OnNotify(UINT, NMHDR& header, LRESULT& result) override {
        if (header.code != kProbeNotification) return false;
        result = 42;
        return true;
    }
    HBRUSH OnCtlColor(HDC, HWND, UINT type) override { return type == CTLCOLOR_STATIC ? staticBrush : nullptr; }
};

TEST(DialogTest, ModalRunEndsWithTheCodeOfTheButtonPressed) {
    struct Case {
        int button;
        INT_PTR result;
    };
    for (const Case& c : {Case{IDOK, IDOK}, Case{IDCANCEL, IDCANCEL}, Case{IDC_TEST_BUTTON, kOtherButtonResult}}) {
        ProbeDialog dialog;
        dialog.pressAtInit = c.button;
        EXPECT_EQ(dialog.DoModal(IDD_TEST_DIALOG, nullptr), c.result) << "button " << c.button;
        EXPECT_EQ(dialog.Handle(), nullptr);
    }
}

TEST(DialogTest, MissingTemplateIsReportedAsMinusOne) {
    ProbeDialog dialog;
    EXPECT_EQ(dialog.DoModal(4242, nullptr), -1);
    EXPECT_FALSE(dialog.Create(4242, nullptr));
}

TEST(DialogTest, HandledMessageNeverReachesTheDefaultProcedure) {
    // DM_SETDEFID shares its number with a program's first WM_USER message; passed on,
    // it would move the default button.
    for (bool owns : {false, true}) {
        ProbeDialog dialog;
        dialog.ownsSetDefId = owns;
        ASSERT_TRUE(dialog.Create(IDD_TEST_DIALOG, nullptr));
        ASSERT_EQ(LOWORD(dialog.Send(DM_GETDEFID)), IDOK);
        dialog.Send(WM_USER + 1, IDC_TEST_BUTTON, 0);
        EXPECT_EQ(LOWORD(dialog.Send(DM_GETDEFID)), owns ? IDOK : IDC_TEST_BUTTON) << "handled " << owns;
    }
}

TEST(DialogTest, HandlersAnswerTheSender) {
    base::UniqueBrush brush(::CreateSolidBrush(RGB(1, 2, 3)));
    ProbeDialog dialog;
    dialog.staticBrush = brush.Get();
    ASSERT_TRUE(dialog.Create(IDD_TEST_DIALOG, nullptr));

    NMHDR header{dialog.Item(IDC_TEST_STATIC), IDC_TEST_STATIC, kProbeNotification};
    EXPECT_EQ(dialog.Send(WM_NOTIFY, IDC_TEST_STATIC, reinterpret_cast<LPARAM>(&header)), 42);
    header.code = kProbeNotification + 1;
    EXPECT_EQ(dialog.Send(WM_NOTIFY, IDC_TEST_STATIC, reinterpret_cast<LPARAM>(&header)), 0);

    base::WindowDc dc(dialog.Handle());
    EXPECT_EQ(dialog.Send(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.Get()),
                          reinterpret_cast<LPARAM>(dialog.Item(IDC_TEST_STATIC))),
              reinterpret_cast<LRESULT>(brush.Get()));
}

TEST(DialogTest, ModelessWindowAndObjectEndTogether) {
    HWND window = nullptr;
    {
        ProbeDialog dialog;
        ASSERT_TRUE(dialog.Create(IDD_TEST_DIALOG, nullptr));
        window = dialog.Handle();
        ASSERT_TRUE(::IsWindow(window));
    }
    EXPECT_FALSE(::IsWindow(window)) << "the object went, its window must go too";

    ProbeDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_TEST_DIALOG, nullptr));
    ::DestroyWindow(dialog.Handle());
    EXPECT_EQ(dialog.Handle(), nullptr) << "a destroyed window leaves no stale handle";
}

TEST(DialogTest, TemplateNamingARegisteredClassGetsThatClass) {
    ASSERT_TRUE(framework::RegisterDialogClass(L"FrameworkTestDialogClass"));
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_TEST_CLASS_DIALOG, nullptr));
    wchar_t name[64] = {};
    ::GetClassNameW(dialog.Handle(), name, 64);
    EXPECT_STREQ(name, L"FrameworkTestDialogClass");
    EXPECT_EQ(dialog.ItemText(IDC_TEST_STATIC), L"Static");
}

}  // namespace
