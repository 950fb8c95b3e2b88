// One [ICF] value read as the firewall step reads it, and the strict checks that the
// program's validation makes before anything is removed.
#include "uninstaller/app/firewall/FirewallEntries.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(FirewallValues, PortIsReadAsTheRunTimeReadsANumber) {
    struct Case {
        const wchar_t* text;
        int port;
    } const cases[] = {
        {L"80", 80},
        {L"  80", 80},
        {L"\t 443", 443},
        {L"+80", 80},
        {L"-80", -80},
        {L"  -5", -5},
        {L"80abc", 80},
        {L"8 0", 8},
        {L"80 ", 80},
        {L"0x50", 0},
        {L"abc", 0},
        {L"", 0},
        {L" ", 0},
        {L"+", 0},
        {L"- 80", 0},
        {L"65536", 65536},
        {L"000019540", 19540},
        {L"99999999999999999999", INT_MAX},
        {L"-99999999999999999999", INT_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseFirewallPort(c.text), c.port) << "\"" << std::wstring(c.text) << "\"";
}

TEST(FirewallValues, OnlyTheExactWordsNameAProtocolAnyOtherKeepsTheCarriedOne) {
    for (int carried : {FIREWALL_PROTOCOL_TCP, FIREWALL_PROTOCOL_UDP}) {
        EXPECT_EQ(ParseFirewallProtocol(L"TCP", carried), FIREWALL_PROTOCOL_TCP);
        EXPECT_EQ(ParseFirewallProtocol(L"UDP", carried), FIREWALL_PROTOCOL_UDP);
        for (const wchar_t* other : {L"tcp", L"Udp", L" TCP", L"TCP ", L"TCPX", L"ICMP", L"6", L""})
            EXPECT_EQ(ParseFirewallProtocol(other, carried), carried) << "\"" << std::wstring(other) << "\"";
    }
    EXPECT_EQ(FIREWALL_DEFAULT_PROTOCOL, FIREWALL_PROTOCOL_TCP);
}

TEST(FirewallValues, FieldsAreCutAsByATokenizer) {
    EXPECT_EQ(FirewallPolicyName(L"Tandrel;anything after"), L"Tandrel");
    EXPECT_EQ(FirewallPolicyName(L";;Tandrel;x"), L"Tandrel");
    EXPECT_EQ(FirewallPolicyName(L";;"), L"");
    EXPECT_EQ(FirewallPolicyName(L""), L"");

    struct Case {
        FirewallList list;
        const wchar_t* value;
        bool taken;
        const wchar_t* name;
        const wchar_t* port;
        const wchar_t* protocol;
    } const cases[] = {
        {FirewallList::PolicyPorts, L"Tandrel;19540;TCP", true, L"Tandrel", L"19540", L"TCP"},
        {FirewallList::PolicyPorts, L";Tandrel;;80;;UDP;", true, L"Tandrel", L"80", L"UDP"},
        {FirewallList::PolicyPorts, L"Tandrel;80;TCP;more", true, L"Tandrel", L"80", L"TCP"},
        // The protocol is not passed on, yet without it the entry is skipped.
        {FirewallList::PolicyPorts, L"Tandrel;80", false, L"", L"", L""},
        {FirewallList::PolicyPorts, L"Tandrel;;80;", false, L"", L"", L""},
        {FirewallList::Ports, L"80;TCP", true, L"", L"80", L"TCP"},
        {FirewallList::Ports, L";;53;;UDP", true, L"", L"53", L"UDP"},
        {FirewallList::Ports, L"7000", false, L"", L"", L""},
        {FirewallList::Ports, L"7000;", false, L"", L"", L""},
        {FirewallList::Applications, L"C:\\a.exe;b", false, L"", L"", L""},
    };
    for (const Case& c : cases) {
        FirewallPortFields fields;
        EXPECT_EQ(SplitFirewallPortValue(c.list, c.value, &fields), c.taken) << std::wstring(c.value);
        EXPECT_EQ(fields.name, c.name);
        EXPECT_EQ(fields.port, c.port);
        EXPECT_EQ(fields.protocol, c.protocol);
    }
}

// The validation refuses what the lenient reading would turn into some other port or
// protocol than the one written.
TEST(FirewallValues, ValidationAcceptsOnlyWholePortsAndExactProtocols) {
    struct Case {
        FirewallList list;
        const wchar_t* value;
        bool valid;
    } const cases[] = {
        {FirewallList::Ports, L"80;TCP", true},
        {FirewallList::Ports, L"1;UDP", true},
        {FirewallList::Ports, L"65535;UDP", true},
        {FirewallList::Ports, L"19540;TCP;comment", true},
        {FirewallList::Ports, L"0;TCP", false},
        {FirewallList::Ports, L"65536;TCP", false},
        {FirewallList::Ports, L"99999999999;TCP", false},
        {FirewallList::Ports, L" 80;TCP", false},
        {FirewallList::Ports, L"+80;TCP", false},
        {FirewallList::Ports, L"-80;TCP", false},
        {FirewallList::Ports, L"80x;TCP", false},
        {FirewallList::Ports, L"0x50;TCP", false},
        {FirewallList::Ports, L"80;tcp", false},
        {FirewallList::Ports, L"80; TCP", false},
        {FirewallList::Ports, L"80;ICMP", false},
        {FirewallList::Ports, L"80", false},
        {FirewallList::PolicyPorts, L"Tandrel;19540;UDP", true},
        {FirewallList::PolicyPorts, L"Tandrel;19540", false},
        {FirewallList::PolicyPorts, L"19540;UDP", false},
        {FirewallList::PolicyPorts, L"Tandrel;port;UDP", false},
        {FirewallList::PolicyPorts, L"Tandrel;80;SCTP", false},
        {FirewallList::PolicyNames, L"Tandrel;x", true},
        {FirewallList::PolicyNames, L";;", false},
        {FirewallList::Applications, L"C:\\Program Files\\Tandrel\\Tandrel.exe", true},
        {FirewallList::Applications, L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidFirewallListValue(c.list, c.value), c.valid) << std::wstring(c.value);
}

}  // namespace
