// A new module IP that another host on the link answers for: set and apply refuse it before
// anything is sent, naming the host's MAC, unless --allow-ip-in-use; addresses of heard modules
// are left to the search's own checks, and unchanged or off-link IPs are not probed. The host
// is a namespace of its own holding the address (its kernel answers ARP and echo).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "net/address_probe.h"
#include "protocol/encoding.h"
#include "sim/sim_state.h"
#include "tests/support/net_lab.h"
#include "tests/support/text_checks.h"

namespace brenik {
namespace {

using namespace brenik::test;

constexpr const char* kHostMac = "52:54:00:12:34:56";
constexpr const char* kHeld = "10.71.1.77";  // the plain host's address

// The tool on 10.71.1.1/24; host 'a' runs the simulated modules, host 'h' holds kHeld.
struct Lab {
    NetLab lab{{"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}, {'h', 0, "10.71.1.77/24"}}};
    std::string state;
    std::string out, err;

    explicit Lab(int modules = 4) {
        if (lab.Run(lab.HostNs('h'), {"ip", "link", "set", "h0", "address", kHostMac}) != 0)
            throw std::runtime_error("cannot set the host's MAC");
        // Modules ...A01, ...A02, ... at 10.71.1.100, 10.71.1.101, ...
        state = lab.StartSim('a', {"--count", std::to_string(modules), "--mac-base", "024254007A01",
                                   "--ip-base", "10.71.1.100", "--restart-ms", "100"});
    }
    int Ctl(std::vector<std::string> args) {
        args.insert(args.begin(), BinDir() + "cli/brenikctl");
        return lab.Run(lab.ToolNs(), args, &out, &err);
    }
    std::string IpOf(const std::string& mac) {
        return IpBytesToText(sim::ReadStateModule(state, mac)->Params.ModuleIP);
    }
    std::string Plan(const std::string& text) {
        const std::string path = lab.TempDir() + "/plan.csv";
        std::ofstream(path) << text;
        return path;
    }
};

TEST(NewIpProbe, SetRefusesAnIpAnotherHostHolds) {
    SKIP_WITHOUT_LAB();
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after set --mac 024254007A01
        int code;
        std::string says;   // in stdout + stderr
        std::string ipNow;  // the module's IP afterwards
    };
    const std::string refusal =
        std::string(kHeld) + " is in use by another host (MAC " + kHostMac + ")";
    const Case cases[] = {
        {"held by a plain host: refused, with its MAC",
         {"--module-ip", kHeld},
         1,
         refusal,
         "10.71.1.100"},
        {"the dry run gives the same verdict",
         {"--module-ip", kHeld, "--dry-run"},
         1,
         refusal,
         "10.71.1.100"},
        {"held by a module the search heard: the existing check",
         {"--module-ip", "10.71.1.103"},
         1,
         "10.71.1.103 is already used by module 024254007A04",
         "10.71.1.100"},
        {"the same IP as now: not probed, said with --verbose",
         {"--module-ip", "10.71.1.100", "--dest-port", "4321", "--verbose"},
         0,
         "module IP 10.71.1.100 is the IP the module holds: not probed",
         "10.71.1.100"},
        {"a free IP goes ahead",
         {"--module-ip", "10.71.1.78", "--verbose"},
         0,
         "module IP 10.71.1.78: no host answered within 300 ms (probed through 10.71.1.1)",
         "10.71.1.78"},
        {"outside every local subnet: not probed, said with --verbose",
         {"--module-ip", "10.99.0.5", "--verbose"},
         0,
         "module IP 10.99.0.5 lies outside every local subnet: not probed",
         "10.99.0.5"},
        {"an address of this computer: refused",
         {"--module-ip", "10.71.1.1"},
         1,
         "10.71.1.1 is an address of this computer; nothing sent",
         "10.99.0.5"},
        {"--allow-ip-in-use writes it",
         {"--module-ip", kHeld, "--allow-ip-in-use"},
         0,
         "Verified",
         kHeld},
    };
    Lab l;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"set", "--mac", "024254007A01", "--wait", "400"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(l.Ctl(args), c.code) << l.out << l.err;
        EXPECT_TRUE(Has(l.out + l.err, c.says)) << l.out << l.err;
        EXPECT_EQ(l.IpOf("024254007A01"), c.ipNow);
    }
}

// Every row's new IP probed at once: the held one fails its row (and a row that waits for
// it), the others go ahead; the dry run says the same.
TEST(NewIpProbe, ApplyFailsTheRowsWhoseIpAnotherHostHolds) {
    SKIP_WITHOUT_LAB();
    Lab l(6);
    // A01 -> the host's IP: fails. A02 -> A03's IP while A03 moves to a free IP: ordered, goes
    // ahead. A04 -> A01's IP, which A01 keeps now that its row failed: not sent. A06 -> the IP
    // of A05, which is not in the plan: the search's own check.
    const std::string plan = l.Plan(
        "mac,module_ip\n"
        "024254007A01,10.71.1.77\n"
        "024254007A02,10.71.1.102\n"
        "024254007A03,10.71.1.90\n"
        "024254007A04,10.71.1.100\n"
        "024254007A06,10.71.1.104\n");
    const std::vector<std::string> says = {
        "024254007A01 (10.71.1.100): FAILED: 10.71.1.77 is in use by another host (MAC " +
            std::string(kHostMac) + ")",
        "024254007A04 (10.71.1.103): FAILED: not sent: module IP 10.71.1.100 is still used by "
        "module 024254007A01",
        "024254007A06 (10.71.1.105): FAILED: module IP 10.71.1.104 is already used by module "
        "024254007A05, which is not in the plan",
        "3 failed: 024254007A01 024254007A04 024254007A06"};
    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry run" : "run");
        std::vector<std::string> args = {"apply", plan, "--wait", "400", "--verbose"};
        if (dryRun) args.push_back("--dry-run");
        EXPECT_EQ(l.Ctl(args), 1) << l.out << l.err;
        for (const std::string& s : says) EXPECT_TRUE(Has(l.out, s)) << s << "\n" << l.out;
        EXPECT_TRUE(Has(l.err,
                        "024254007A02 (10.71.1.101): module IP 10.71.1.102 is held by a "
                        "module the search heard: not probed"))
            << l.err;
    }
    EXPECT_EQ(l.IpOf("024254007A01"), "10.71.1.100");
    EXPECT_EQ(l.IpOf("024254007A02"), "10.71.1.102");
    EXPECT_EQ(l.IpOf("024254007A03"), "10.71.1.90");
    EXPECT_EQ(l.IpOf("024254007A04"), "10.71.1.103");

