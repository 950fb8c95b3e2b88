// A spooler of the tests' own: monitors, local printers on ports, queued jobs, and what
// fails. It records what the code under test asked of it. Wine's own spooler cannot list
// jobs or re-point a printer.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

struct FakePrinter {
    FakePrinter(std::wstring printerName, std::wstring printerPort, int queuedJobs = 0)
        : name(std::move(printerName)), port(std::move(printerPort)), jobs(queuedJobs) {}

    std::wstring name;
    std::wstring port;
    int jobs;
    DWORD openError = 0;  // OpenPrinter fails with this code
    DWORD jobsError = 0;  // EnumJobs fails with this code
    std::vector<std::wstring> refusedPorts;  // SetPrinter to one of these fails
};

struct FakeSpoolerWorld {
    std::vector<std::wstring> monitors;
    std::vector<FakePrinter> printers;
    DWORD monitorsError = 0;  // EnumMonitors fails with this code
    DWORD printersError = 0;  // EnumPrinters fails with this code
    std::vector<std::wstring> undeletablePorts;  // DeletePort fails with ERROR_BUSY
    DWORD deleteMonitorError = 0;

    // What was asked: "SetPrinter(P1, LPT1:)" (with " refused" when it failed),
    // "DeletePort(X)", "DeleteMonitor(environment, name)".
    std::vector<std::wstring> calls;
    std::vector<DWORD> printerLevels;  // of every listing of printers and every SetPrinter
    std::vector<DWORD> openAccess;     // of every OpenPrinter (0: no defaults)
    int openPrinters = 0;

    FakePrinter* Printer(const std::wstring& name);
};

// Installs the fake spooler with an empty world for the life of the object.
class FakeSpooler {
public:
    FakeSpooler();
    ~FakeSpooler();
    FakeSpooler(const FakeSpooler&) = delete;
    FakeSpooler& operator=(const FakeSpooler&) = delete;

    FakeSpoolerWorld& world();
};
