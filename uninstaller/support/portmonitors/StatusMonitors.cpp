#include "uninstaller/support/portmonitors/StatusMonitors.h"

#include "base/Handle.h"
#include "uninstaller/support/ini/IniList.h"
#include "uninstaller/support/log/Log.h"
#include "uninstaller/support/system/NamedMutex.h"
#include "uninstaller/support/system/ParseNumber.h"

#include <string>
#include <vector>

namespace {

constexpr DWORD kValueChars = 260;
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

StatusMonitorWaits g_waits = DefaultStatusMonitorWaits();

void CloseOne(const std::wstring& windowClass, const std::wstring& offsetText) {
    LogPrint(L"  Status Monitor : %s, %s", windowClass, offsetText);
    const int offset = ParseNumber(offsetText.c_str(), 10);
    if (offset < 0 || static_cast<UINT>(offset) > STATUS_MONITOR_HIGHEST_OFFSET) {
        LogPrint(L"    ---> Invalid Message Offset");
        return;
    }
    if (!CheckNamedMutex(windowClass.c_str(), 1, 0)) return;

    const HWND window = ::FindWindowW(windowClass.c_str(), nullptr);
    if (window) {
        DWORD_PTR answer = 0;
        // A program that does not pump its messages would hold a plain SendMessage for ever.
        if (::SendMessageTimeoutW(window, WM_USER + static_cast<UINT>(offset), 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                                  g_waits.sendTimeoutMs, &answer)) {
            LogPrint(L"  --> SendMessage(OK)");
        } else {
            LogPrint(L"  --> SendMessage(NG)");
        }
    }
    // Time to end after its window has gone; a window that never goes is waited for only so long.
    for (DWORD step = 0; step < g_waits.maxSteps; ++step) {
        if (step >= g_waits.minSteps && !(window && ::IsWindow(window))) break;
        ::Sleep(g_waits.stepMs);
    }
}

}  // namespace

StatusMonitorWaits DefaultStatusMonitorWaits() { return StatusMonitorWaits{5000, 100, 30, 100}; }

void SetStatusMonitorWaits(const StatusMonitorWaits& waits) { g_waits = waits; }

void CloseStatusMonitors(HWND, const wchar_t* section, const wchar_t* iniPath) {
    ForEachIniListValue(iniPath, section, L"MONITOR_%02d", kValueChars, [](int, const wchar_t* value, DWORD) {
        const std::vector<std::wstring_view> fields = SplitFields(value);
        if (fields.size() >= 3) CloseOne(std::wstring(fields[1]), std::wstring(fields[2]));
        return true;
    });
}

void RemoveStatusMonitorRunValues(HWND, const UninstallState* state, const SectionNames* entry,
                                  const wchar_t* section, const wchar_t* iniPath) {
    if (state == nullptr || entry == nullptr) return;
    ForEachIniListValue(iniPath, section, L"MONITOR_%02d", kValueChars, [](int, const wchar_t* value, DWORD) {
        const std::vector<std::wstring_view> fields = SplitFields(value);
        if (fields.size() < 4) return true;
        const std::wstring name(fields[3]);
        HKEY opened = nullptr;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &opened) ==
            ERROR_SUCCESS) {
            const base::UniqueRegKey run(opened);
            ::RegDeleteValueW(run.Get(), name.c_str());
        }
        LogPrint(L"  Status Monitor(Run) : %s", name);
        return true;
    });
}
