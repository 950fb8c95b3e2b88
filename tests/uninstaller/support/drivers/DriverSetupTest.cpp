#include "uninstaller/support/drivers/DriverSetup.h"

#include "DriverInfText.h"
#include "DriverWorld.h"
#include "FakeKovrelDevice.h"
#include "FakeServiceManager.h"
#include "TestFolder.h"
#include "base/DebugOut.h"
#include "base/Format.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/services/Services.h"
#include "uninstaller/support/system/OsKind.h"
#include "uninstaller/support/system/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::wstring DriversFolder() {
    wchar_t folder[MAX_PATH] = {};
    ::GetSystemDirectoryW(folder, MAX_PATH);
    AppendPath(folder, MAX_PATH, L"drivers");
    return folder;
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void WriteBytes(const std::wstring& path, const char* text) {
    base::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    ::WriteFile(file.Get(), text, static_cast<DWORD>(strlen(text)), &written, nullptr);
}

class DriverSetup : public ::testing::Test {
protected:
    void SetUp() override {
        const unsigned pid = ::GetCurrentProcessId();
        spec_.hardwareId = base::Format("ROOT\\ZVT%u", pid);
        spec_.service = base::Format("zvt%u", pid);
        spec_.file = base::Format("zvt%u.sys", pid);
        WriteInf();
        folder_.WriteFile(Wide(spec_.file), "driver image");
    }
    void TearDown() override {
        ::SetFileAttributesW(InstalledImage().c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(InstalledImage().c_str());
    }

    void WriteInf() { folder_.WriteFile(L"driver.inf", DriverInfText(spec_)); }
    std::wstring Inf() const { return folder_.Path(L"driver.inf"); }
    std::wstring HardwareId() const { return Wide(spec_.hardwareId); }
    std::wstring InstalledImage() const { return DriversFolder() + L"\\" + Wide(spec_.file); }
    void PutInstalledImage() const {
        ::SetFileAttributesW(InstalledImage().c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteBytes(InstalledImage(), "installed image");
    }

    // A staged package: a copy of an INF under an oemNN name in the test folder.
    std::wstring Stage(const wchar_t* stagedName, const InfSpec& driverInf, const wchar_t* originalName) {
        folder_.WriteFile(stagedName, DriverInfText(driverInf));
        world_.staged.push_back(StagedInf{folder_.Path(stagedName), originalName});
        return folder_.Path(stagedName);
    }

    int Run(uint16_t mode, ResultCode* code, const std::wstring& packagePath = L"") {
        DriverRequest request = {};
        base::CopyText(request.infPath, Inf());
        base::CopyText(request.packagePath, packagePath);
        request.mode = mode;
        request.size = sizeof(request);
        *code = static_cast<ResultCode>(0xFFFF);
        return ZvSetupDriver(nullptr, &request, code);
    }

    // A removal that ends with code 2 before it asks anything of the system: `device`
    // and the one staged package stay.
    void ExpectRemovalRefusedBeforeAnyChange(const std::wstring& device) {
        ResultCode code;
        EXPECT_EQ(Run(COMPONENT_MODE_UNINSTALL, &code), 0);
        EXPECT_EQ(code, RESULT_FILE_MISSING);
        EXPECT_TRUE(world_.calls.empty());
        EXPECT_TRUE(world_.HasDevice(device));
        EXPECT_EQ(world_.staged.size(), 1u);
    }

    InfSpec spec_;
    TestFolder folder_{L"unsupport_driversetup"};
    DriverWorld world_;
    FakeKovrelDevice kovrel_;
};

TEST_F(DriverSetup, RemovalTakesEveryDeviceOfTheIdItsPackageAndItsImage) {
    const std::wstring first = world_.AddDevice(HardwareId()).instanceId;
    const std::wstring second = world_.AddDevice(HardwareId()).instanceId;
    const std::wstring decoy = world_.AddDevice(L"ROOT\\OTHERDRIVER").instanceId;
    InfSpec other = spec_;
    other.hardwareId = "ROOT\\OTHERDRIVER";
    const std::wstring ours = Stage(L"oem5.inf", spec_, L"driver.inf");
    const std::wstring theirs = Stage(L"oem6.inf", other, L"other.inf");
    PutInstalledImage();

    ResultCode code;
    EXPECT_EQ(Run(COMPONENT_MODE_UNINSTALL, &code), 0);
    EXPECT_EQ(code, RESULT_SUCCESS);
    EXPECT_FALSE(world_.HasDevice(first));
    EXPECT_FALSE(world_.HasDevice(second));
    EXPECT_TRUE(world_.HasDevice(decoy));
    EXPECT_EQ(world_.CallsStartingWith(L"uninstall"), std::vector<std::wstring>{L"uninstall " + ours});
    EXPECT_FALSE(Exists(InstalledImage()));
    EXPECT_TRUE(Exists(folder_.Path(Wide(spec_.file)))) << "the source beside the list stays";
    EXPECT_TRUE(Exists(theirs));
}

TEST_F(DriverSetup, DeviceThatWillNotGoEndsTheRemovalWith15AndKeepsPackageAndImage) {
    const struct {
        const char* what;
        DWORD removeError;
        ResultCode code;
        bool packageAndImageGo;
    } cases[] = {
        {"the removal is refused", ERROR_ACCESS_DENIED, RESULT_REMOVE_FAILED, false},
        {"gone since the list was read: removed already", ERROR_NO_SUCH_DEVINST, RESULT_SUCCESS, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world_.devices.clear();
        world_.calls.clear();
        world_.staged.clear();
        const std::wstring first = world_.AddDevice(HardwareId()).instanceId;
        world_.AddDevice(HardwareId()).removeError = c.removeError;
        const std::wstring third = world_.AddDevice(HardwareId()).instanceId;
        Stage(L"oem5.inf", spec_, L"driver.inf");
        PutInstalledImage();

        ResultCode code;
        EXPECT_EQ(Run(COMPONENT_MODE_UNINSTALL, &code), 0);
        EXPECT_EQ(code, c.code);
        EXPECT_FALSE(world_.HasDevice(first));
        EXPECT_FALSE(world_.HasDevice(third));
        if (!c.packageAndImageGo) {
            EXPECT_EQ(world_.DevicesWithId(HardwareId()), 1u);
        }
        EXPECT_EQ(world_.CallsStartingWith(L"uninstall").size(), c.packageAndImageGo ? 1u : 0u);
        EXPECT_EQ(Exists(InstalledImage()), !c.packageAndImageGo);
    }
}

TEST_F(DriverSetup, PackageGoesThroughDifxapiWhenGivenElseThroughTheDriverStore) {
    const struct {
        const char* what;
        bool difxapi;
        DWORD packageError;
        bool packageRestart;
        bool removalRestart;
        std::vector<const wchar_t*> calls;  // "package" / "uninstall"
        ResultCode code;
    } cases[] = {
        {"driver store alone", false, 0, false, false, {L"uninstall"}, RESULT_SUCCESS},
        {"difxapi", true, 0, false, false, {L"package"}, RESULT_SUCCESS},
        {"difxapi asks for a restart", true, 0, true, false, {L"package"}, RESULT_RESTART_REQUIRED},
        {"difxapi unusable: the driver store", true, ERROR_MOD_NOT_FOUND, false, false,
         {L"package", L"uninstall"}, RESULT_SUCCESS},
        {"the device removal asks for a restart", false, 0, false, true, {L"uninstall"}, RESULT_RESTART_REQUIRED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world_.calls.clear();
        world_.staged.clear();
        world_.AddDevice(HardwareId()).removalNeedsRestart = c.removalRestart;
        world_.packageError = c.packageError;
        world_.packageRestart = c.packageRestart;
        const std::wstring staged = Stage(L"oem7.inf", spec_, L"driver.inf");
        const std::wstring difxapi = folder_.Path(L"pkg\\difxapi.dll");

        ResultCode code;
        Run(COMPONENT_MODE_UNINSTALL, &code, c.difxapi ? difxapi : L"");
        EXPECT_EQ(code, c.code);
        std::vector<std::wstring> expected;
        for (const wchar_t* kind : c.calls) {
            expected.push_back(std::wstring(kind) == L"package" ? L"package " + difxapi + L" " + staged
                                                                 : L"uninstall " + staged);
        }
        std::vector<std::wstring> store = world_.CallsStartingWith(L"package");
        for (const std::wstring& call : world_.CallsStartingWith(L"uninstall")) store.push_back(call);
        EXPECT_EQ(store, expected);
    }
}

TEST_F(DriverSetup, RemovalWorksWithoutTheDriverFilesBesideTheList) {
    const std::wstring source = folder_.Path(Wide(spec_.file));

    // The driver image is gone: logged, and the removal goes on. The installed image it
    // would delete is named although there is none.
    ::DeleteFileW(source.c_str());
    world_.AddDevice(HardwareId());
    std::vector<std::wstring> lines;
    LogFlags = LOGFLAG_DEBUGGER;
    base::SetDebugSink([&lines](std::wstring_view line) { lines.emplace_back(line); });
    ResultCode code;
    EXPECT_EQ(Run(COMPONENT_MODE_UNINSTALL, &code), 0);
    base::SetDebugSink(nullptr);
    ResetLog();
    EXPECT_EQ(code, RESULT_SUCCESS);
    EXPECT_EQ(world_.DevicesWithId(HardwareId()), 0u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"  Driver File is not found : " + source), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"  Delete SYS File : " + InstalledImage()), lines.end());

}

TEST_F(DriverSetup, MissingInfRemovesNothingBySomeStagedPackageOfItsName) {
    // Another vendor's package staged from a "driver.inf" of its own, with its device.
    InfSpec theirs = spec_;
    theirs.hardwareId = "ROOT\\OTHERVENDOR";
    theirs.service = "othervendor";
    const std::wstring staged = Stage(L"oem8.inf", theirs, L"DRIVER.INF");
    const std::wstring device = world_.AddDevice(L"ROOT\\OTHERVENDOR").instanceId;
    world_.AddDevice(HardwareId());
    ::DeleteFileW(Inf().c_str());

    ExpectRemovalRefusedBeforeAnyChange(device);
    EXPECT_TRUE(Exists(staged));
}

TEST_F(DriverSetup, WhatStaysOfTheDriverIsAFailure) {
    // Only a file in use waits for the restart; Windows' own file is not the driver's.
    const struct {
        const char* what;
        DWORD listError;
        DWORD uninstallError;
        bool imageHeld;     // opened without sharing its deletion: a sharing violation
        DWORD deleteError;  // the deletion fails with this instead
        DWORD openError;    // and opening the image for deletion with this
        bool windowsFile;   // Windows protects it
        DWORD restartDeleteError;
        ResultCode code;
        bool imageDeleted;
        bool restartAsked;
    } cases[] = {
        {"the staged packages cannot be listed: nothing more goes", ERROR_ACCESS_DENIED, 0, false, 0, 0, false, 0,
         RESULT_REMOVE_FAILED, false, false},
        {"the package stays in the driver store", 0, ERROR_INF_IN_USE_BY_DEVICES, false, 0, 0, false, 0,
         RESULT_REMOVE_FAILED, true, false},
        {"held, and cannot be left to the restart", 0, 0, true, 0, 0, false, ERROR_ACCESS_DENIED,
         RESULT_REMOVE_FAILED, false, true},
        {"held: it goes at the restart", 0, 0, true, 0, 0, false, 0, RESULT_RESTART_REQUIRED, false, true},
        {"access denied, but it opens for deletion (a loaded image): at the restart", 0, 0, false,
         ERROR_ACCESS_DENIED, 0, false, 0, RESULT_RESTART_REQUIRED, false, true},
        {"refused by its access rules: it stays, not left to the restart", 0, 0, false, ERROR_ACCESS_DENIED,
         ERROR_ACCESS_DENIED, false, 0, RESULT_REMOVE_FAILED, false, false},
        {"another failure: it stays", 0, 0, false, ERROR_WRITE_PROTECT, 0, false, 0, RESULT_REMOVE_FAILED, false,
         false},
        {"Windows' own file: kept untouched, no failure", 0, 0, false, 0, 0, true, 0, RESULT_SUCCESS, false, false},
        {"everything goes", 0, 0, false, 0, 0, false, 0, RESULT_SUCCESS, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world_.calls.clear();
        world_.staged.clear();
        world_.AddDevice(HardwareId());
        const std::wstring staged = Stage(L"oem7.inf", spec_, L"driver.inf");
        world_.listError = c.listError;
        world_.uninstallOemError = c.uninstallError;
        world_.deleteError = c.deleteError;
        world_.openForDeleteError = c.openError;
        world_.windowsFiles.clear();
        if (c.windowsFile) world_.windowsFiles.push_back(InstalledImage());
        world_.restartDeleteError = c.restartDeleteError;
        PutInstalledImage();
        ::SetFileAttributesW(InstalledImage().c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
        const DWORD attributes = ::GetFileAttributesW(InstalledImage().c_str());
        base::UniqueHandle held;
        if (c.imageHeld) {
            held.Reset(::CreateFileW(InstalledImage().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     0, nullptr));
            ASSERT_TRUE(held);
        }

        ResultCode code;
        EXPECT_EQ(Run(COMPONENT_MODE_UNINSTALL, &code), 0);
        held.Reset();
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(world_.DevicesWithId(HardwareId()), 0u);
        EXPECT_EQ(!Exists(InstalledImage()), c.imageDeleted);
        EXPECT_EQ(world_.CallsStartingWith(L"at restart").size(), c.restartAsked ? 1u : 0u);
        // An image that stays, and does not wait for the restart, is as it was.
        if (!c.imageDeleted && (!c.restartAsked || c.restartDeleteError != 0)) {
            EXPECT_EQ(::GetFileAttributesW(InstalledImage().c_str()), attributes);
        }
    }
}

TEST_F(DriverSetup, AnInfThatNamesAPathForItsFileOrServiceRemovesNothing) {
    // Joined to the drivers folder, such a name would reach a file beside or above it.
    const std::wstring decoy = DriversFolder() + L"\\zvdecoy" + std::to_wstring(::GetCurrentProcessId()) + L".sys";
    const std::string decoyName = base::WideToUtf8(decoy.substr(decoy.rfind(L'\\') + 1));
    const struct {
        std::string file;
        std::string service;
    } cases[] = {
        {spec_.file + "/../" + decoyName, spec_.service},
        {"..\\drivers\\" + decoyName, spec_.service},
        {"..", spec_.service},
        {spec_.file, "..\\" + spec_.service},
    };
    const std::wstring device = world_.AddDevice(HardwareId()).instanceId;
    const std::wstring staged = Stage(L"oem5.inf", spec_, L"driver.inf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " " + c.service);
        InfSpec bad = spec_;
        bad.file = c.file;
        bad.service = c.service;
        folder_.WriteFile(L"driver.inf", DriverInfText(bad));
        PutInstalledImage();
        WriteBytes(decoy, "another driver");

        ExpectRemovalRefusedBeforeAnyChange(device);
        EXPECT_TRUE(Exists(InstalledImage()));
        EXPECT_TRUE(Exists(decoy));
    }
    ::DeleteFileW(decoy.c_str());
}

TEST_F(DriverSetup, EveryFileOfTheInfGoesWhicheverFileItsServiceNames) {
    // One service for two files, its image the second: the first goes as well.
    spec_.secondFile = base::Format("zvt%ub.sys", ::GetCurrentProcessId());
    WriteInf();
    const std::wstring second = DriversFolder() + L"\\" + Wide(spec_.secondFile);
    const std::wstring keyPath = L"System\\CurrentControlSet\\Services\\" + Wide(spec_.service);
    const std::wstring image = L"\\SystemRoot\\System32\\drivers\\" + Wide(spec_.secondFile);
    ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, keyPath.c_str(), L"ImagePath", REG_EXPAND_SZ, image.c_str(),
                                static_cast<DWORD>((image.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    PutInstalledImage();
    WriteBytes(second, "second image");

    ResultCode code;
    Run(COMPONENT_MODE_UNINSTALL, &code);
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath.c_str());
    const bool secondStays = Exists(second);
    ::DeleteFileW(second.c_str());
    EXPECT_EQ(code, RESULT_SUCCESS);
    EXPECT_FALSE(Exists(InstalledImage()));
    EXPECT_FALSE(secondStays);
}

TEST_F(DriverSetup, InstallAndChecksNeedTheFiles) {
    const std::wstring source = folder_.Path(Wide(spec_.file));
    ::DeleteFileW(source.c_str());
    ResultCode code;
    EXPECT_EQ(Run(COMPONENT_MODE_INSTALL, &code), 0);
    EXPECT_EQ(code, RESULT_FILE_MISSING);
    EXPECT_EQ(Run(COMPONENT_MODE_VCHECK, &code), 0);
    EXPECT_EQ(code, RESULT_FILE_MISSING);

    folder_.WriteFile(Wide(spec_.file), "driver image");
    ::DeleteFileW(Inf().c_str());
    EXPECT_EQ(Run(COMPONENT_MODE_INSTALL, &code), 0);
    EXPECT_EQ(code, RESULT_FILE_MISSING);
    EXPECT_TRUE(world_.calls.empty());
}

TEST_F(DriverSetup, SystemClassInstallCreatesOrUpdatesTheDeviceAndJudgesEachStep) {
    const struct {
        const char* what;
        bool installed;
        DWORD createError;
        DWORD updateError;
        bool updateRestart;
        std::vector<const wchar_t*> calls;
        ResultCode code;
        size_t devicesAfter;
    } cases[] = {
        {"new device", false, 0, 0, false, {L"create", L"update"}, RESULT_SUCCESS, 1},
        {"new device, restart", false, 0, 0, true, {L"create", L"update"}, RESULT_RESTART_REQUIRED, 1},
        {"the update fails: the new device goes again", false, 0, ERROR_ACCESS_DENIED, false,
         {L"create", L"update", L"remove"}, RESULT_REGISTER_FAILED, 0},
        {"the device cannot be made", false, ERROR_ACCESS_DENIED, 0, false, {L"create"}, RESULT_REGISTER_FAILED, 0},
        {"installed: updated", true, 0, 0, false, {L"update"}, RESULT_SUCCESS, 1},
        {"installed: the update fails", true, 0, ERROR_NO_SUCH_DEVINST, false, {L"update"}, RESULT_REGISTER_FAILED,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world_.devices.clear();
        world_.calls.clear();
        if (c.installed) world_.AddDevice(HardwareId(), L"1.2.3.0");
        world_.createError = c.createError;
        world_.updateError = c.updateError;
        world_.updateRestart = c.updateRestart;
        ResultCode code;
        EXPECT_EQ(Run(COMPONENT_MODE_INSTALL, &code), 0);
        EXPECT_EQ(code, c.code);
        ASSERT_EQ(world_.calls.size(), c.calls.size());
        for (size_t i = 0; i < c.calls.size(); ++i) EXPECT_EQ(world_.calls[i].rfind(c.calls[i], 0), 0u);
        EXPECT_EQ(world_.DevicesWithId(HardwareId()), c.devicesAfter);
    }
}

TEST_F(DriverSetup, UsbAndPortsInstallCopyTheImageStageTheInfAndUpdate) {
    const struct {
        const char* className;
        DWORD copyError;
        DWORD updateError;
        size_t calls;
        ResultCode code;
    } cases[] = {
        {"USB", 0, 0, 2, RESULT_SUCCESS},
        {"Ports", 0, ERROR_NO_SUCH_DEVINST, 2, RESULT_SUCCESS},  // staged for a device plugged in later
        {"USB", 0, ERROR_ACCESS_DENIED, 2, RESULT_REGISTER_FAILED},
        {"Ports", ERROR_ACCESS_DENIED, 0, 1, RESULT_REGISTER_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.updateError));
        spec_.className = c.className;
        WriteInf();
        ::DeleteFileW(InstalledImage().c_str());
        world_.calls.clear();
        world_.copyError = c.copyError;
        world_.updateError = c.updateError;
        ResultCode code;
        Run(COMPONENT_MODE_INSTALL, &code);
        EXPECT_EQ(code, c.code);
        EXPECT_TRUE(Exists(InstalledImage()));
        ASSERT_EQ(world_.calls.size(), c.calls);
        EXPECT_EQ(world_.calls[0], L"copy " + Inf() + L" " + DriversFolder());
        if (c.calls > 1) {
            EXPECT_EQ(world_.calls[1], L"update " + HardwareId() + L" " + Inf());
        }
    }
}

TEST_F(DriverSetup, ChecksAnswerWithoutChangingAnything) {
    const struct {
        const char* what;
        uint16_t mode;
        const wchar_t* installedVersion;  // null: no device
        ResultCode code;
        int returned;
    } cases[] = {
        {"installed check, device there", COMPONENT_MODE_ICHECK, L"", RESULT_INSTALLED, 1},
        {"installed check, no device", COMPONENT_MODE_ICHECK, nullptr, RESULT_NOT_INSTALLED, 1},
        {"same version (fourth part ignored)", COMPONENT_MODE_VCHECK, L"1.2.3.9", RESULT_SAME_COMPONENT, 1},
        {"older installed", COMPONENT_MODE_VCHECK, L"1.2.2", RESULT_OLD_COMPONENT, 1},
        {"newer installed", COMPONENT_MODE_VCHECK, L"1.3", RESULT_NEW_COMPONENT, 1},
        {"driver key does not open: version 0", COMPONENT_MODE_VCHECK, L"", RESULT_OLD_COMPONENT, 1},
        {"stop runs the checks only", COMPONENT_MODE_STOP, L"1.2.3", RESULT_SUCCESS, 0},
        {"no mode runs the checks only", COMPONENT_MODE_NONE, L"1.2.3", RESULT_SUCCESS, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world_.devices.clear();
        if (c.installedVersion) world_.AddDevice(HardwareId(), c.installedVersion);
        ResultCode code;
        EXPECT_EQ(Run(c.mode, &code), c.returned);
        EXPECT_EQ(code, c.code);
        EXPECT_TRUE(world_.calls.empty());
        EXPECT_EQ(world_.devices.size(), c.installedVersion ? 1u : 0u);
    }

    // A network transport is installed when a service of its id exists, and has no versions.
    spec_.className = "NetTrans";
    WriteInf();
    ResultCode code;
    EXPECT_EQ(Run(COMPONENT_MODE_VCHECK, &code), 1);
    EXPECT_EQ(code, RESULT_SAME_COMPONENT);
    EXPECT_EQ(Run(COMPONENT_MODE_ICHECK, &code), 1);
    EXPECT_EQ(code, RESULT_NOT_INSTALLED);
    EXPECT_EQ(Run(COMPONENT_MODE_UNINSTALL, &code), 0);
    EXPECT_EQ(code, RESULT_NO_PROCESS);
}

TEST_F(DriverSetup, DevicesThatCannotBeListedAreNoMissingDriver) {
    // Read as "not installed", the install would add a second device and the checks would
    // answer for a driver they never saw.
    world_.AddDevice(HardwareId(), L"1.2.3");
    world_.findError = ERROR_INVALID_DATA;
    for (uint16_t mode : {COMPONENT_MODE_INSTALL, COMPONENT_MODE_UNINSTALL, COMPONENT_MODE_ICHECK,
                          COMPONENT_MODE_VCHECK}) {
        SCOPED_TRACE(mode);
        ResultCode code;
        EXPECT_EQ(Run(mode, &code), 0);
        EXPECT_EQ(code, RESULT_REGISTRY_READ_FAILED);
        EXPECT_TRUE(world_.calls.empty());
    }
    EXPECT_EQ(world_.DevicesWithId(HardwareId()), 1u);

    // A network transport is looked for among the services.
    spec_.className = "NetTrans";
    WriteInf();
    FakeServiceManager refusing;
    refusing.managerError = ERROR_ACCESS_DENIED;
    ResultCode code;
    EXPECT_EQ(Run(COMPONENT_MODE_ICHECK, &code), 0);
    EXPECT_EQ(code, RESULT_REGISTRY_READ_FAILED);
}

TEST_F(DriverSetup, KovrelDeviceInUseStopsInstallAndRemovalBeforeAnyChange) {
    const struct {
        const char* service;
        const wchar_t* devicePath;  // null: not a Kovrel driver, not asked
    } cases[] = {
        {"DUMAR", L"\\\\.\\kovrel"},
        {"Kovrel", L"\\\\.\\kovrel"},
        {"zvTavixBus", L"\\\\.\\zvtavixbus"},
        {"zvplain", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        spec_.service = c.service;
        WriteInf();
        world_.devices.clear();
        world_.AddDevice(HardwareId(), L"1.2.3");
        kovrel_.opened.clear();
        kovrel_.present = true;
        kovrel_.inUse = 1;
        for (uint16_t mode : {COMPONENT_MODE_INSTALL, COMPONENT_MODE_UNINSTALL}) {
            world_.calls.clear();
            ResultCode code;
            const int returned = Run(mode, &code);
            if (c.devicePath) {
                EXPECT_EQ(code, RESULT_IN_CONNECTION);
                EXPECT_EQ(returned, 1);
                EXPECT_TRUE(world_.calls.empty());
                EXPECT_EQ(kovrel_.opened.back(), c.devicePath);
            } else {
                EXPECT_NE(code, RESULT_IN_CONNECTION);
                EXPECT_TRUE(kovrel_.opened.empty());
            }
        }
    }
}

TEST_F(DriverSetup, ArgumentsAndSystemsItDoesNotServe) {
    ResultCode code = RESULT_SUCCESS;
    EXPECT_EQ(ZvSetupDriver(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ZvSetupDriver(nullptr, nullptr, &code), 0);
    EXPECT_EQ(code, RESULT_BAD_ARGUMENT);
    DriverRequest request = {};
    base::CopyText(request.infPath, Inf());
    EXPECT_EQ(ZvSetupDriver(nullptr, &request, &code), 0) << "size 0";
    EXPECT_EQ(code, RESULT_BAD_ARGUMENT);

    // No source files named: a [SourceDisksFiles] section without lines, or none at all.
    InfSpec noSection = spec_;
    noSection.sourceDisksFiles = false;
    const std::string withoutSection = DriverInfText(noSection);
    for (const std::string& text : {withoutSection, withoutSection + "[SourceDisksFiles]\r\n"}) {
        folder_.WriteFile(L"driver.inf", text);
        EXPECT_EQ(Run(COMPONENT_MODE_UNINSTALL, &code), 1);
        EXPECT_EQ(code, RESULT_NOT_TARGET_OS);
    }

    // Windows 98.
    WriteInf();
    SetOsVersionSource([](OsVersionFacts* facts) {
        *facts = {};
        facts->platformId = VER_PLATFORM_WIN32_WINDOWS;
        facts->majorVersion = 4;
        facts->minorVersion = 10;
        return 1;
    });
    const int returned = Run(COMPONENT_MODE_UNINSTALL, &code);
    SetOsVersionSource(nullptr);
    GetOsKind();
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(code, RESULT_NOT_TARGET_OS);
    EXPECT_TRUE(world_.calls.empty());
}

TEST(DriverImageFilePath, FullPathsStayAndSystemRootPathsMoveBelowIt) {
    wchar_t windows[MAX_PATH] = {};
    GetSystemWindowsFolder(windows, MAX_PATH);
    const std::wstring root = windows;
    // The variable a user may set in the environment the run starts with names nothing.
    wchar_t systemRoot[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"SystemRoot", systemRoot, MAX_PATH);
    ::SetEnvironmentVariableW(L"SystemRoot", L"C:\\Users\\Public\\Root");
    const struct {
        const wchar_t* image;
        std::wstring path;
    } cases[] = {
        {L"\\SystemRoot\\System32\\drivers\\zv.sys", root + L"\\System32\\drivers\\zv.sys"},
        {L"%SystemRoot%\\System32\\drivers\\zv.sys", root + L"\\System32\\drivers\\zv.sys"},
        {L"system32\\DRIVERS\\zv.sys", std::wstring(windows) + L"\\system32\\DRIVERS\\zv.sys"},
        {L"D:\\Drivers\\zv.sys", L"D:\\Drivers\\zv.sys"},
        {L"\\??\\D:\\Drivers\\zv.sys", L"D:\\Drivers\\zv.sys"},
        {L"\\\\server\\share\\zv.sys", L"\\\\server\\share\\zv.sys"},
        {L"D:\\SystemRootCopy\\zv.sys", L"D:\\SystemRootCopy\\zv.sys"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        wchar_t path[MAX_PATH] = {};
        ASSERT_TRUE(DriverImageFilePath(c.image, path, MAX_PATH));
        EXPECT_EQ(path, c.path);
    }
    ::SetEnvironmentVariableW(L"SystemRoot", systemRoot);
    wchar_t path[MAX_PATH];
    EXPECT_FALSE(DriverImageFilePath(L"", path, MAX_PATH));
}

TEST_F(DriverSetup, RemovalDeletesOnlyTheInfsFilesInTheDriversFolder) {
    // Service keys of this test only. Whatever the key names, the one file deleted is the
    // INF's own in the drivers folder.
    const std::wstring keyPath = L"System\\CurrentControlSet\\Services\\" + Wide(spec_.service);
    const std::wstring decoyInDrivers = DriversFolder() + L"\\" + Wide(spec_.service) + L"decoy.sys";
    const std::wstring elsewhere = folder_.Path(Wide(spec_.file));
    const std::wstring elsewhereOther = folder_.Path(L"elsewhere.sys");
    const std::wstring cases[] = {
        elsewhere,       // the INF's file name, outside the drivers folder
        elsewhereOther,  // another name, outside
        decoyInDrivers,  // another name, inside
        L"\\SystemRoot\\System32\\drivers\\..\\" + Wide(spec_.file),
    };
    for (const std::wstring& image : cases) {
        SCOPED_TRACE(image);
        for (const std::wstring& file : {elsewhere, elsewhereOther, decoyInDrivers}) WriteBytes(file, "image");
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                    nullptr),
                  ERROR_SUCCESS);
        ::RegSetValueExW(key, L"ImagePath", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(image.c_str()),
                         static_cast<DWORD>((image.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
        PutInstalledImage();

        ResultCode code;
        Run(COMPONENT_MODE_UNINSTALL, &code);
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath.c_str());
        EXPECT_EQ(code, RESULT_SUCCESS);
        EXPECT_FALSE(Exists(InstalledImage()));
        EXPECT_TRUE(Exists(elsewhere));
        EXPECT_TRUE(Exists(elsewhereOther));
        EXPECT_TRUE(Exists(decoyInDrivers));
    }
    ::DeleteFileW(decoyInDrivers.c_str());
}

TEST_F(DriverSetup, InfWithOnlyTheArchitecturesSourceFileSectionIsRemoved) {
    DWORD osFlags = 0;
    GetOsKind(&osFlags);
    InfSpec decorated = spec_;
    decorated.sourceDisksFiles = false;
    folder_.WriteFile(L"driver.inf", DriverInfText(decorated) + "[SourceDisksFiles" +
                                         ((osFlags & OSFLAG_64BIT) ? ".amd64" : ".x86") + "]\r\n" + spec_.file +
                                         "=1\r\n");
    world_.AddDevice(HardwareId());
    PutInstalledImage();
    ResultCode code;
    EXPECT_EQ(Run(COMPONENT_MODE_UNINSTALL, &code), 0);
    EXPECT_EQ(code, RESULT_SUCCESS);
    EXPECT_EQ(world_.DevicesWithId(HardwareId()), 0u);
    EXPECT_FALSE(Exists(InstalledImage()));
}

}  // namespace
