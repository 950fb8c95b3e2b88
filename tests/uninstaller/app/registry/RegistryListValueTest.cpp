#include "uninstaller/app/registry/RegistryListValue.h"

#include "base/Text.h"

#include <gtest/gtest.h>

namespace {

constexpr const wchar_t* kSubtree = L"the subtree of a protected key";
constexpr const wchar_t* kShared = L"a key that holds other programs' values";

// Which keys a list may remove: only what belongs to one product, in both forms.
TEST(RegistryListValueRules, OnlyAProductsOwnKeysMayGo) {
    const struct {
        const wchar_t* value;
        const wchar_t* reason;  // null: accepted
    } cases[] = {
        // The system's classes, with their subtrees.
        {L"HCR;exefile\\*.*", kSubtree},
        {L"HCR;*\\*.*", kSubtree},
        {L"HCR;.exe\\*.*", kSubtree},
        {L"HCR;Interface\\*.*", kSubtree},
        {L"HCR;Directory\\shell\\Product\\*.*", kSubtree},
        {L"HCR;Wow6432Node\\CLSID\\*.*", kSubtree},
        {L"HCR;CLSID\\NotAnId\\*.*", kSubtree},
        {L"HLM;Software\\Classes\\lnkfile\\*.*", kSubtree},
        {L"HCU;Software\\Classes\\.txt\\*.*", kSubtree},
        {L"HU;S-1-5-21-1-2-3-1000_Classes\\exefile\\*.*", kSubtree},
        {L"HCR;SystemFileAssociations", kShared},
        {L"HCR;CLSID", kShared},
        // Policies, the control panel, the system.
        {L"HLM;Software\\Policies\\*.*", kSubtree},
        {L"HLM;Software\\Policies\\Microsoft\\Windows\\*.*", kSubtree},
        {L"HLM;Software\\Policies\\Vendor", kShared},
        {L"HCU;Control Panel\\Desktop\\*.*", kSubtree},
        {L"HCU;Control Panel\\Desktop", kShared},
        {L"HLM;System\\CurrentControlSet\\Services\\Product", kShared},
        {L"HLM;HARDWARE\\DESCRIPTION\\*.*", kSubtree},
        // Plain keys that hold every program's values.
        {L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", kShared},
        {L"HLM;Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", kShared},
        {L"HLM;Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", kShared},
        {L"HLM;Software\\RegisteredApplications", kShared},
        {L"HCU;Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", kShared},
        {L"HCU;Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", kShared},
        {L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", kShared},
        {L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\*.*", kSubtree},
        {L"HLM;Software\\Microsoft", kShared},
        {L"HLM;Software", kShared},
        {L"HU;S-1-5-21-1-2-3-1000\\Software", kShared},
        {L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace\\Product", kShared},
        {L"HLM;@CPL:Product", L"not a class identifier"},
        // A product's own keys.
        {L"HCR;Gadget.Document\\*.*", nullptr},
        {L"HCR;.gdl\\*.*", nullptr},
        {L"HCR;Gadget.Document", nullptr},
        {L"HCR;CLSID\\{01234567-89AB-CDEF-0123-456789ABCDEF}\\*.*", nullptr},
        {L"HCR;Wow6432Node\\CLSID\\{01234567-89ab-cdef-0123-456789abcdef}\\*.*", nullptr},
        {L"HCR;Interface\\{01234567-89AB-CDEF-0123-456789ABCDEF}\\*.*", nullptr},
        {L"HCR;TypeLib\\{01234567-89AB-CDEF-0123-456789ABCDEF}\\*.*", nullptr},
        {L"HCR;AppID\\{01234567-89AB-CDEF-0123-456789ABCDEF}", nullptr},
        {L"HLM;Software\\Classes\\Gadget.Document\\*.*", nullptr},
        {L"HU;S-1-5-21-1-2-3-1000_Classes\\.gdl\\*.*", nullptr},
        {L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Gadget\\*.*", nullptr},
        {L"HLM;Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Gadget", nullptr},
        {L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Gadget.exe", nullptr},
        {L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace\\"
         L"{01234567-89AB-CDEF-0123-456789ABCDEF}",
         nullptr},
        {L"HLM;Software\\Policies\\Vendor\\Gadget\\*.*", nullptr},
        {L"HLM;Software\\Vendor\\Gadget\\*.*", nullptr},
        {L"HU;S-1-5-21-1-2-3-1000\\Software\\Vendor\\Gadget", nullptr},
        {L"HLM;@CPL:{01234567-89AB-CDEF-0123-456789ABCDEF}", nullptr},
    };
    for (const auto& c : cases) {
        RegistryListValue value;
        ASSERT_TRUE(ParseRegistryListValue(c.value, &value)) << base::WideToUtf8(c.value);
        const wchar_t* reason = RegistryListValueProblem(value);
        EXPECT_EQ(std::wstring(c.reason ? c.reason : L"accepted"), std::wstring(reason ? reason : L"accepted"))
            << base::WideToUtf8(c.value);
    }
}

TEST(RegistryListValueRules, SharedKeysAreAVendorsAndItsProducts) {
    const struct {
        const wchar_t* company;
        const wchar_t* product;
        bool sound;
    } cases[] = {
        {L"Vendor", L"Gadget", true},
        {L"Vendor", L"", true},  // names no key: removes nothing
        {L"RegisteredApplications", L"x", false},
        {L"Microsoft", L"Windows", false},
        {L"Classes", L"Gadget.Document", false},
        {L"Policies", L"Vendor", false},
        {L"Wow6432Node", L"Vendor", false},
        {L"Vendor\\Gadget", L"x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.sound, SharedKeyProblem(c.company, c.product) == nullptr) << base::WideToUtf8(c.company);
}

}  // namespace
