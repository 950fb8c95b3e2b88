#include "uninstaller/app/firewall/FirewallEntries.h"

#include "uninstaller/app/firewall/SetupLibrary.h"
#include "uninstaller/support/ini/IniList.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/system/OsKind.h"
#include "uninstaller/support/system/ParseNumber.h"

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kIcfSection[] = L"ICF";
// The first value of each list is read into this many characters to decide whether
// the step runs at all.
constexpr DWORD kFirstValueChars = 261;

bool IsWhiteSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

struct SetupFirewallFunctions {
    FirewallRemoveAppFunction removeApp;
    FirewallRemovePortFunction removePort;
    FirewallRemovePolicyFunction removePolicy;  // null before Windows Vista
};

void LogRefusal(int result) {
    if (result == 0) LogPrint(L"    --> False.");
}

bool AnyListStarts(const wchar_t* listIni) {
    static const FirewallList lists[] = {FirewallList::Applications, FirewallList::Ports, FirewallList::PolicyNames,
                                         FirewallList::PolicyPorts};
    for (FirewallList list : lists) {
        wchar_t value[kFirstValueChars];
        if (ReadIniListValue(listIni, kIcfSection, FirewallListKeyFormat(list), 0, value, kFirstValueChars) > 0)
            return true;
    }
    return false;
}

void ForEachIcfValue(const wchar_t* listIni, FirewallList list, const std::function<void(std::wstring_view)>& visit) {
    ForEachIniListValue(listIni, kIcfSection, FirewallListKeyFormat(list), FIREWALL_VALUE_CHARS,
                        [&](int, const wchar_t* value, DWORD length) {
                            visit(std::wstring_view(value, length));
                            return true;
                        });
}

// The port entries of the two port lists share one protocol, carried in their order;
// it is updated before the port of the driver's entries is passed over.
bool TakePortEntry(FirewallList list, std::wstring_view value, int* protocol, FirewallPortFields* fields,
                   int* port) {
    if (!SplitFirewallPortValue(list, value, fields)) return false;
    *protocol = ParseFirewallProtocol(fields->protocol, *protocol);
    *port = ParseFirewallPort(fields->port);
    return !(*port == KOVREL_FIREWALL_PORT && removeFirewallPort == 0);
}

void RemovePolicies(const wchar_t* listIni, const SetupFirewallFunctions& setup, int* protocol) {
    ForEachIcfValue(listIni, FirewallList::PolicyNames, [&](std::wstring_view value) {
        const std::wstring name(FirewallPolicyName(value));
        if (name.empty()) return;
        LogPrint(L"  DeleteApp2 : %s", name);
        LogRefusal(setup.removePolicy(name.c_str()));
    });
    ForEachIcfValue(listIni, FirewallList::PolicyPorts, [&](std::wstring_view value) {
        FirewallPortFields fields;
        int port = 0;
        if (!TakePortEntry(FirewallList::PolicyPorts, value, protocol, &fields, &port)) return;
        const std::wstring name(fields.name);
        LogPrint(L"  DeletePort2 : %s", name);
        LogRefusal(setup.removePolicy(name.c_str()));
    });
}

void RemoveApplicationsAndPorts(const wchar_t* listIni, const SetupFirewallFunctions& setup, int* protocol) {
    ForEachIcfValue(listIni, FirewallList::Applications, [&](std::wstring_view value) {
        const std::wstring path(value);
        LogPrint(L"  DeleteApp : %s", path);
        LogRefusal(setup.removeApp(path.c_str()));
    });
    ForEachIcfValue(listIni, FirewallList::Ports, [&](std::wstring_view value) {
        FirewallPortFields fields;
        int port = 0;
        if (!TakePortEntry(FirewallList::Ports, value, protocol, &fields, &port)) return;
        // The port in hexadecimal as a 32-bit value, as the C run-time prints an int.
        LogPrint(L"  DeletePort : %x, Protocol : %d", static_cast<uint32_t>(port), *protocol);
        LogRefusal(setup.removePort(*protocol, port));
    });
}

}  // namespace

const wchar_t* FirewallListKeyFormat(FirewallList list) {
    switch (list) {
    case FirewallList::PolicyNames: return L"DELFILE2_%03d";
    case FirewallList::PolicyPorts: return L"DELPORT2_%03d";
    case FirewallList::Applications: return L"DELFILE_%03d";
    case FirewallList::Ports: return L"DELPORT_%03d";
    }
    return L"";
}