    // Overridden: the row goes ahead.
    const std::string back = l.Plan("mac,module_ip\n024254007A01,10.71.1.77\n");
    EXPECT_EQ(l.Ctl({"apply", back, "--wait", "400", "--allow-ip-in-use"}), 0) << l.out << l.err;
    EXPECT_EQ(l.IpOf("024254007A01"), kHeld);
}

// The probe itself: a held address answers with the host's link address, a free one does not,
// both asked at once within the bounded wait.
TEST(NewIpProbe, ProbeAnswersWithTheHoldersMac) {
    SKIP_WITHOUT_LAB();
    NetLab lab({"10.71.1.1/24"}, {}, {{'h', 0, "10.71.1.77/24"}});
    ASSERT_EQ(lab.Run(lab.HostNs('h'), {"ip", "link", "set", "h0", "address", kHostMac}), 0);
    lab.EnterTool();
    const AddressProbeRun run =
        ProbeAddresses({{"10.71.1.77", "10.71.1.1"}, {"10.71.1.78", "10.71.1.1"}}, 300);
    lab.Leave();
    ASSERT_TRUE(run.ran) << run.why;
    ASSERT_EQ(run.answers.size(), 2u);
    EXPECT_TRUE(run.answers[0].answered);
    EXPECT_EQ(run.answers[0].mac, kHostMac);
    EXPECT_FALSE(run.answers[1].answered);
    EXPECT_EQ(run.answers[1].mac, "");
}

}  // namespace
}  // namespace brenik
