// A root-enumerated device of the running system, made for one test and removed with
// it: Wine creates, lists and removes such devices as Windows does.
#pragma once

#include <string>

class RootDevice {
public:
    // A device of the setup class with one hardware id; a friendly name and a port name
    // (the device key's "PortName") when given.
    RootDevice(const wchar_t* className, const std::wstring& hardwareId, const std::wstring& friendlyName = L"",
               const std::wstring& portName = L"");
    ~RootDevice();
    RootDevice(const RootDevice&) = delete;
    RootDevice& operator=(const RootDevice&) = delete;

    bool Created() const { return !instanceId_.empty(); }
    const std::wstring& InstanceId() const { return instanceId_; }
    // Removes the device when it is still there.
    void Remove();

private:
    std::wstring instanceId_;
};

// Whether a device of this instance id exists.
bool DeviceExists(const std::wstring& instanceId);
