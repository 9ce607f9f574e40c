// The machine's IPv4 addresses, one UDP endpoint per address.
#pragma once

#include <string>
#include <vector>

namespace brenik {

// Room of the local address list; further addresses are dropped.
inline constexpr int kMaxLocalIps = 10;

// Fills `list` with the IPv4 addresses (dotted decimal) of the interfaces that are up, in the
// kernel's order, loopback included, at most kMaxLocalIps; returns the number of texts in it.
// When the addresses cannot be read, returns 0 and leaves `list` unchanged.
int GetLocalIpList(std::vector<std::string>& list);

// Index of the interface that holds the local address `ip`, 0 when no interface holds it.
unsigned InterfaceIndexOf(const std::string& ip);

}  // namespace brenik
