// Reads a scenario INI file through the profile functions, which also accept a
// UTF-16 file with a byte-order mark; texts then go to the ANSI code page as the
// real library delivers them.
#include "standins/kovrel/Scenario.h"

#include "base/Format.h"
#include "base/Text.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace kovrel {
namespace {

// Delays are for tests of slow calls; a typo must not hang a test run for long.
constexpr DWORD kMaxDelayMs = 10000;

class IniFile {
public:
    explicit IniFile(const std::wstring& path) : path_(path) {
        std::vector<wchar_t> names(65536);
        DWORD n = ::GetPrivateProfileSectionNamesW(names.data(), static_cast<DWORD>(names.size()), path_.c_str());
        for (const wchar_t* p = names.data(); p < names.data() + n && *p; p += std::wcslen(p) + 1) {
            sections_.emplace_back(p);
        }
    }

    bool HasSection(std::wstring_view name) const {
        for (const std::wstring& s : sections_) {
            if (::CompareStringOrdinal(s.data(), static_cast<int>(s.size()), name.data(),
                                       static_cast<int>(name.size()), TRUE) == CSTR_EQUAL) {
                return true;
            }
        }
        return false;
    }

    std::wstring Text(const std::wstring& section, const wchar_t* key) const {
        wchar_t buf[1024];
        DWORD n = ::GetPrivateProfileStringW(section.c_str(), key, L"", buf, static_cast<DWORD>(std::size(buf)),
                                             path_.c_str());
        return std::wstring(buf, n);
    }

    std::string Ansi(const std::wstring& section, const wchar_t* key) const {
        return base::WideToAnsi(Text(section, key));
    }

    // Decimal, or hexadecimal after "0x"; a leading minus for decimal values.
    std::optional<long long> Number(const std::wstring& section, const wchar_t* key) const {
        std::wstring text = Text(section, key);
        size_t pos = 0;
        bool negative = false;
        if (pos < text.size() && text[pos] == L'-') {
            negative = true;
            ++pos;
        }
        int radix = 10;
        if (!negative && text.size() > pos + 1 && text[pos] == L'0' &&
            (text[pos + 1] == L'x' || text[pos + 1] == L'X')) {
            radix = 16;
            pos += 2;
        }
        long long value = 0;
        size_t digits = 0;
        for (; pos < text.size(); ++pos, ++digits) {
            wchar_t c = static_cast<wchar_t>(std::towlower(text[pos]));
            int d = c >= L'0' && c <= L'9' ? c - L'0' : (radix == 16 && c >= L'a' && c <= L'f' ? c - L'a' + 10 : -1);
            if (d < 0 || value > 0xFFFFFFFFLL) return std::nullopt;
            value = value * radix + d;
        }
        if (digits == 0) return std::nullopt;
        return negative ? -value : value;
    }

    long long Number(const std::wstring& section, const wchar_t* key, long long fallback) const {
        return Number(section, key).value_or(fallback);
    }

