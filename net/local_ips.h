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

// The interface that holds a local address and the subnet broadcast address of that address.
struct LocalAddressInfo {
    unsigned InterfaceIndex = 0;  // 0 when no interface holds the address
    // Dotted decimal (x.y.z.255 for a /24); empty when the address has none of its own: an
    // interface without broadcast (loopback, point-to-point), a /32, or one equal to
    // 255.255.255.255, which every endpoint hears anyway.
    std::string SubnetBroadcast;
    int PrefixBits = -1;  // length of the address's netmask; -1 when unknown
};
LocalAddressInfo LocalAddressInfoOf(const std::string& ip);

}  // namespace brenik
