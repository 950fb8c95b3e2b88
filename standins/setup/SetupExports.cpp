// The four exports of _Setup64.dll. Each does its work, then writes one line to the
// call log. The types in SetupLibrary.h are what the uninstaller calls through.
#include "uninstaller/app/firewall/SetupLibrary.h"

#include "base/Format.h"
#include "standins/setup/AdminCheck.h"
#include "standins/setup/CallLog.h"
#include "standins/setup/FirewallRemoval.h"

#include <string>
#include <type_traits>

namespace {

// 1 removed, 2 not there, 0 failed or refused.
int ExportResult(setup::RemovalOutcome outcome) {
    switch (outcome) {
    case setup::RemovalOutcome::Removed: return 1;
    case setup::RemovalOutcome::Absent: return 2;
    case setup::RemovalOutcome::Failed:
    case setup::RemovalOutcome::Invalid: return 0;
    }
    return 0;
}

std::wstring OutcomeText(const setup::RemovalResult& removal) {
    switch (removal.outcome) {
    case setup::RemovalOutcome::Removed: return L"removed";
    case setup::RemovalOutcome::Absent: return L"absent";
    case setup::RemovalOutcome::Failed: return base::Format(L"failed 0x%08X", static_cast<uint32_t>(removal.result));
    case setup::RemovalOutcome::Invalid: return L"invalid";
    }
    return L"";
}

// The export's answer to a removal, logged after `call`, the export with its arguments.
int Answer(const setup::RemovalResult& removal, const std::wstring& call) {
    const int result = ExportResult(removal.outcome);
    setup::AppendCallLog(base::Format(L"%s -> %d %s", call, result, OutcomeText(removal)));
    return result;
}

}  // namespace

extern "C" int WINAPI CheckUserPrivilege(int reserved, DWORD* detail) {
    DWORD why = 0;
    const int result = setup::IsAdministrator(&why) ? 1 : 0;
    if (detail != nullptr) *detail = why;
    setup::AppendCallLog(base::Format(L"CheckUserPrivilege %d -> %d detail=%u", reserved, result, why));
    return result;
}

extern "C" int WINAPI WindowsFirewallRemoveApp(const wchar_t* path) {
    return Answer(setup::RemoveAllowedApplication(path), base::Format(L"WindowsFirewallRemoveApp %s", path));
}

extern "C" int WINAPI WindowsFirewallRemovePort(int protocol, int port) {
    return Answer(setup::RemoveOpenPort(protocol, port),
                  base::Format(L"WindowsFirewallRemovePort %d %d", protocol, port));
}

extern "C" int WINAPI WindowsFirewallRemovePolicy(const wchar_t* name) {
    return Answer(setup::RemoveFirewallRules(name), base::Format(L"WindowsFirewallRemovePolicy %s", name));
}

static_assert(std::is_same_v<decltype(&CheckUserPrivilege), CheckUserPrivilegeFunction>);
static_assert(std::is_same_v<decltype(&WindowsFirewallRemoveApp), FirewallRemoveAppFunction>);
static_assert(std::is_same_v<decltype(&WindowsFirewallRemovePort), FirewallRemovePortFunction>);
static_assert(std::is_same_v<decltype(&WindowsFirewallRemovePolicy), FirewallRemovePolicyFunction>);