    bool Flag(const std::wstring& section, const wchar_t* key) const { return Number(section, key, 0) != 0; }

private:
    std::wstring path_;
    std::vector<std::wstring> sections_;
};

DWORD DelayMs(const IniFile& ini, const std::wstring& section, const wchar_t* key) {
    return static_cast<DWORD>(std::clamp<long long>(ini.Number(section, key, 0), 0, kMaxDelayMs));
}

std::array<uint8_t, 6> ParseMac(std::wstring_view text) {
    std::array<uint8_t, 6> mac{};
    size_t byte = 0, nibbles = 0;
    for (wchar_t c : text) {
        int d = std::iswxdigit(c) ? (c <= L'9' ? c - L'0' : (std::towlower(c) - L'a' + 10)) : -1;
        if (d < 0) continue;
        if (byte >= mac.size()) break;
        mac[byte] = static_cast<uint8_t>(mac[byte] << 4 | d);
        if (++nibbles == 2) {
            nibbles = 0;
            ++byte;
        }
    }
    return mac;
}

// Turns the escapes \n, \r and \\ into their characters, so that a test can write
// any Wi-Fi text on one INI line.
std::string Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char next = text[i + 1];
            if (next == 'n' || next == 'r' || next == '\\') {
                out.push_back(next == 'n' ? '\n' : next == 'r' ? '\r' : '\\');
                ++i;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

SimUnit ReadUnit(const IniFile& ini, const std::wstring& section) {
    SimUnit unit;
    unit.record = MakeServerRecord(ParseMac(ini.Text(section, L"MAC")), ParseIpv4(ini.Text(section, L"IP")).value_or(0),
                                   ini.Ansi(section, L"Model"), ini.Ansi(section, L"Host"));

    std::wstring answers = ini.Text(section, L"Answers");
    unit.answersAll = answers.empty() || answers == L"*";
    if (!unit.answersAll) {
        size_t start = 0;
        while (start <= answers.size()) {
            size_t end = answers.find(L',', start);
            if (end == std::wstring::npos) end = answers.size();
            std::wstring item = answers.substr(start, end - start);
            while (!item.empty() && item.front() == L' ') item.erase(item.begin());
            while (!item.empty() && item.back() == L' ') item.pop_back();
            if (auto address = ParseIpv4(item)) unit.answers.push_back(*address);
            start = end + 1;
        }
    }

    std::string mode = ini.Ansi(section, L"WlanMode");
    if (!mode.empty()) unit.wlanMode = mode;
    unit.mainChannel = static_cast<int>(ini.Number(section, L"MainChannel", 0));
    unit.subChannel = static_cast<int>(ini.Number(section, L"SubChannel", 0));
    unit.rssi = static_cast<int>(ini.Number(section, L"RSSI", 0));
    std::string wlanText = ini.Ansi(section, L"WlanText");
    if (!wlanText.empty()) unit.wlanText = Unescape(wlanText);
    unit.failDeviceList = ini.Flag(section, L"FailDeviceList");
    unit.failWlanInfo = ini.Flag(section, L"FailWlanInfo");
    if (auto count = ini.Number(section, L"DeviceCount")) unit.reportedDeviceCount = static_cast<DWORD>(*count);

    for (int i = 1;; ++i) {
        std::wstring name = section + base::Format(std::wstring_view(L".Interface%d"), i);
        if (!ini.HasSection(name)) break;
        SimInterface iface;
        iface.record = MakeInterfaceRecord(ini.Ansi(name, L"Key"), ini.Ansi(name, L"Product"), ini.Ansi(name, L"Speed"),
                                           static_cast<uint16_t>(ini.Number(name, L"Class", 0)),
                                           static_cast<uint16_t>(ini.Number(name, L"Id1", 0)),
                                           static_cast<uint16_t>(ini.Number(name, L"Id2", 0)));
        iface.status = static_cast<int>(ini.Number(name, L"Status", STATUS_ABLE_TO_CONNECT));
        iface.failConnect = ini.Flag(name, L"FailConnect");
        iface.failDisconnect = ini.Flag(name, L"FailDisconnect");
        iface.loseConnection = ini.Flag(name, L"LoseConnection");
        unit.AddInterface(iface);
    }
    return unit;
}

}  // namespace

Scenario ReadScenarioFile(const std::wstring& path) {
    IniFile ini(path);
    Scenario scenario;
    const std::wstring faults = L"Faults";
    scenario.failSearch = ini.Flag(faults, L"FailSearch");
    if (auto count = ini.Number(faults, L"SearchCount")) scenario.reportedSearchCount = static_cast<DWORD>(*count);
    for (size_t i = 0; i < scenario.delayMs.size(); ++i) {
        std::wstring key = base::Format(std::wstring_view(L"%sDelayMs"), CallName(static_cast<Call>(i)));
        scenario.delayMs[i] = DelayMs(ini, faults, key.c_str());
    }
    scenario.deviceNotice = !ini.Flag(faults, L"NoDeviceNotice");
    scenario.deviceNoticeDelayMs = DelayMs(ini, faults, L"DeviceNoticeDelayMs");
    for (int i = 1;; ++i) {
        std::wstring section = base::Format(std::wstring_view(L"Unit%d"), i);
        if (!ini.HasSection(section)) break;
        scenario.units.push_back(ReadUnit(ini, section));
    }
    return scenario;
}

}  // namespace kovrel
