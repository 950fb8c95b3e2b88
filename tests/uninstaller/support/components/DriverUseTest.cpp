#include "uninstaller/support/components/DriverUse.h"

#include "FakeKovrelDevice.h"
#include "SavedRegistryKey.h"
#include "base/Format.h"
#include "base/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr wchar_t kQuenloKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quenlo";
// The same keys as a 32-bit program sees them.
constexpr wchar_t kDriverUseKey32[] = L"Software\\WOW6432Node\\Kovrel Driver";
constexpr wchar_t kQuenloKey32[] = L"Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quenlo";

// A registration as a 32-bit installer makes it: the application's value and the count.
void Register32(const wchar_t* appKey, const wchar_t* useName, DWORD count) {
    const std::wstring application = std::wstring(kDriverUseKey32) + L"\\" + appKey;
    const DWORD one = 1;
    ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, application.c_str(), useName, REG_DWORD, &one, sizeof(one)),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kDriverUseKey32, useName, REG_DWORD, &count, sizeof(count)),
              ERROR_SUCCESS);
}

void CreateKey(const wchar_t* path) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                                &key, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
}

class DriverUse : public ::testing::Test {
protected:
    void SetUp() override {
        kovrel_.present = true;
        set_ = AllocateRecords<ComponentSet>();
        ASSERT_NE(set_, nullptr);
    }
    void TearDown() override { FreeComponentSet(set_); }

    const ComponentSet* As(const wchar_t* appKey) {
        base::CopyText(set_->appKey, appKey);
        return set_;
    }
    static std::wstring AppKeyPath(const wchar_t* appKey) { return std::wstring(DRIVER_USE_KEY) + L"\\" + appKey; }
    static long long Count(const wchar_t* useName) { return RegistryNumber(HKEY_LOCAL_MACHINE, DRIVER_USE_KEY, useName); }

    SavedRegistryKey saved_{HKEY_LOCAL_MACHINE, DRIVER_USE_KEY};
    SavedRegistryKey quenlo_{HKEY_LOCAL_MACHINE, kQuenloKey};
    SavedRegistryKey saved32_{HKEY_LOCAL_MACHINE, kDriverUseKey32};
    SavedRegistryKey quenlo32_{HKEY_LOCAL_MACHINE, kQuenloKey32};
    ComponentSet* set_ = nullptr;
    FakeKovrelDevice kovrel_;
};

TEST_F(DriverUse, AnApplicationCountsOncePerUseName) {
    EXPECT_EQ(RegisterDriverUse(L"AppA", L"Kovrel Driver"), 1);
    EXPECT_EQ(RegisterDriverUse(L"AppA", L"Kovrel Driver"), 1);
    EXPECT_EQ(RegisterDriverUse(L"AppB", L"Kovrel Driver"), 1);
    EXPECT_EQ(RegisterDriverUse(L"AppA", L"Dumar Driver"), 1);
    EXPECT_EQ(Count(L"Kovrel Driver"), 2);
    EXPECT_EQ(Count(L"Dumar Driver"), 1);
    EXPECT_EQ(RegistryNumber(HKEY_LOCAL_MACHINE, AppKeyPath(L"AppA"), L"Dumar Driver"), 1);
    EXPECT_EQ(RegisterDriverUse(L"", L"Kovrel Driver"), 0);
    EXPECT_EQ(RegisterDriverUse(L"AppA", L""), 0);
}

TEST_F(DriverUse, WithoutTheKeyEveryDriverStaysAndNothingIsReleased) {
    EXPECT_EQ(ReleaseDriverUse(As(L"AppA"), L"Kovrel Driver", 1), 0);
    EXPECT_EQ(ReleaseDriverUse(As(L"AppA"), L"Kovrel Driver", 0), 0);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, DRIVER_USE_KEY));
}

TEST_F(DriverUse, AnotherApplicationOrTheOtherProductKeepsTheDriver) {
    RegisterDriverUse(L"AppA", L"Kovrel Driver");
    EXPECT_EQ(ReleaseDriverUse(As(L"AppA"), L"Kovrel Driver", 1), 1);
    EXPECT_EQ(ReleaseDriverUse(As(L"appa"), L"Kovrel Driver", 1), 0) << "application keys are compared exactly";
    RegisterDriverUse(L"AppB", L"Dumar Driver");
    EXPECT_EQ(ReleaseDriverUse(As(L"AppA"), L"Kovrel Driver", 1), 0);

    // While the product Quenlo is installed, it keeps "KOVREL Driver" for itself.
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, DRIVER_USE_KEY);
    RegisterDriverUse(L"AppA", L"KOVREL Driver");
    HKEY quenlo = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kQuenloKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                                nullptr, &quenlo, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(quenlo);
    EXPECT_EQ(ReleaseDriverUse(As(L"AppA"), L"kovrel driver", 1), 0);
    EXPECT_EQ(ReleaseDriverUse(As(L"AppA"), L"Dumar Driver", 1), 1);
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, DRIVER_USE_KEY);
    RegisterDriverUse(L"Quenlo", L"KOVREL Driver");
    EXPECT_EQ(ReleaseDriverUse(As(L"quenlo"), L"KOVREL Driver", 1), 0);
    EXPECT_EQ(ReleaseDriverUse(As(L"Quenlo"), L"KOVREL Driver", 1), 1) << "Quenlo may remove its own driver";
}

