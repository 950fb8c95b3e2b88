// A made-up PC for the driver set-up: devices with hardware ids and staged driver
// packages, answering the device and driver-store calls and noting what was asked of
// it. Installing a world replaces the system's calls until the world is destroyed.
#pragma once

#include "uninstaller/support/drivers/DriverDevices.h"

#include <string>
#include <vector>

struct WorldDevice {
    std::wstring instanceId;
    std::vector<std::wstring> hardwareIds;
    std::wstring driverVersion;  // empty: the driver key does not open
    DWORD removeError = 0;
    bool removalNeedsRestart = false;
};

class DriverWorld {
public:
    DriverWorld();
    ~DriverWorld();
    DriverWorld(const DriverWorld&) = delete;
    DriverWorld& operator=(const DriverWorld&) = delete;

    // A device with one hardware id and a generated instance id.
    WorldDevice& AddDevice(const std::wstring& hardwareId, const std::wstring& driverVersion = L"");
    bool HasDevice(const std::wstring& instanceId) const;
    size_t DevicesWithId(const std::wstring& hardwareId) const;

    std::vector<WorldDevice> devices;
    std::vector<StagedInf> staged;  // paths of real INF files the test wrote

    DWORD findError = 0;  // the device search fails with this code
    DWORD createError = 0;
    DWORD updateError = 0;
    bool updateRestart = false;
    DWORD copyError = 0;
    DWORD uninstallOemError = 0;
    DWORD packageError = 0;
    bool packageRestart = false;
    DWORD listError = 0;           // the staged packages cannot be listed
    DWORD restartDeleteError = 0;  // a file cannot be left to the restart
    // Files are deleted and opened for deletion for real unless these say otherwise.
    DWORD deleteError = 0;         // a file deletion fails with this, the file stays
    DWORD openForDeleteError = 0;  // opening a file for deletion fails with this
    std::vector<std::wstring> windowsFiles;  // the files Windows protects

    // What was asked, one line a call: "create <id>", "update <id> <inf>",
    // "copy <inf> <folder>", "remove <instance>", "uninstall <inf>",
    // "package <dll> <inf>", "at restart <file>". Searches and reads are not noted.
    std::vector<std::wstring> calls;
    // Calls whose line begins with `prefix`.
    std::vector<std::wstring> CallsStartingWith(const std::wstring& prefix) const;

private:
    int nextDevice_ = 0;
};
