#include "core/wifi/EasyConnection.h"

#include "core/adapters/AdapterList.h"
#include "core/wifi/WorkerMessageBox.h"

#include <mutex>
#include <optional>

namespace {

// Holds the worker's DataLock for one scope.
class DataLockHold {
public:
    explicit DataLockHold(HANDLE lock) : lock_(lock) { ::WaitForSingleObject(lock_, INFINITE); }
    ~DataLockHold() { ::ReleaseSemaphore(lock_, 1, nullptr); }
    DataLockHold(const DataLockHold&) = delete;
    DataLockHold& operator=(const DataLockHold&) = delete;

private:
    HANDLE lock_;
};

CLanAdapter* FindAdapter(const GUID& guid) {
    for (CLanAdapter& adapter : CAdapterList::GetInstance().adapters)
        if (IsEqualGUID(adapter.interfaceGuid, guid)) return &adapter;
    return nullptr;
}

// What a switch needs of the adapter, copied out under the lock.
struct SwitchTarget {
    GUID guid;
    std::wstring network;
    std::wstring before;
};

struct NetworkChoice {
    std::wstring profileName;
    DOT11_SSID ssid;
    DOT11_BSS_TYPE bssType;
};

constexpr wchar_t kCannotConnectEnglish[] = L"Cannot connect to \r\"%s\".";
constexpr wchar_t kCannotDetectEnglish[] = L"Cannot detect the network \"%s\"\rset by easy-connection.";
constexpr wchar_t kLocationAccessEnglish[] =
    L"Wi-Fi networks can be listed only with location access. Allow it in the Windows location settings.";

}  // namespace

void EasyConnection::RereadAdapters(BOOL scan) {
    DataLockHold hold(dataLock_);
    client_.QueryCurrentCondition(scan);
}

int EasyConnection::ApplyEasyConnection() { return SwitchAll(Mode::Apply); }

int EasyConnection::CancelEasyConnection() { return SwitchAll(Mode::Cancel); }

int EasyConnection::SwitchAll(Mode mode) {
    RereadAdapters(TRUE);
    int result = 0;
    CAdapterList& list = CAdapterList::GetInstance();
    for (size_t i = 0;; ++i) {
        std::optional<SwitchTarget> target;
        {
            DataLockHold hold(dataLock_);
            if (i >= list.GetWirelessAdapterCount()) break;
            const CLanAdapter* adapter = list.GetWirelessAdapter(i);
            if (!adapter) break;
            if (mode == Mode::Apply) {
                if (!adapter->easyConnectProfile.empty() && adapter->easyConnectProfile != adapter->currentProfile)
                    target = SwitchTarget{adapter->interfaceGuid, adapter->easyConnectProfile, adapter->currentProfile};
            } else if (adapter->easyConnectActive) {
                target = SwitchTarget{adapter->interfaceGuid, adapter->previousProfile, adapter->currentProfile};
            }
        }
        if (!target) continue;
        result = SwitchProfile(target->guid, target->network);
        if (!result) continue;
        DataLockHold hold(dataLock_);
        std::lock_guard guard(list.Lock());
        CLanAdapter* adapter = FindAdapter(target->guid);
        if (!adapter) continue;
        if (mode == Mode::Apply) {
            adapter->previousProfile = target->before;
            adapter->easyConnectActive = 1;
        } else {
            adapter->previousProfile.clear();
            adapter->easyConnectActive = 0;
        }
    }
    return result;
}

BOOL EasyConnection::SwitchProfile(const GUID& guid, const std::wstring& network) {
    if (network.empty()) {
        client_.Disconnect(guid);
        return TRUE;
    }
    std::optional<NetworkChoice> choice;
    std::wstring before;
    bool networksDenied = false;
    {
        DataLockHold hold(dataLock_);
        const CLanAdapter* adapter = FindAdapter(guid);
        if (!adapter) return FALSE;
        before = adapter->currentProfile;
        networksDenied = adapter->networksDenied != 0;
        for (const CAvailableNetwork& seen : adapter->networks) {
            if (seen.ssidText == network) {
                choice = NetworkChoice{seen.profileName, seen.ssid, seen.bssType};
                break;
            }
        }
    }
    WorkerMessageBox& box = GetWorkerMessageBox();
    if (!choice) {
        // Windows withheld the list for want of the user's location consent: the
        // network may well be there, and the user has to be told what to allow.
        if (networksDenied)
            box.Show(kLocationAccessText, kLocationAccessEnglish, network, MB_OK | MB_ICONERROR);
        else
            box.Show(kCannotDetectText, kCannotDetectEnglish, network, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    if (client_.ConnectProfile(guid, choice->profileName, choice->ssid, choice->bssType) != ERROR_SUCCESS) {
        box.Show(kCannotConnectText, kCannotConnectEnglish, network, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // Switching between two networks, the old one may stay current for a while; only a
    // network other than it (or the one asked for) ends the wait.
    for (unsigned step = 0; step < wait_.steps; ++step) {
        ::Sleep(wait_.stepMs);
        DataLockHold hold(dataLock_);
        client_.QueryCurrentCondition(FALSE);
        const CLanAdapter* adapter = FindAdapter(guid);
        if (!adapter) return FALSE;
        const std::wstring& current = adapter->currentProfile;
        if (current.empty()) continue;
        if (current == network) return TRUE;
        if (current != before) return FALSE;
    }
    return FALSE;
}
