#include "DriverInfText.h"

namespace {

std::string ClassGuid(const std::string& className) {
    if (className == "USB") return "{36fc9e60-c465-11cf-8056-444553540000}";
    if (className == "Ports") return "{4d36e978-e325-11ce-bfc1-08002be10318}";
    if (className == "NetTrans") return "{4d36e975-e325-11ce-bfc1-08002be10318}";
    return "{4d36e97d-e325-11ce-bfc1-08002be10318}";
}

}  // namespace

std::string DriverInfText(const InfSpec& driverInf) {
    std::string text =
        "[Version]\r\n"
        "Signature=\"$WINDOWS NT$\"\r\n"
        "Class=" + driverInf.className + "\r\n"
        "ClassGuid=" + ClassGuid(driverInf.className) + "\r\n"
        "Provider=%Mfg%\r\n"
        "DriverVer=04/05/2013," + driverInf.version + "\r\n"
        "\r\n[Manufacturer]\r\n%Mfg%=Models\r\n"
        "\r\n[Models]\r\n%Dev%=DevInstall," + driverInf.hardwareId + "\r\n"
        "\r\n[DevInstall]\r\nCopyFiles=DevFiles\r\n"
        "\r\n[DevInstall.Services]\r\nAddService=" + driverInf.service + ",2,DevService\r\n"
        "\r\n[DevService]\r\nServiceType=1\r\nStartType=3\r\nErrorControl=1\r\nServiceBinary=%12%\\" + driverInf.file + "\r\n"
        "\r\n[DevFiles]\r\n" + driverInf.file + "\r\n" + (driverInf.secondFile.empty() ? "" : driverInf.secondFile + "\r\n") +
        "\r\n[DestinationDirs]\r\nDefaultDestDir=12\r\n"
        "\r\n[SourceDisksNames]\r\n1=%Disk%,,,\r\n";
    if (driverInf.sourceDisksFiles) {
        text += "\r\n[SourceDisksFiles]\r\n" + driverInf.file + "=1\r\n";
        if (!driverInf.secondFile.empty()) text += driverInf.secondFile + "=1\r\n";
    }
    text += "\r\n[Strings]\r\nMfg=\"Corvell\"\r\nDev=\"Test device\"\r\nDisk=\"Disk\"\r\n";
    return text;
}
