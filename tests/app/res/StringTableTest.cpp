#include "app/res/resource.h"
#include "core/wifi/EasyConnection.h"
#include "tests/app/res/ResourceReader.h"

#include <gmock/gmock.h>

#include <set>

using namespace resources;

namespace {

// Every string the windows and the worker's message boxes load.
const std::set<UINT> kLoadedIds = {
    IDS_ABOUTBOX, IDS_SETTING, IDS_EXIT,
    ID_EASYCONNECT_APPLY, ID_EASYCONNECT_CANCEL, ID_SEARCH_AGAIN, ID_SETTINGS, ID_SHOW_PROPERTY, ID_SHOW_HELP,
    IDS_STATUS_ABLE, IDS_STATUS_USING, IDS_STATUS_OTHER_USER, IDS_STATUS_NETWORK_ERROR, IDS_STATUS_UNKNOWN,
    IDS_USB_NOT_CONNECTED, IDS_SETTING_CAPTION, IDS_NOT_CONNECTED, IDS_EASYCONNECT_IN_FORCE, IDS_NO_WIRELESS_NETWORK,
    IDS_LOCATION_ACCESS_NEEDED, IDS_CONNECTED_NAME_WITHHELD,
    IDS_PHASE_CONNECTING, IDS_PHASE_WAIT_ARRIVAL, IDS_PHASE_DISCONNECTING, IDS_PHASE_WAIT_REMOVAL,
    IDS_PHASE_SEARCHING, IDS_PHASE_EXIT_DISCONNECT, IDS_PHASE_EASYCONNECT_APPLY, IDS_PHASE_EASYCONNECT_CANCEL,
    IDS_PHASE_DISCONNECT_CONNECTED, IDS_CONFIRM_EXIT, IDS_ADDRESS_EXISTS, IDS_ADDRESS_INVALID, IDS_CONFIRM_EASYCONNECT,
    IDS_STARTUP_SHORTCUT_STAYS,
    IDS_CONFIRM_CONNECT, IDS_CONFIRM_DISCONNECT, IDS_USED_BY_OTHER, IDS_NO_USB_DEVICE,
    IDS_ACCESS_POINT_MODE, IDS_STATION_MODE, IDS_WORKER_BOX_2400, IDS_WORKER_BOX_2401,
    IDS_LOST_TITLE, IDS_LOST_UNSTABLE, IDS_LOST_RECONNECT, IDS_LOST_MULTIPLE,
};

// The texts that the program formats with a device or network name, or a path.
const std::set<UINT> kNamedIds = {
    IDS_PHASE_CONNECTING, IDS_PHASE_WAIT_ARRIVAL, IDS_PHASE_DISCONNECTING, IDS_PHASE_WAIT_REMOVAL,
    IDS_CONFIRM_CONNECT, IDS_CONFIRM_DISCONNECT, IDS_USED_BY_OTHER,
    IDS_WORKER_BOX_2400, IDS_WORKER_BOX_2401, IDS_LOST_TITLE, IDS_STARTUP_SHORTCUT_STAYS,
};

std::set<UINT> Ids(const std::map<UINT, std::wstring>& table) {
    std::set<UINT> ids;
    for (const auto& entry : table) ids.insert(entry.first);
    return ids;
}

// The conversions of a format in order ("%s", "%ld", ...); "%%" is none.
std::vector<std::wstring> Conversions(const std::wstring& text) {
    std::vector<std::wstring> found;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%') continue;
        if (i + 1 < text.size() && text[i + 1] == L'%') {
            ++i;
            continue;
        }
        size_t end = text.find_first_of(L"diouxXcsSp", i + 1);
        if (end == std::wstring::npos) end = text.size() - 1;
        found.push_back(text.substr(i, end - i + 1));
        i = end;
    }
    return found;
}

template <size_t N>
void ExpectTexts(LANGID language, const std::pair<UINT, const wchar_t*> (&texts)[N]) {
    const auto table = StringTable(language);
    for (const auto& [id, text] : texts) {
        auto found = table.find(id);
        if (found == table.end()) {
            ADD_FAILURE() << "no string " << id;
        } else {
            EXPECT_EQ(found->second, text) << id;
        }
    }
}

}  // namespace

TEST(StringTableTest, BothLanguagesHoldEveryLoadedIdAndNoOthers) {
    const std::set<UINT> english = Ids(StringTable(kEnglish));
    EXPECT_EQ(english, kLoadedIds);
    EXPECT_EQ(Ids(StringTable(kJapanese)), english);
}

TEST(StringTableTest, TranslationsTakeTheSameArguments) {
    const auto english = StringTable(kEnglish);
    const auto japanese = StringTable(kJapanese);
    for (const auto& [id, text] : english) {
        const std::vector<std::wstring> expected =
            kNamedIds.count(id) ? std::vector<std::wstring>{L"%s"} : std::vector<std::wstring>{};
        EXPECT_EQ(Conversions(text), expected) << "English " << id;
        auto translated = japanese.find(id);
        if (translated != japanese.end()) {
            EXPECT_EQ(Conversions(translated->second), expected) << "Japanese " << id;
        }
    }
}

