// The LAN simulator refuses to answer on a real network: the route tables it reads, the
// decision, and the program itself in a private namespace that has a default route.
#include <gtest/gtest.h>

#include <filesystem>

#include "sim/real_network.h"
#include "tests/support/net_lab.h"

namespace brenik::sim {
namespace {

using Strings = std::vector<std::string>;

// Column header in the layout of the Linux IPv4 route table text; every IPv4 case starts with it,
// so a table holding only this line has no routes at all.
const char* kV4Header =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// Each case feeds one IPv4 text and one IPv6 text to their parsers and expects the names of the
// interfaces that carry a default route.
TEST(SimRealNetwork, DefaultRoutesFromTheRouteTables) {
    struct Row {
        const char* name;
        std::string v4, v6;
        Strings want;
    };
    // Each case changes one thing: the subnet rows have a nonzero destination or prefix, so they
    // are no default route; the rejecting row and the loopback row have a default destination yet
    // must be dropped; the down row matches the gateway row except that its flags lack the lowest
    // (up) bit.
    const Row rows[] = {
        {"no routes", kV4Header, "", {}},
        {"subnet routes only",
         std::string(kV4Header) + "a0\t0047470A\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
         "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 "
         "00000000000000000000000000000000 00000100 00000001 00000000 00000001 a0\n",
         {}},
        {"IPv4 default route via a gateway",
         std::string(kV4Header) + "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
         "",
         {"eth0"}},
        {"IPv6 default route",
         kV4Header,
         "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
         "fe800000000000000000000000000001 00000400 00000001 00000000 00000003 wlan0\n",
         {"wlan0"}},
        {"rejecting default route and loopback left out",
         std::string(kV4Header) + "eth1\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n",
         "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
         "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200 lo\n",
         {}},
        {"route that is down left out",
         std::string(kV4Header) + "eth2\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n",
         "",
         {}},
    };
    for (const auto& r : rows) {
        Strings got = DefaultRouteInterfacesV4(r.v4);
        // The IPv6 names are appended after the IPv4 ones, so the expected list must keep that
        // order when a case has both.
        for (const auto& i : DefaultRouteInterfacesV6(r.v6)) got.push_back(i);
        EXPECT_EQ(got, r.want) << r.name;
    }
}

// RealNetworkRefusal gives an empty string where the simulator may run and a message otherwise;
// the place holds the namespace kind, its interfaces and the interfaces with a default route, as
// the expected messages show.
TEST(SimRealNetwork, RefusesWhereItCouldReachARealNetwork) {
    using Ns = NetworkPlace::Namespace;
    struct Row {
        const char* name;
        NetworkPlace place;
        const char* says;  // nullptr: it may run
    };
    // Only two rows may run: a private namespace without a default route, and an unknown namespace
    // with no interface beyond loopback; the machine's own namespace is refused even with loopback
    // only.
    const Row rows[] = {
        {"private namespace of a lab", {Ns::Private, {"a0"}, {}}, nullptr},
        {"private namespace with loopback only", {Ns::Private, {}, {}}, nullptr},
        {"private namespace with a default route",
         {Ns::Private, {"a0"}, {"a0"}},
         "a default route leaves by a0"},
        {"machine's own namespace without a default route",
         {Ns::Machine, {"eth0"}, {}},
         "machine's own network namespace"},
        {"machine's own namespace with loopback only",
         {Ns::Machine, {}, {}},
         "machine's own network namespace"},
        {"unknown namespace with interfaces",
         {Ns::Unknown, {"eth0", "eth1"}, {}},
         "interfaces eth0, eth1"},
        {"unknown namespace with loopback only", {Ns::Unknown, {}, {}}, nullptr},
    };
    for (const auto& r : rows) {
        const std::string refusal = RealNetworkRefusal(r.place);
        if (r.says == nullptr) {
            EXPECT_EQ(refusal, "") << r.name;
            continue;
        }
        // Each refusal must name its cause, the flag that overrides it and the risk of posing as
        // modules, so the user sees both why and how to go on.
        EXPECT_NE(refusal.find(r.says), std::string::npos) << r.name << ": " << refusal;
        EXPECT_NE(refusal.find("--allow-real-network"), std::string::npos) << r.name;
        EXPECT_NE(refusal.find("pose as modules"), std::string::npos) << r.name;
    }
}

// Runs the real binary inside a lab host after giving that host a default route; the test is
// skipped where no private network lab can be built.
TEST(SimRealNetwork, ProgramRefusesANamespaceWithADefaultRouteUnlessAllowed) {
    const std::string why = test::NetLabUnavailableReason();
    if (!why.empty()) GTEST_SKIP() << "no private network lab: " << why;
    test::NetLab lab;
    const std::string sim = test::BinDir() + "sim/brenik-sim";
    std::string out, err;
    // The lab's hosts have no default route: the simulator runs there (the other lab tests).
    ASSERT_EQ(lab.Run(lab.HostNs('a'), {"ip", "route", "add", "default", "via", "10.71.1.1"}), 0);
    // Exit status 1 is the refusal; out and err are captured so the message can be checked.
    EXPECT_EQ(
        lab.Run(lab.HostNs('a'), {sim, "lan", "--state", lab.TempDir() + "/x.json"}, &out, &err),
        1);
    EXPECT_NE(err.find("default route leaves by a0"), std::string::npos) << err;
    // The refusal leaves no state file behind at the path given with --state.
    EXPECT_FALSE(std::filesystem::exists(lab.TempDir() + "/x.json"));
    // Still only inside the lab: the flag lets it answer there.
    lab.StartSim('a', {"--allow-real-network"});
}

}  // namespace
}  // namespace brenik::sim
