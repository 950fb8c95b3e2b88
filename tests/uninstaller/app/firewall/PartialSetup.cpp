// A set-up library of an older kind: applications and ports only, no rules. Every
// removal reports done.
#include <windows.h>

extern "C" int WINAPI WindowsFirewallRemoveApp(const wchar_t*) { return 1; }
extern "C" int WINAPI WindowsFirewallRemovePort(int, int) { return 1; }
