// What the driver set-up reads from a driver's INF file (Windows NT style), through the
// Setup API's own INF parser: the setup class, the hardware id and the driver's files
// and services, its version, and whether a staged INF is the same driver.
#pragma once

#include <windows.h>

#include <cstddef>

constexpr size_t DRIVER_CLASS_CHARS = 128;
constexpr size_t DRIVER_ID_CHARS = 260;

// One file of the driver.
struct DriverFileEntry {
    wchar_t sourceSubdir[260];  // field 4 of its [SourceDisksNames] line (a folder of the media), may be empty
    wchar_t sysPath[260];       // its source path; during removal the installed image
    wchar_t serviceName[260];   // field 1 of the AddService line at the same position
};

// A name that stays in the folder it is joined to: not empty, not dots alone, and none
// of the characters Windows reserves in file names (\ / : * ? " < > | and controls).
bool IsPlainFileName(const wchar_t* name);

// The number of lines of the INF's [SourceDisksFiles] section: the larger count of the
// architecture's decorated section (".amd64" with `osFlags` 0x2, else ".x86") and the
// undecorated one; -1 when the INF cannot be opened or has neither section.
int CountSourceDisksFiles(DWORD osFlags, const wchar_t* infPath);

// Reads the setup class name (DRIVER_CLASS_CHARS), the hardware id (DRIVER_ID_CHARS:
// field 2 of the first line of the models section that the first [Manufacturer] line
// names, with "." and targetOs behind it when targetOs is not empty) and up to `count`
// entries: the services of the install section's ".Services" section from its first
// AddService line on, and the files of its CopyFiles section, each joined to the INF's
// folder and the file's media folder (looked up in the ".amd64" sections on 64-bit
// Windows, `osFlags` 0x2, else in the ".x86" ones, falling back to the undecorated
// sections). The install section's ".NT" variant is taken when it has a CopyFiles line.
// `filled` receives the number of entries that name a file. False when a section, line
// or field that the driver needs is missing, or when a file or service name is not a
// plain file name (logged).
bool ParseDriverInf(DWORD osFlags, const wchar_t* infPath, const wchar_t* targetOs, wchar_t* className,
                    wchar_t* hardwareId, DriverFileEntry* entries, int count, int* filled);

// The version text of the [Version] DriverVer line (its second field).
bool ReadInfDriverVersion(const wchar_t* infPath, wchar_t* version, size_t capacity);

// True when the INF opens as one of setup class `className` whose models section (found
// as ParseDriverInf finds it) begins with a line for `hardwareId`, compared without
// regard to case.
bool InfDescribesDriver(const wchar_t* infPath, const wchar_t* className, const wchar_t* targetOs,
                        const wchar_t* hardwareId);
