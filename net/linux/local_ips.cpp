#include "net/local_ips.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace brenik {

namespace {

// Walks the IPv4 addresses of interfaces that are up; stops when `visit` returns false.
// `visit(text, name, entry)`.
template <typename Visit>
bool ForEachIpv4(Visit visit) {
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return false;
    for (ifaddrs* a = all; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
        if ((a->ifa_flags & IFF_UP) == 0) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* sin = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text) == nullptr) continue;
        if (!visit(std::string(text), a->ifa_name != nullptr ? a->ifa_name : "", *a)) break;
    }
    freeifaddrs(all);
    return true;
}

}  // namespace

int GetLocalIpList(std::vector<std::string>& list) {
    std::vector<std::string> found;
    bool ok = ForEachIpv4([&found](const std::string& ip, const std::string&, const ifaddrs&) {
        if (found.size() >= static_cast<std::size_t>(kMaxLocalIps)) return false;
        found.push_back(ip);
        return true;
    });
    if (!ok) return 0;
    list = std::move(found);
    return static_cast<int>(list.size());
}

namespace {

unsigned IndexOfName(const std::string& name) {
    unsigned index = if_nametoindex(name.c_str());
    // Addresses with a label ("eth0:1") name the device before the colon.
    if (index == 0) {
        auto colon = name.find(':');
        if (colon != std::string::npos) index = if_nametoindex(name.substr(0, colon).c_str());
    }
    return index;
}

}  // namespace

unsigned InterfaceIndexOf(const std::string& ip) {
    return LocalAddressInfoOf(ip).InterfaceIndex;
}

LocalAddressInfo LocalAddressInfoOf(const std::string& ip) {
    LocalAddressInfo info;
    ForEachIpv4([&](const std::string& addr, const std::string& name, const ifaddrs& entry) {
        if (addr != ip) return true;
        info.InterfaceIndex = IndexOfName(name);
        if (entry.ifa_netmask != nullptr && entry.ifa_netmask->sa_family == AF_INET)
            info.PrefixBits = __builtin_popcount(
                reinterpret_cast<const sockaddr_in*>(entry.ifa_netmask)->sin_addr.s_addr);
        if ((entry.ifa_flags & IFF_BROADCAST) == 0) return false;
        const in_addr_t own = reinterpret_cast<const sockaddr_in*>(entry.ifa_addr)->sin_addr.s_addr;
        in_addr_t broadcast = 0;
        if (entry.ifa_broadaddr != nullptr && entry.ifa_broadaddr->sa_family == AF_INET)
            broadcast = reinterpret_cast<const sockaddr_in*>(entry.ifa_broadaddr)->sin_addr.s_addr;
        // An address added without a broadcast address (reported as 0 or as the address
        // itself) still has its subnet's, which the kernel routes as broadcast: the address
        // with every host bit set, below a /31.
        if ((broadcast == 0 || broadcast == own) && entry.ifa_netmask != nullptr &&
            entry.ifa_netmask->sa_family == AF_INET) {
            const in_addr_t mask =
                reinterpret_cast<const sockaddr_in*>(entry.ifa_netmask)->sin_addr.s_addr;
            if (ntohl(~mask) >= 3) broadcast = own | ~mask;
        }
        char text[INET_ADDRSTRLEN] = {};
        in_addr b{};
        b.s_addr = broadcast;
        if (broadcast != 0 && broadcast != htonl(INADDR_BROADCAST) && broadcast != own &&
            inet_ntop(AF_INET, &b, text, sizeof text) != nullptr)
            info.SubnetBroadcast = text;
        return false;
    });
    return info;
}

}  // namespace brenik
