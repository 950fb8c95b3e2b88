// Removal of Windows Firewall entries through the firewall's documented COM interfaces:
// allowed applications and open ports of the Windows XP firewall model (INetFwMgr), and
// rules by name from Windows Vista on (INetFwPolicy2). COM is joined and left per call
// on the caller's thread.
#pragma once

#include <windows.h>

namespace setup {

enum class RemovalOutcome {
    Removed,  // the entry was there and is gone
    Absent,   // no such entry: nothing to remove
    Failed,   // the firewall refused or could not be reached; the entry may remain
    Invalid,  // the arguments name no possible entry; the firewall was not asked
};

struct RemovalResult {
    RemovalOutcome outcome;
    HRESULT result;  // of the call that decided a failure; S_OK otherwise
};

// An allowed application by its full path, from the domain and the standard profile.
RemovalResult RemoveAllowedApplication(const wchar_t* path);

// An open port; `protocol` 0 is TCP and 1 UDP, `port` 1-65535. From both profiles.
RemovalResult RemoveOpenPort(int protocol, int port);

// Every rule of that name.
RemovalResult RemoveFirewallRules(const wchar_t* name);

}  // namespace setup
