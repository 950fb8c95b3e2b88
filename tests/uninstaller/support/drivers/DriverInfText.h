// The text of a small driver INF (Windows NT style) for tests: one models line, one
// file and one service, in a setup class the system knows.
#pragma once

#include <string>

struct InfSpec {
    std::string className = "System";  // System, USB, Ports or NetTrans
    std::string hardwareId = "ROOT\\ZVTESTDRV";
    std::string service = "zvtestdrv";
    std::string file = "zvtestdrv.sys";
    std::string secondFile;  // empty: the INF copies one file
    std::string version = "1.2.3.0";
    bool sourceDisksFiles = true;  // false: no [SourceDisksFiles] section at all
};

std::string DriverInfText(const InfSpec& driverInf);
