#include "net/local_ips.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace brenik {

namespace {

// Walks the IPv4 addresses of interfaces that are up; stops when `visit` returns false.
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
        if (!visit(std::string(text), a->ifa_name != nullptr ? a->ifa_name : "")) break;
    }
    freeifaddrs(all);
    return true;
}

}  // namespace

int GetLocalIpList(std::vector<std::string>& list) {
    std::vector<std::string> found;
    bool ok = ForEachIpv4([&found](const std::string& ip, const std::string&) {
        if (found.size() >= static_cast<std::size_t>(kMaxLocalIps)) return false;
        found.push_back(ip);
        return true;
    });
    if (!ok) return 0;
    list = std::move(found);
    return static_cast<int>(list.size());
}

unsigned InterfaceIndexOf(const std::string& ip) {
    unsigned index = 0;
    ForEachIpv4([&](const std::string& addr, const std::string& name) {
        if (addr != ip) return true;
        index = if_nametoindex(name.c_str());
        // Addresses with a label ("eth0:1") name the device before the colon.
        if (index == 0) {
            auto colon = name.find(':');
            if (colon != std::string::npos) index = if_nametoindex(name.substr(0, colon).c_str());
        }
        return false;
    });
    return index;
}

}  // namespace brenik