// Users, help files and the program's other texts know these as they stand, odd
// spellings included.
TEST(StringTableTest, EnglishTextsAreTheProgramsOwn) {
    const std::pair<UINT, const wchar_t*> kTexts[] = {
        {IDS_ABOUTBOX, L"Version & &Authoer..."},
        {IDS_SETTING, L"&Setting..."},
        {IDS_EXIT, L"&Exit"},
        {ID_EASYCONNECT_APPLY, L"Run the easy-connection setting"},
        {ID_EASYCONNECT_CANCEL, L"Cancel the easy-connection setting"},
        {ID_SEARCH_AGAIN, L"Search again the device"},
        {ID_SETTINGS, L"Setup the application setting"},
        {ID_SHOW_PROPERTY, L"Show property"},
        {ID_SHOW_HELP, L"Show help"},
        {IDS_STATUS_ABLE, L"Able to connect"},
        {IDS_STATUS_USING, L"You are using"},
        {IDS_STATUS_OTHER_USER, L"Used by other user"},
        {IDS_STATUS_NETWORK_ERROR, L"Network communication error"},
        {IDS_STATUS_UNKNOWN, L"Unknown error"},
        {IDS_USB_NOT_CONNECTED, L"USB device is not connected."},
        {IDS_SETTING_CAPTION, L"Tandrel setting"},
        {IDS_NOT_CONNECTED, L"Not connected"},
        {IDS_EASYCONNECT_IN_FORCE, L"Cannot change while using easy-connection setting"},
        {IDS_NO_WIRELESS_NETWORK, L"There is no wireless network"},
        {IDS_PHASE_CONNECTING, L"Connectiong to...\r%s"},
        {IDS_PHASE_WAIT_ARRIVAL, L"Waiting for the OS to detect...\r%s"},
        {IDS_PHASE_DISCONNECTING, L"Disconnectiong...\r%s"},
        {IDS_PHASE_WAIT_REMOVAL, L"Waiting for the OS to detect disconnection...\r%s"},
        {IDS_PHASE_SEARCHING, L"Searching again for the USB device"},
        {IDS_PHASE_EXIT_DISCONNECT, L"Disconnecting for exit"},
        {IDS_PHASE_EASYCONNECT_APPLY, L"Running easy-connection setting"},
        {IDS_PHASE_EASYCONNECT_CANCEL, L"Canceling easy-connection setting"},
        {IDS_PHASE_DISCONNECT_CONNECTED, L"Disconnecting the connected device"},
        {IDS_CONFIRM_EXIT, L"There is a USB device connected. All of the device will be disconnected.\rDo you want to exit?"},
        {IDS_ADDRESS_EXISTS, L"This IP address already exist."},
        {IDS_CONFIRM_CONNECT, L"Do you want to connect\r%s?"},
        {IDS_CONFIRM_DISCONNECT, L"%s\ris currently connected. Do you want to disconnect?"},
        {IDS_USED_BY_OTHER, L"%s\ris currently used by other user. Cannot connect."},
        {IDS_NO_USB_DEVICE, L"Cannot connect due to no USB device"},
        {IDS_ACCESS_POINT_MODE, L"Access point mode"},
        {IDS_STATION_MODE, L"Statin mode"},
        {IDS_WORKER_BOX_2400, L"Cannot connect to \r\"%s\"."},
        {IDS_WORKER_BOX_2401, L"Cannot detect the network \"%s\"\rset by easy-connection."},
        {IDS_LOST_TITLE, L"\"%s\" is disconnected."},
        {IDS_LOST_UNSTABLE, L"Network commucation may be unstable. \rChanging the network channel may make it stable."},
        {IDS_LOST_RECONNECT, L"Need to re-connect when start using again."},
        {IDS_LOST_MULTIPLE, L"Multi-devices were diconnected."},
    };
    ExpectTexts(kEnglish, kTexts);
}

// The worker's boxes name their texts by number, the core not owning the table.
TEST(StringTableTest, WorkerBoxesNameTheTablesTexts) {
    EXPECT_EQ(EasyConnection::kCannotConnectText, static_cast<UINT>(IDS_WORKER_BOX_2400));
    EXPECT_EQ(EasyConnection::kCannotDetectText, static_cast<UINT>(IDS_WORKER_BOX_2401));
    EXPECT_EQ(EasyConnection::kLocationAccessText, static_cast<UINT>(IDS_LOCATION_ACCESS_NEEDED));
}

TEST(StringTableTest, JapaneseTextsGivenWithTheProgramAreKept) {
    const std::pair<UINT, const wchar_t*> kTexts[] = {
        {IDS_STATUS_ABLE, L"接続可能です"},
        {IDS_STATUS_USING, L"あなたが使用中です"},
        {IDS_STATUS_OTHER_USER, L"他のユーザーが使用しています"},
        {IDS_STATUS_NETWORK_ERROR, L"ネットワーク通信エラーです"},
        {IDS_STATUS_UNKNOWN, L"不明なエラーです"},
        {IDS_CONFIRM_EASYCONNECT, L"接続中のUSBデバイスがあります。\r実行すると接続中の全てのデバイスが切断されます。\r実行しますか？"},
    };
    ExpectTexts(kJapanese, kTexts);
}
