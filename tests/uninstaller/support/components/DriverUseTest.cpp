#include "uninstaller/support/DriverUse.h"

#include "FakeKovrelDevice.h"
#include "SavedRegistryKey.h"
#include "base/Format.h"
#include "base/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr wchar_t kQuenloKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quenlo";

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

}  // namespace
