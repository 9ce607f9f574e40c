// Local IPv4 addresses on Windows: the host name resolved to its IPv4 addresses, in the
// resolver's order, at most kMaxLocalIps; the adapters' addresses only when that gives
// nothing but loopback.
#include "net/local_ips.h"

// winsock2.h first: the other network headers need it.
#include <winsock2.h>

#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "net/win32/winsock.h"

namespace brenik {

namespace win32 {

// The static local runs WSAStartup only on the first call, and C++ makes that initialisation
// thread-safe; every later call returns the same result, so a failed start is never retried.
bool StartWinsock() {
    static const bool ok = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ok;
}

}  // namespace win32

namespace {

// Returns an empty string when inet_ntop fails.
std::string Text(const in_addr& a) {
    char buf[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &a, buf, sizeof buf) != nullptr ? std::string(buf) : std::string();
}

bool IsLoopback(const in_addr& a) {
    return (ntohl(a.s_addr) >> 24) == 127;
}

// The adapters (GetAdaptersAddresses), walked with `visit(adapter, unicast)` for each IPv4
// unicast address of an adapter that is up.
template <typename Visit>
bool ForEachAdapterIpv4(Visit visit) {
    // On ERROR_BUFFER_OVERFLOW, GetAdaptersAddresses writes the size it needs into `size`, so the
    // next try resizes to that; after four overflows the walk reports failure.
    ULONG size = 16 * 1024;
    std::vector<std::uint8_t> buf;
    ULONG r = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 4 && r == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buf.resize(size);
        r = GetAdaptersAddresses(
            AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
            nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()), &size);
    }
    if (r != NO_ERROR) return false;
    for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()); a; a = a->Next) {
        if (a->OperStatus != IfOperStatusUp) continue;
        for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
            if (u->Address.lpSockaddr == nullptr || u->Address.lpSockaddr->sa_family != AF_INET)
                continue;
            // A visitor returning false ends the walk early, which still counts as success.
            if (!visit(*a, *u)) return true;
        }
    }
    return true;
}

const in_addr& AddrOf(const IP_ADAPTER_UNICAST_ADDRESS& u) {
    return reinterpret_cast<const sockaddr_in*>(u.Address.lpSockaddr)->sin_addr;
}

}  // namespace

int GetLocalIpList(std::vector<std::string>& list) {
    if (!win32::StartWinsock()) return 0;
    std::vector<std::string> found;
    bool onlyLoopback = true;
    char host[256] = {};
    if (gethostname(host, sizeof host) == 0) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* res = nullptr;
        if (getaddrinfo(host, nullptr, &hints, &res) == 0) {
            for (addrinfo* a = res; a != nullptr; a = a->ai_next) {
                // Stops at kMaxLocalIps, in the resolver's order.
                if (found.size() >= static_cast<std::size_t>(kMaxLocalIps)) break;
                const in_addr& addr = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
                if (!IsLoopback(addr)) onlyLoopback = false;
                found.push_back(Text(addr));
            }
            freeaddrinfo(res);
        }
    }
    // Also true when gethostname or getaddrinfo fails or resolves to nothing, so the adapters are
    // then asked.
    if (onlyLoopback) {
        // The adapters' addresses, loopback left out: the host name gave that already, and it
        // is kept only when the adapters have nothing else.
        std::vector<std::string> adapters;
        const bool ok = ForEachAdapterIpv4(
            [&adapters](const IP_ADAPTER_ADDRESSES& a, const IP_ADAPTER_UNICAST_ADDRESS& u) {
                // Once the cap is reached, returning false stops the adapter walk.
                if (adapters.size() >= static_cast<std::size_t>(kMaxLocalIps)) return false;
                const std::string ip = Text(AddrOf(u));
                if (a.IfType != IF_TYPE_SOFTWARE_LOOPBACK && !IsLoopback(AddrOf(u)) &&
                    std::find(adapters.begin(), adapters.end(), ip) == adapters.end())
                    adapters.push_back(ip);
                return true;
            });
        // When the walk fails or yields only loopback, `found` keeps the host-name result, which
        // may be loopback only or empty.
        if (ok && !adapters.empty()) found = std::move(adapters);
    }
    // With nothing found, returns 0 and leaves `list` as it was; otherwise `list` is replaced.
    if (found.empty()) return 0;
    list = std::move(found);
    return static_cast<int>(list.size());
}

unsigned InterfaceIndexOf(const std::string& ip) {
    return LocalAddressInfoOf(ip).InterfaceIndex;
}

// Returns a default LocalAddressInfo when `ip` is not IPv4 or belongs to no up adapter; the first
// matching address ends the walk.
LocalAddressInfo LocalAddressInfoOf(const std::string& ip) {
    LocalAddressInfo info;
    in_addr want{};
    if (inet_pton(AF_INET, ip.c_str(), &want) != 1) return info;
    ForEachAdapterIpv4([&](const IP_ADAPTER_ADDRESSES& a, const IP_ADAPTER_UNICAST_ADDRESS& u) {
        if (AddrOf(u).s_addr != want.s_addr) return true;
        info.InterfaceIndex = a.IfIndex;
        const unsigned prefix = u.OnLinkPrefixLength;
        // A /31 or /32 prefix has no broadcast address, and loopback and PPP links are skipped.
        const bool broadcastable =
            a.IfType != IF_TYPE_SOFTWARE_LOOPBACK && a.IfType != IF_TYPE_PPP && prefix < 31;
        if (broadcastable) {
            const std::uint32_t host = ntohl(want.s_addr);
            const std::uint32_t mask = prefix == 0 ? 0 : ~0u << (32 - prefix);
            in_addr b{};
            b.s_addr = htonl(host | ~mask);
            // An all-ones result, as from prefix 0, leaves SubnetBroadcast empty.
            if (b.s_addr != INADDR_BROADCAST) info.SubnetBroadcast = Text(b);
        }
        return false;
    });
    return info;
}

}  // namespace brenik
