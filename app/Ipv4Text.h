// Dotted IPv4 text of an address kept in network byte order, the first number being
// the first byte in memory, as the standard conversions (inet_ntoa, inet_addr) have it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "a.b.c.d" in decimal, without leading zeros.
std::wstring Ipv4ToText(uint32_t address);
// Reads exactly four dot-separated decimal numbers from 0 to 255 (at most three digits
// each); false, with `address` untouched, for any other text.
bool Ipv4FromText(std::wstring_view text, uint32_t& address);