int ParseFirewallPort(std::wstring_view text) {
    size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) return static_cast<int>(-value);
    return static_cast<int>(value > INT_MAX ? INT_MAX : value);
}

int ParseFirewallProtocol(std::wstring_view word, int carried) {
    if (word == L"TCP") return FIREWALL_PROTOCOL_TCP;
    if (word == L"UDP") return FIREWALL_PROTOCOL_UDP;
    return carried;
}

std::wstring_view FirewallPolicyName(std::wstring_view value) {
    const std::vector<std::wstring_view> fields = SplitFields(value);
    return fields.empty() ? std::wstring_view() : fields[0];
}

bool SplitFirewallPortValue(FirewallList list, std::wstring_view value, FirewallPortFields* fields) {
    *fields = {};
    const std::vector<std::wstring_view> parts = SplitFields(value);
    if (list == FirewallList::PolicyPorts) {
        if (parts.size() < 3) return false;
        *fields = {parts[0], parts[1], parts[2]};
        return true;
    }
    if (list == FirewallList::Ports) {
        if (parts.size() < 2) return false;
        *fields = {std::wstring_view(), parts[0], parts[1]};
        return true;
    }
    return false;
}

bool IsValidFirewallPortText(std::wstring_view text) {
    if (text.empty() || text.size() > 5) return false;
    const int port = ParseNumber(std::wstring(text).c_str(), 10);
    return port >= 1 && port <= 65535;
}

bool IsValidFirewallProtocolWord(std::wstring_view word) { return word == L"TCP" || word == L"UDP"; }

bool IsValidFirewallListValue(FirewallList list, std::wstring_view value) {
    switch (list) {
    case FirewallList::PolicyNames: return !FirewallPolicyName(value).empty();
    case FirewallList::Applications: return !value.empty();
    case FirewallList::PolicyPorts:
    case FirewallList::Ports: {
        FirewallPortFields fields;
        return SplitFirewallPortValue(list, value, &fields) && IsValidFirewallPortText(fields.port) &&
               IsValidFirewallProtocolWord(fields.protocol);
    }
    }
    return false;
}

bool FirewallStepApplies(uint16_t osKind, uint32_t osFlags) {
    if (osKind < OS_WINXP) return false;
    if (osKind == OS_WINXP || osKind == OS_WIN2003) return (osFlags & (OSFLAG_SERVICE_PACK_LEVEL | OSFLAG_64BIT)) != 0;
    return true;
}

int RemoveFirewallEntries(HWND, UninstallState* state) {
    if (state == nullptr || !FirewallStepApplies(state->osKind, state->osFlags)) return 0;
    const wchar_t* listIni = state->listIniPath;
    if (!AnyListStarts(listIni)) return 0;

    // A missing library or export leaves every entry in place without a word to the
    // user; the one log line each says why the entries stayed.
    wchar_t path[MAX_PATH];
    DWORD error = 0;
    const base::UniqueModule library =
        LoadSetupLibrary(SetupLibraryName(state->osKind, state->osFlags), path, MAX_PATH, &error);
    if (!library) {
        LogPrint(L"  Firewall Library Error : %s (0x%08x)", path, error);
        return 0;
    }
    const bool policies = state->osKind >= OS_VISTA;
    SetupFirewallFunctions setup = {
        FindSetupExport<FirewallRemoveAppFunction>(library, SETUP_EXPORT_REMOVE_APP),
        FindSetupExport<FirewallRemovePortFunction>(library, SETUP_EXPORT_REMOVE_PORT),
        policies ? FindSetupExport<FirewallRemovePolicyFunction>(library, SETUP_EXPORT_REMOVE_POLICY) : nullptr,
    };
    const char* missing = setup.removeApp == nullptr    ? SETUP_EXPORT_REMOVE_APP
                          : setup.removePort == nullptr ? SETUP_EXPORT_REMOVE_PORT
                          : policies && setup.removePolicy == nullptr ? SETUP_EXPORT_REMOVE_POLICY
                                                                      : nullptr;
    if (missing != nullptr) {
        LogPrint(L"  Firewall Function Error : %s (%s)", missing, path);
        return 1;
    }

    LogPrint(L"*** Firewall Information ***");
    int protocol = FIREWALL_DEFAULT_PROTOCOL;
    if (policies) RemovePolicies(listIni, setup, &protocol);
    RemoveApplicationsAndPorts(listIni, setup, &protocol);
    return 1;
}