TEST_F(DriverUse, ReleaseTakesOnlyTheApplicationsOwnRegistrationOfThatName) {
    RegisterDriverUse(L"AppA", L"Kovrel Driver");
    RegisterDriverUse(L"AppA", L"Dumar Driver");
    RegisterDriverUse(L"AppB", L"Dumar Driver");

    // AppA releases Kovrel: its Dumar registration and both Dumar counts stay.
    EXPECT_EQ(ReleaseDriverUse(As(L"AppA"), L"Kovrel Driver", 0), 1);
    EXPECT_EQ(Count(L"Kovrel Driver"), -1) << "a count of none is no value";
    EXPECT_EQ(Count(L"Dumar Driver"), 2);
    EXPECT_EQ(RegistryNumber(HKEY_LOCAL_MACHINE, AppKeyPath(L"AppA"), L"Kovrel Driver"), -1);
    EXPECT_EQ(RegistryNumber(HKEY_LOCAL_MACHINE, AppKeyPath(L"AppA"), L"Dumar Driver"), 1);

    // A use name AppA never registered: AppB's count is not AppA's to lower.
    EXPECT_EQ(ReleaseDriverUse(As(L"AppA"), L"Kovrel Driver", 0), 1);
    RegisterDriverUse(L"AppB", L"Kovrel Driver");
    EXPECT_EQ(ReleaseDriverUse(As(L"AppA"), L"Kovrel Driver", 0), 1);
    EXPECT_EQ(Count(L"Kovrel Driver"), 1);

    // AppA's last registration goes and its key with it; the key stays for AppB.
    EXPECT_EQ(ReleaseDriverUse(As(L"AppA"), L"Dumar Driver", 0), 1);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, AppKeyPath(L"AppA")));
    EXPECT_EQ(Count(L"Dumar Driver"), 1);

    // AppB's two releases empty the registry: the key goes. As the last user of the
    // Dumar driver it has the Kovrel driver clear its COM ports first.
    EXPECT_EQ(kovrel_.requests, 0);
    EXPECT_EQ(ReleaseDriverUse(As(L"AppB"), L"Dumar Driver", 0), 1);
    EXPECT_EQ(kovrel_.requests, 1);
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, DRIVER_USE_KEY));
    EXPECT_EQ(ReleaseDriverUse(As(L"AppB"), L"Kovrel Driver", 0), 1);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, DRIVER_USE_KEY));
}

TEST_F(DriverUse, ProductsOfA32BitInstallerCountAsWell) {
    const struct {
        const char* what;
        const wchar_t* own64;      // use name AppA registered in the 64-bit view, or null
        const wchar_t* other32;    // use name AppB registered in the 32-bit view, or null
        bool quenlo32;             // Quenlo installed by a 32-bit installer
        const wchar_t* useName;    // asked for by AppA
        int removable;
    } cases[] = {
        {"another application in the 32-bit view", L"Kovrel Driver", L"Kovrel Driver", false, L"Kovrel Driver", 0},
        {"the 32-bit view alone holds the key", nullptr, L"Kovrel Driver", false, L"Kovrel Driver", 0},
        {"Quenlo's uninstall key in the 32-bit view", L"KOVREL Driver", nullptr, true, L"KOVREL Driver", 0},
        {"nothing else anywhere", L"Kovrel Driver", nullptr, false, L"Kovrel Driver", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, DRIVER_USE_KEY);
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kDriverUseKey32);
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kQuenloKey32);
        if (c.own64) RegisterDriverUse(L"AppA", c.own64);
        if (c.other32) Register32(L"AppB", c.other32, 1);
        if (c.quenlo32) CreateKey(kQuenloKey32);
        EXPECT_EQ(ReleaseDriverUse(As(L"AppA"), c.useName, 1), c.removable);
    }

    // AppA's own registration made by a 32-bit installer is released there, and the key
    // goes once empty.
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, DRIVER_USE_KEY);
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kDriverUseKey32);
    Register32(L"AppA", L"Kovrel Driver", 1);
    EXPECT_EQ(ReleaseDriverUse(As(L"AppA"), L"Kovrel Driver", 1), 1);
    EXPECT_EQ(ReleaseDriverUse(As(L"AppA"), L"Kovrel Driver", 0), 1);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kDriverUseKey32));

    // Two users of the Dumar driver, one in each view: the first to go is not the last,
    // so the COM ports stay.
    RegisterDriverUse(L"AppA", L"Dumar Driver");
    Register32(L"AppB", L"Dumar Driver", 1);
    EXPECT_EQ(ReleaseDriverUse(As(L"AppA"), L"Dumar Driver", 0), 1);
    EXPECT_EQ(kovrel_.requests, 0);
    EXPECT_EQ(RegistryNumber(HKEY_LOCAL_MACHINE, kDriverUseKey32, L"Dumar Driver"), 1);
}

}  // namespace
