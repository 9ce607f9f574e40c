// Which endpoints hear a datagram: broadcasts to 255.255.255.255 and to a subnet broadcast
// address reach the endpoints on the receiving interface (of that subnet) exactly once, also
// where the system refuses to tie the broadcast sockets to an interface. Private network
// namespaces only.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/event_loop.h"
#include "net/udp_endpoint.h"
#include "tests/support/net_lab.h"

namespace {
// While set, SO_BINDTODEVICE fails as it does on kernels that reserve it to privileged
// programs. This executable's own definition takes the place of the C library's.
std::atomic<bool> gRefuseBindToDevice{false};
}  // namespace

extern "C" int setsockopt(int fd, int level, int name, const void* value,
                          socklen_t length) noexcept {
    using Real = int (*)(int, int, int, const void*, socklen_t);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "setsockopt"));
    if (gRefuseBindToDevice && level == SOL_SOCKET && name == SO_BINDTODEVICE) {
        errno = EPERM;
        return -1;
    }
    return real(fd, level, name, value, length);
}

namespace brenik {
namespace {

using test::NetLab;
using namespace std::chrono_literals;

// Sends one datagram from host `host` (its interface `<host>0`, address `from`) to `to`:1500.
bool SendFromHost(const NetLab& lab, char host, const std::string& from, const std::string& to,
                  std::uint8_t tag) {
    bool ok = false;
    std::thread t([&] {
        int ns = open(("/run/netns/" + lab.HostNs(host)).c_str(), O_RDONLY | O_CLOEXEC);
        if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) return;
        close(ns);
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
        const std::string dev = std::string(1, host) + "0";
        setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, dev.c_str(),
                   static_cast<socklen_t>(dev.size() + 1));
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &sa.sin_addr);
        sockaddr_in da{};
        da.sin_family = AF_INET;
        da.sin_port = htons(ConfigPort);
        inet_pton(AF_INET, to.c_str(), &da.sin_addr);
        std::uint8_t byte = tag;
        ok = bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
             sendto(fd, &byte, 1, 0, reinterpret_cast<sockaddr*>(&da), sizeof da) == 1;
        close(fd);
    });
    t.join();
    return ok;
}

TEST(EndpointDelivery, BroadcastsReachTheEndpointsOfTheirInterfaceOnce) {
    std::string why = test::NetLabUnavailableReason();
    if (!why.empty()) GTEST_SKIP() << "no private network lab: " << why;
    // t0 holds two subnets, t1 a third; host a is on t0's switch, host c on t1's.
    NetLab lab({"10.71.1.1/24", "10.71.2.1/24"}, {"10.72.1.1/24"},
               {{'a', 0, "10.71.1.10/24"}, {'c', 1, "10.72.1.10/24"}});
    const std::vector<std::string> locals = {"10.71.1.1", "10.71.2.1", "10.72.1.1"};
    const std::vector<std::string> subnets = {"10.71.1.255", "10.71.2.255", "10.72.1.255"};

    struct Row {
        const char* name;
        char host;
        std::string from, to;
        std::multiset<std::string> heardBy;
    } rows[] = {
        {"broadcast on t0", 'a', "10.71.1.10", "255.255.255.255", {"10.71.1.1", "10.71.2.1"}},
        {"subnet broadcast on t0", 'a', "10.71.1.10", "10.71.1.255", {"10.71.1.1"}},
        {"unicast on t0", 'a', "10.71.1.10", "10.71.1.1", {"10.71.1.1"}},
        {"broadcast on t1", 'c', "10.72.1.10", "255.255.255.255", {"10.72.1.1"}},
        {"subnet broadcast on t1", 'c', "10.72.1.10", "10.72.1.255", {"10.72.1.1"}},
    };

    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "interface tie refused" : "interface tie made");
        lab.EnterTool();
        EventLoop loop;
        std::map<int, std::multiset<std::string>> heard;  // tag -> local addresses
        std::vector<std::unique_ptr<UdpEndpoint>> endpoints;
        gRefuseBindToDevice = refuse;
        for (std::size_t i = 0; i < locals.size(); ++i) {
            endpoints.push_back(std::make_unique<UdpEndpoint>(
                locals[i], loop, [&heard](ByteView data, const UdpBinding& b) {
                    if (data.size() == 1) heard[data[0]].insert(b.LocalIp);
                }));
            endpoints.back()->Open();
            EXPECT_EQ(endpoints.back()->BoundToDevice(), !refuse) << locals[i];
            EXPECT_EQ(endpoints.back()->SubnetBroadcast(), subnets[i]) << locals[i];
        }
        gRefuseBindToDevice = false;
        lab.Leave();

        for (std::size_t r = 0; r < std::size(rows); ++r)
            ASSERT_TRUE(SendFromHost(lab, rows[r].host, rows[r].from, rows[r].to,
                                     static_cast<std::uint8_t>(r)))
                << rows[r].name;
        loop.RunFor(300);
        for (std::size_t r = 0; r < std::size(rows); ++r)
            EXPECT_EQ(heard[static_cast<int>(r)], rows[r].heardBy) << rows[r].name;
        lab.EnterTool();
        endpoints.clear();
        lab.Leave();
    }
}

}  // namespace
}  // namespace brenik
