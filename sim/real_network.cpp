#include "sim/real_network.h"

#include <dirent.h>
#include <net/if.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace brenik::sim {

namespace {

constexpr unsigned long kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned long kRouteReject = 0x0200;  // RTF_REJECT
// The machine's own network namespace always has this inode number (PROC_NET_INIT_INO);
// it tells it apart where /proc/1/ns/net may not be looked at.
constexpr ino_t kMachineNamespaceInode = 0xEFFFFFF9U;

std::string ReadText(const char* path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void AddOnce(std::vector<std::string>& list, const std::string& name) {
    if (name.empty() || name == "lo") return;
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Named namespaces made by "ip netns add" are bind mounts under /run/netns.
bool InNamedNamespace(const struct stat& self) {
    DIR* d = ::opendir("/run/netns");
    if (d == nullptr) return false;
    bool found = false;
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        const std::string path = std::string("/run/netns/") + e->d_name;
        if (::stat(path.c_str(), &st) == 0 && SameFile(st, self)) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

std::string Join(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
}

}  // namespace

std::vector<std::string> DefaultRouteInterfacesV4(const std::string& routeText) {
    // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT (hex fields)
    std::vector<std::string> out;
    std::istringstream lines(routeText);
    std::string line;
    std::getline(lines, line);  // header
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string iface, dest, gateway, flags, refcnt, use, metric, mask;
        if (!(f >> iface >> dest >> gateway >> flags >> refcnt >> use >> metric >> mask)) continue;
        const unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
        if (std::strtoul(dest.c_str(), nullptr, 16) != 0 ||
            std::strtoul(mask.c_str(), nullptr, 16) != 0 || (fl & kRouteUp) == 0 ||
            (fl & kRouteReject) != 0) {
            continue;
        }
        AddOnce(out, iface);
    }
    return out;
}

std::vector<std::string> DefaultRouteInterfacesV6(const std::string& routeText) {
    // dest prefix-len source source-len next-hop metric refcnt use flags iface (no header)
    std::vector<std::string> out;
    std::istringstream lines(routeText);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string dest, plen, src, slen, hop, metric, refcnt, use, flags, iface;
        if (!(f >> dest >> plen >> src >> slen >> hop >> metric >> refcnt >> use >> flags >> iface))
            continue;
        const unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
        if (dest.find_first_not_of('0') != std::string::npos ||
            std::strtoul(plen.c_str(), nullptr, 16) != 0 || (fl & kRouteUp) == 0 ||
            (fl & kRouteReject) != 0) {
            continue;
        }
        AddOnce(out, iface);
    }
    return out;
}

NetworkPlace CurrentNetworkPlace() {
    NetworkPlace place;
    struct stat self {
    }, machine{};
    if (::stat("/proc/self/ns/net", &self) == 0) {
        if (self.st_ino == kMachineNamespaceInode) {
            place.ns = NetworkPlace::Namespace::Machine;
        } else if (::stat("/proc/1/ns/net", &machine) == 0) {
            place.ns = SameFile(self, machine) ? NetworkPlace::Namespace::Machine
                                               : NetworkPlace::Namespace::Private;
        } else if (InNamedNamespace(self)) {
            place.ns = NetworkPlace::Namespace::Private;
        }
    }
    // Asked of the kernel for this namespace (/sys/class/net may show another one's).
    if (struct if_nameindex* names = ::if_nameindex()) {
        for (struct if_nameindex* n = names; n->if_index != 0; ++n)
            AddOnce(place.interfaces, n->if_name);
        ::if_freenameindex(names);
        std::sort(place.interfaces.begin(), place.interfaces.end());
    }
    place.defaultRouteInterfaces = DefaultRouteInterfacesV4(ReadText("/proc/net/route"));
    for (const auto& i : DefaultRouteInterfacesV6(ReadText("/proc/net/ipv6_route")))
        AddOnce(place.defaultRouteInterfaces, i);
    return place;
}

std::string RealNetworkRefusal(const NetworkPlace& place) {
    const char* why =
        "The simulated modules answer search broadcasts on every interface here, so on a real "
        "network they would pose as modules to every configuration tool on it.";
    const char* how =
        "Run it inside a private network namespace (for example: ip netns add lab; ip netns "
        "exec lab brenik-sim ...), with the configuration tool in a second namespace linked to "
        "it (scripts/lan-lab.sh in the source tree builds such a lab), or give "
        "--allow-real-network if that is really meant.";
    std::string where;
    if (!place.defaultRouteInterfaces.empty()) {
        where = "a default route leaves by " + Join(place.defaultRouteInterfaces) +
                ", so this network reaches beyond this machine.";
    } else if (place.ns == NetworkPlace::Namespace::Machine) {
        where = "it runs in the machine's own network namespace.";
    } else if (place.ns == NetworkPlace::Namespace::Unknown && !place.interfaces.empty()) {
        where =
            "it cannot tell whether this is a private network namespace, and it has the "
            "interfaces " +
            Join(place.interfaces) + ".";
    } else {
        return {};
    }
    return std::string("refusing to start the LAN simulator: ") + where + "\n" + why + "\n" + how;
}

}  // namespace brenik::sim
