#include "uninstaller/support/components/DriverUse.h"

#include "base/Format.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "uninstaller/support/components/ComPorts.h"
#include "uninstaller/support/log/Log.h"

#include <cwchar>
#include <iterator>
#include <string>

namespace {

// The program registers in the 64-bit view; a product installed by a 32-bit installer
// registered in the 32-bit one, and holds the driver just as well.
constexpr REGSAM kView = KEY_WOW64_64KEY;
constexpr REGSAM kViews[] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};
constexpr wchar_t kQuenloUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quenlo";

bool IsEmpty(const wchar_t* text) { return text == nullptr || *text == 0; }

base::UniqueRegKey OpenKey(HKEY parent, const wchar_t* path, REGSAM access, REGSAM view = kView) {
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(parent, path, 0, access | view, &opened) != ERROR_SUCCESS) return base::UniqueRegKey();
    return base::UniqueRegKey(opened);
}

base::UniqueRegKey CreateKey(HKEY parent, const wchar_t* path) {
    HKEY created = nullptr;
    if (::RegCreateKeyExW(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS | kView, nullptr, &created, nullptr) !=
        ERROR_SUCCESS) {
        return base::UniqueRegKey();
    }
    return base::UniqueRegKey(created);
}

bool ReadNumber(HKEY key, const wchar_t* name, DWORD* number) {
    DWORD type = 0;
    DWORD bytes = sizeof(*number);
    return ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(number), &bytes) ==
               ERROR_SUCCESS &&
           type == REG_DWORD && bytes == sizeof(*number);
}

bool WriteNumber(HKEY key, const wchar_t* name, DWORD number) {
    return ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number)) ==
           ERROR_SUCCESS;
}

// Deletes the key when it holds neither values nor sub-keys; true when deleted.
bool DeleteKeyIfEmpty(HKEY parent, const wchar_t* path, REGSAM view) {
    {
        base::UniqueRegKey key = OpenKey(parent, path, KEY_READ, view);
        if (!key) return false;
        DWORD subKeys = 0;
        DWORD values = 0;
        if (::RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                               nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
            subKeys != 0 || values != 0) {
            return false;
        }
    }
    return ::RegDeleteKeyExW(parent, path, view, 0) == ERROR_SUCCESS;
}

// Takes away the application's registration of the use name and, only when it had one,
// the one count it added.
void ReleaseRegistration(HKEY useKey, const wchar_t* appKey, const wchar_t* useName, REGSAM view) {
    base::UniqueRegKey application = OpenKey(useKey, appKey, KEY_ALL_ACCESS, view);
    DWORD registered = 0;
    if (!application || !ReadNumber(application.Get(), useName, &registered)) return;
    ::RegDeleteValueW(application.Get(), useName);
    DWORD count = 0;
    if (!ReadNumber(useKey, useName, &count)) return;
    if (count > 0) --count;
    // A count of none is no value, so the key can become empty.
    if (count == 0)
        ::RegDeleteValueW(useKey, useName);
    else
        WriteNumber(useKey, useName, count);
    LogPrint(L"    %s is the number of %d.", useName, count);
}

const wchar_t* ClearComInfoText(ClearComInfoResult result) {
    switch (result) {
        case CLEAR_COM_CLEARED: return L"success";
        case CLEAR_COM_NO_DEVICE: return L"no device";
        case CLEAR_COM_REQUEST_FAILED: return L"request failed";
        case CLEAR_COM_TIMED_OUT: break;
    }
    return L"timeout";
}

}  // namespace

