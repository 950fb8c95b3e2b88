// Step 4 of the removal worker: the Windows Firewall entries that the installer made for
// the product, as the four lists of the ListIni section [ICF] name them, removed through
// the set-up library (SetupLibrary.h). Nothing here is ever shown to the user or stops
// the removal; the worker ignores the step's result.
//
//   "DELFILE2_%03d"  policy name; anything after the first ";" is ignored
//   "DELPORT2_%03d"  policy name;port;protocol, all three required
//   "DELFILE_%03d"   full path of an allowed application, the whole value
//   "DELPORT_%03d"   port;protocol, both required
//
// Fields are cut as by a tokenizer: a run of ";" counts as one and a leading one is
// skipped. The parsing of one value is kept in the pure functions below, so that the
// program's check of the INI files before anything is removed reads the values exactly
// as this step does.
#pragma once

#include "uninstaller/support/UninstallRecords.h"

#include <windows.h>

#include <string_view>

// Every [ICF] value is read into this many characters, terminator included.
constexpr DWORD FIREWALL_VALUE_CHARS = 1024;

enum FirewallProtocol : int {
    FIREWALL_PROTOCOL_TCP = 0,
    FIREWALL_PROTOCOL_UDP = 1,
};

// The protocol in force before any DELPORT2 or DELPORT value has named one: an entry
// whose word is neither "TCP" nor "UDP" then removes the TCP port.
constexpr int FIREWALL_DEFAULT_PROTOCOL = FIREWALL_PROTOCOL_TCP;

enum class FirewallList {
    PolicyNames,  // DELFILE2
    PolicyPorts,  // DELPORT2
    Applications,  // DELFILE
    Ports,        // DELPORT
};
// The list's key format, such as L"DELPORT_%03d".
const wchar_t* FirewallListKeyFormat(FirewallList list);

// ---- The step's own reading (lenient, as the lists were always read) ----

// A port field as the C run-time's atoi reads it: leading white space and one sign are
// allowed, reading stops at the first non-digit, no digit gives 0. Values beyond the
// range of an int are held at INT_MAX or INT_MIN instead of overflowing.
int ParseFirewallPort(std::wstring_view text);

// "TCP" gives 0 and "UDP" gives 1, compared with case; any other word returns
// `carried`, the protocol of the previous port entry.
int ParseFirewallProtocol(std::wstring_view word, int carried);

// A DELFILE2 value's policy name: its first field; empty when it has none.
std::wstring_view FirewallPolicyName(std::wstring_view value);

// One port entry cut into its fields. False when a required field is missing (the
// entry is skipped); `name` stays empty for a DELPORT value.
struct FirewallPortFields {
    std::wstring_view name;
    std::wstring_view port;
    std::wstring_view protocol;
};
bool SplitFirewallPortValue(FirewallList list, std::wstring_view value, FirewallPortFields* fields);

// ---- Strict checks for the program's validation before anything is removed ----

// A whole decimal number 1-65535: digits only, no blank, no sign.
bool IsValidFirewallPortText(std::wstring_view text);
// Exactly "TCP" or "UDP".
bool IsValidFirewallProtocolWord(std::wstring_view word);
// One value of `list` as this step will use it. Port lists: every field present, the
// port valid and the protocol word valid. DELFILE2: a name is present. DELFILE: the
// value is not empty; whether it is a sound path is the path rules' business.
bool IsValidFirewallListValue(FirewallList list, std::wstring_view value);

// ---- The step ----

// On Windows XP and Server 2003 only with the service-pack level (osFlags 0x1) or on
// 64-bit Windows (0x2); on every later Windows always; never before Windows XP.
bool FirewallStepApplies(uint16_t osKind, uint32_t osFlags);

// Removes the listed entries. 1 when the set-up library was loaded (also when one of its
// exports was missing), 0 when the step did not run: no state, a Windows outside the
// conditions, no list, or no library. `page` is not used.
int RemoveFirewallEntries(HWND page, UninstallState* state);
