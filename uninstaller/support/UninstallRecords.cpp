#include "uninstaller/support/UninstallRecords.h"

int removeFirewallPort = 1;

void FreeRecords(void* records) {
    if (records) ::HeapFree(::GetProcessHeap(), 0, records);
}

void FreeMonitorInfo(MonitorInfo* info) {
    if (info == nullptr) return;
    FreeRecords(info->printers);
    info->printers = nullptr;
    FreeRecords(info->portNames);
    info->portNames = nullptr;
    FreeRecords(info->hostPorts);
    info->hostPorts = nullptr;
    FreeRecords(info->urlPorts);
    info->urlPorts = nullptr;
    FreeRecords(info->hostOnlyPorts);
    info->hostOnlyPorts = nullptr;
}

void FreeComponentSet(ComponentSet* set) {
    if (set == nullptr) return;
    FreeRecords(set->drivers);
    FreeRecords(set->services);
    FreeRecords(set->files);
    FreeRecords(set->error);
    FreeRecords(set);
}
