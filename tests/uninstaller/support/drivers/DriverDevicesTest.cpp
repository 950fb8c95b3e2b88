// The device calls against the system itself: Wine creates, lists and removes
// root-enumerated devices as Windows does (its driver update and driver store only
// report success).
#include "uninstaller/support/drivers/DriverDevices.h"

#include "DriverInfText.h"
#include "RootDevice.h"
#include "TestFolder.h"
#include "base/Format.h"
#include "base/Text.h"
#include "uninstaller/support/drivers/DriverSetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

namespace {

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

class SystemDevices : public ::testing::Test {
protected:
    void SetUp() override {
        spec_.hardwareId = base::Format("ROOT\\ZVSYSDEV%u", ::GetCurrentProcessId());
        spec_.service = base::Format("zvsysdev%u", ::GetCurrentProcessId());
        spec_.file = base::Format("zvsysdev%u.sys", ::GetCurrentProcessId());
        folder_.WriteFile(L"driver.inf", DriverInfText(spec_));
        folder_.WriteFile(Wide(spec_.file), "image");
    }
    void TearDown() override {
        for (const std::wstring& device : Devices()) {
            DeviceRemoval removal;
            GetDriverSystem().removeDevice(device.c_str(), &removal);
        }
    }

    std::wstring HardwareId() const { return Wide(spec_.hardwareId); }
    std::wstring Inf() const { return folder_.Path(L"driver.inf"); }
    std::vector<std::wstring> Devices() const {
        std::vector<std::wstring> devices;
        EXPECT_EQ(GetDriverSystem().findDevices(HardwareId().c_str(), &devices), 0u);
        return devices;
    }
    ResultCode Setup(uint16_t mode) const {
        DriverRequest request = {};
        base::CopyText(request.infPath, Inf());
        request.mode = mode;
        request.size = sizeof(request);
        ResultCode code = static_cast<ResultCode>(0xFFFF);
        ZvSetupDriver(nullptr, &request, &code);
        return code;
    }

    InfSpec spec_;
    TestFolder folder_{L"unsupport_sysdevices"};
};

TEST_F(SystemDevices, RootDevicesAreFoundByAnyCaseOfTheirIdAndRemovedOneByOne) {
    const DriverSystem& system = GetDriverSystem();
    std::wstring first;
    std::wstring second;
    const wchar_t* step = nullptr;
    ASSERT_EQ(system.createRootDevice(Inf().c_str(), HardwareId().c_str(), &first, &step), 0u) << step;
    ASSERT_EQ(system.createRootDevice(Inf().c_str(), HardwareId().c_str(), &second, &step), 0u) << step;
    EXPECT_NE(first, second);

    std::wstring lower = HardwareId();
    std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return std::towlower(c); });
    std::vector<std::wstring> found;
    ASSERT_EQ(system.findDevices(lower.c_str(), &found), 0u);
    std::sort(found.begin(), found.end());
    std::vector<std::wstring> made = {first, second};
    std::sort(made.begin(), made.end());
    EXPECT_EQ(found, made);

    DeviceRemoval removal;
    EXPECT_EQ(system.removeDevice(first.c_str(), &removal), 0u);
    EXPECT_EQ(Devices(), std::vector<std::wstring>{second});
    EXPECT_NE(system.removeDevice(first.c_str(), &removal), 0u) << "a device that is gone";
}

TEST_F(SystemDevices, InstallMakesTheDeviceAndRemovalTakesEveryOneOfItsId) {
    EXPECT_EQ(Setup(COMPONENT_MODE_ICHECK), RESULT_NOT_INSTALLED);
    EXPECT_EQ(Setup(COMPONENT_MODE_INSTALL), RESULT_SUCCESS);
    ASSERT_EQ(Devices().size(), 1u);
    EXPECT_EQ(Setup(COMPONENT_MODE_ICHECK), RESULT_INSTALLED);

    // A second device of the same id, made apart from the set-up.
    RootDevice another(L"System", HardwareId());
    ASSERT_TRUE(another.Created());
    EXPECT_EQ(Devices().size(), 2u);

    EXPECT_EQ(Setup(COMPONENT_MODE_UNINSTALL), RESULT_SUCCESS);
    EXPECT_TRUE(Devices().empty());
    EXPECT_FALSE(DeviceExists(another.InstanceId()));
}

}  // namespace
