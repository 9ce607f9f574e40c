// Whether the LAN simulator would answer on a real network. It answers broadcasts on every
// interface of the network namespace it runs in, so started by accident on the machine's own
// network it would pose as modules there. It runs only where that cannot happen: a network
// namespace other than the machine's, with no default route; --allow-real-network overrides.
#pragma once

#include <string>
#include <vector>

namespace brenik::sim {

// What the simulator knows of the network namespace it runs in.
struct NetworkPlace {
    enum class Namespace { Private, Machine, Unknown };
    Namespace ns = Namespace::Unknown;
    std::vector<std::string> interfaces;              // every interface but loopback
    std::vector<std::string> defaultRouteInterfaces;  // interfaces a default route leaves by
};

// Interfaces named by usable default routes in the text of /proc/net/route (IPv4) and
// /proc/net/ipv6_route (IPv6); rejecting routes and loopback are left out.
std::vector<std::string> DefaultRouteInterfacesV4(const std::string& routeText);
std::vector<std::string> DefaultRouteInterfacesV6(const std::string& routeText);

// The namespace, interfaces and default routes of the calling process.
NetworkPlace CurrentNetworkPlace();

// Why the simulator must not run at `place`; empty when it may. A namespace that cannot be
// told apart from the machine's (no permission to look) counts as private only while it has
// no interface but loopback.
std::string RealNetworkRefusal(const NetworkPlace& place);

}  // namespace brenik::sim