int RegisterDriverUse(const wchar_t* appKey, const wchar_t* useName) {
    if (IsEmpty(appKey) || IsEmpty(useName)) return 0;
    base::UniqueRegKey useKey = CreateKey(HKEY_LOCAL_MACHINE, DRIVER_USE_KEY);
    if (!useKey) return 0;
    base::UniqueRegKey application = CreateKey(useKey.Get(), appKey);
    if (!application) return 0;
    DWORD registered = 0;
    if (ReadNumber(application.Get(), useName, &registered)) return 1;
    if (!WriteNumber(application.Get(), useName, 1)) return 0;
    DWORD count = 0;
    if (!ReadNumber(useKey.Get(), useName, &count)) count = 0;
    return WriteNumber(useKey.Get(), useName, count + 1) ? 1 : 0;
}

int ReleaseDriverUse(const ComponentSet* set, const wchar_t* useName, int confirmOnly) {
    if (set == nullptr || useName == nullptr) return 0;
    wchar_t appKey[sizeof(ComponentSet::appKey) / sizeof(wchar_t)];
    base::CopyText(appKey, base::FieldText(set->appKey));
    LogPrint(confirmOnly ? L"  Check Driver (Use Confirmation)" : L"  Check Driver (Including the deletion)");
    LogPrint(L"    Driver      = %s", useName);
    LogPrint(L"    Application = %s", appKey);

    base::UniqueRegKey useKeys[std::size(kViews)];
    bool anyKey = false;
    for (size_t view = 0; view < std::size(kViews); ++view) {
        useKeys[view] = OpenKey(HKEY_LOCAL_MACHINE, DRIVER_USE_KEY, KEY_ALL_ACCESS, kViews[view]);
        anyKey = anyKey || static_cast<bool>(useKeys[view]);
    }
    if (!anyKey) return 0;
    int removable = 1;
    DWORD users = 0;  // of the use name, in both views
    for (const base::UniqueRegKey& useKey : useKeys) {
        if (!useKey) continue;
        for (DWORD index = 0;; ++index) {
            wchar_t name[256];
            DWORD nameChars = static_cast<DWORD>(std::size(name));
            if (::RegEnumKeyExW(useKey.Get(), index, name, &nameChars, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS) {
                break;
            }
            LogPrint(L"     Use Kovrel Driver Application : %s", name);
            if (std::wcscmp(name, appKey) != 0) removable = 0;
        }
        DWORD count = 0;
        if (ReadNumber(useKey.Get(), useName, &count)) users += count;
    }
    const bool clearCom = _wcsicmp(useName, L"Dumar Driver") == 0 && users == 1;
    if (_wcsicmp(useName, L"KOVREL Driver") == 0 && _wcsicmp(appKey, L"Quenlo") != 0) {
        for (REGSAM view : kViews) {
            if (OpenKey(HKEY_LOCAL_MACHINE, kQuenloUninstallKey, KEY_READ, view))
                removable = 0;  // the other product keeps the Kovrel driver
        }
    }
    LogPrint(removable ? L"    Driver = Remove the %s." : L"    Driver = I do not remove the %s.", useName);
    LogPrint(clearCom ? L"    ComClear = Clears the %s." : L"    ComClear = I do not make clear the %s.", useName);
    if (confirmOnly) return removable;

    if (clearCom) LogPrint(L"    Kovrel_AllClearComInfo : %s", ClearComInfoText(Kovrel_AllClearComInfo()));
    for (size_t view = 0; view < std::size(kViews); ++view) {
        if (!useKeys[view]) continue;
        if (!IsEmpty(appKey)) {
            ReleaseRegistration(useKeys[view].Get(), appKey, useName, kViews[view]);
            if (DeleteKeyIfEmpty(useKeys[view].Get(), appKey, kViews[view]))
                LogPrint(L"  Delete : HKEY_LOCAL_MACHINE, %s\\%s", DRIVER_USE_KEY, appKey);
        }
        useKeys[view].Reset();
        if (DeleteKeyIfEmpty(HKEY_LOCAL_MACHINE, DRIVER_USE_KEY, kViews[view]))
            LogPrint(L"  Delete : HKEY_LOCAL_MACHINE, %s", DRIVER_USE_KEY);
    }
    return 1;
}
