// The records that the uninstaller's removal operations share with the program that
// drives them: the one global state block, the entry that names the INI sections a
// removal step reads, a printer port monitor carried from its readiness check to its
// removal, and the component lists with their first failure. They live here, not in
// the program, so the support library never depends on the program.
//
// Records are allocated zero-filled from the process heap (AllocateRecords) and freed
// explicitly (FreeRecords, FreeMonitorInfo, FreeComponentSet); a freed pointer is
// cleared by its owner.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Zero-filled process-heap storage for `count` records of T; null when refused.
template <class T>
T* AllocateRecords(size_t count = 1) {
    if (count == 0 || count > SIZE_MAX / sizeof(T)) return nullptr;
    return static_cast<T*>(::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, count * sizeof(T)));
}
// Frees what AllocateRecords returned; null is fine.
void FreeRecords(void* records);

// ---- Printer port monitors ----

// One port of a monitor, by the PrintMode value under its key. The removal needs only the
// name and the kind; the further settings under the key (the target's host, port number or
// URL) are written by the monitor in a form of its own and are not kept.
struct HostPortConfig {  // PrintMode 0 or missing: a host and a port number
    wchar_t name[260];
};
struct UrlPortConfig {  // PrintMode 1: a URL
    wchar_t name[260];
};
struct HostOnlyPortConfig {  // PrintMode 2: a host alone
    wchar_t name[260];
};

struct MonitorInfo {
    wchar_t name[128];
    wchar_t dllName[64];      // [MONITOR] DLLNAME; empty: the monitor itself stays
    wchar_t environment[64];  // "Windows x64", "Windows NT x86" or "Windows 4.0"
    wchar_t monitorKey[260];  // under HKEY_LOCAL_MACHINE
    int32_t installed;
    int32_t busy;
    uint32_t printerCount;
    BYTE* printers;  // PRINTER_INFO_5W records (PRINTER_INFO_2W on Windows 9x), enumeration buffer
    uint32_t portCount;
    wchar_t (*portNames)[260];
    uint32_t hostPortCount;
    HostPortConfig* hostPorts;
    uint32_t urlPortCount;
    UrlPortConfig* urlPorts;
    uint32_t hostOnlyPortCount;
    HostOnlyPortConfig* hostOnlyPorts;
};

// Frees the printers, port names and port records and clears their references; the
// counts and the record itself stay.
void FreeMonitorInfo(MonitorInfo* info);

// ---- Component lists ----

enum ComponentMode : uint16_t {
    COMPONENT_MODE_NONE = 0,
    COMPONENT_MODE_INSTALL = 1,
    COMPONENT_MODE_UNINSTALL = 2,
    COMPONENT_MODE_VCHECK = 3,
    COMPONENT_MODE_ICHECK = 4,
    COMPONENT_MODE_STOP = 5,
};

enum ComponentKind : int {
    COMPONENT_KIND_NONE = 0,
    COMPONENT_KIND_DRIVER = 1,
    COMPONENT_KIND_SERVICE = 2,
    COMPONENT_KIND_FILE = 3,
};

// Bits of the kind mask that RunComponents takes.
constexpr int COMPONENT_MASK_DRIVERS = 0x1;
constexpr int COMPONENT_MASK_SERVICES = 0x2;
constexpr int COMPONENT_MASK_FILES = 0x4;

struct ComponentEntry {
    wchar_t name[64];      // with DRIVER_, SERVICE_ or FILE_ in front: its ComponentIni section
    wchar_t useName[64];   // for drivers: the name its use is counted under
    wchar_t iniPath[260];  // the ComponentIni
    int32_t result;        // ResultCode, or the program result of a FILE entry
    int32_t done;          // 1 after a run without failure
    uint16_t mode;         // ComponentMode
    wchar_t filePath[521];  // the program of a FILE entry; a SERVICE entry's executable
};

struct ComponentError {
    wchar_t name[64];
    int32_t code;  // 0: no failure
};

struct ComponentSet {
    wchar_t appKey[260];  // [UNINSTALL] REGISTKEY
    wchar_t order[260];   // [COMPONENT] UNINST_ORDER
    uint32_t driverCount;
    ComponentEntry* drivers;
    uint32_t serviceCount;
    ComponentEntry* services;
    uint32_t fileCount;
    ComponentEntry* files;
    uint32_t size;  // sizeof(ComponentSet), set by the allocator
    ComponentError* error;
    // 1 once RunComponents has run an entry whose work is done but takes effect only
    // at the next restart: a driver that asked for one (10), or a service that was
    // deleted but had not stopped within the bound (18). Never cleared by the runner.
    int32_t restartDue;
};

// Frees the three entry arrays, the error record and the set itself.
void FreeComponentSet(ComponentSet* set);

// 1 at start; the component runner clears it when another product keeps the Kovrel
// driver, and the firewall step then keeps the entries of the driver's port.
extern int removeFirewallPort;
constexpr int KOVREL_FIREWALL_PORT = 19540;

// ---- Drivers ----

struct DriverRequest {
    wchar_t infPath[260];      // empty: invalid request
    wchar_t packagePath[260];  // difxapi.dll, or empty
    uint16_t mode;             // ComponentMode
    uint32_t size;             // sizeof(DriverRequest); 0: invalid request
    wchar_t targetOs[32];      // decoration of the INF's models section, or empty
};

// ---- The program's state ----

// What the removal steps read from the ListIni, named per entry. There is one entry,
// "Uninstall"; every step still walks sectionCount entries and skips a disabled one.
struct SectionNames {
    wchar_t name[64];
    int32_t enabled;
    wchar_t monitorSection[16];
    wchar_t fileSection[16];
    wchar_t uninstallSection[16];
    wchar_t componentSection[16];
    wchar_t applicationSection[16];
    wchar_t shortcutSection[16];
    wchar_t icfSection[16];
    wchar_t pathSection[16];
    wchar_t infoSection[16];
    MonitorInfo* monitorInfo;    // set by the port-monitor readiness check
    ComponentSet* componentSet;  // set by the component step
};

// Bits of runFlags.
constexpr uint16_t RUNFLAG_SILENT = 0x1;      // "-s": no confirmation, no visible wizard
constexpr uint16_t RUNFLAG_NO_RESTART = 0x4;  // "-t": no restart; exit code 2 when one is due

struct UninstallState {
    uint16_t osKind;
    uint32_t osFlags;
    wchar_t className[260];
    wchar_t workFolder[260];  // with its trailing backslash
    int cancelled;
    wchar_t uiIniPath[260];
    wchar_t listIniPath[260];
    HINSTANCE instance;
    HWND frameWindow;
    HFONT standardFont;
    HFONT titleFont;
    int uninstallPages;
    int finishPages;
    int refreshPages;
    int pageCount;
    int pageIndex;
    HWND* pageWindows;
    int rebootFlag;
    SectionNames* sectionNames;
    int sectionCount;
    uint16_t runFlags;
};
