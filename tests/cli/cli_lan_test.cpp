// brenikctl against simulated modules in private network namespaces: writes are reported as
// done only when they happened, values are checked before anything is sent, searches survive
// a lost request and a module's restart, and plans are carried out module by module.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "params/param_form.h"
#include "protocol/encoding.h"
#include "protocol/frames.h"
#include "sim/sim_state.h"
#include "tests/support/net_lab.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_checks.h"

namespace brenik {
namespace {

using namespace brenik::test;

const std::string kX = "024254001A01", kY = "024254001C01";

std::vector<std::string> Sim(const std::string& mac, const std::string& ip,
                             std::vector<std::string> more = {}) {
    std::vector<std::string> a = {"--count", "1", "--mac-base", mac, "--ip-base", ip};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

std::optional<sim::ModuleState> SimModule(const std::string& stateFile, const std::string& mac) {
    return sim::ReadStateModule(stateFile, mac);
}

struct Ctl {
    explicit Ctl(NetLab& l) : lab(l) {}
    NetLab& lab;
    std::string out, err;
    int operator()(std::vector<std::string> args) {
        args.insert(args.begin(), BinDir() + "cli/brenikctl");
        return lab.Run(lab.ToolNs(), args, &out, &err);
    }
};

std::string PlanFile(NetLab& lab, const std::string& name, const std::string& text) {
    const std::string path = lab.TempDir() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// Two segments with one module each, both at the factory IP: the set reaches the module whose
// MAC was named, through the card that heard it; the other stays untouched.
TEST(CtlFleet, SharedIpOnTwoSegmentsWritesTheNamedModuleOnly) {
    SKIP_WITHOUT_LAB();
    NetLab lab;
    const std::string stateA = lab.StartSim('a', Sim(kX, "192.168.0.7"));
    const std::string stateC = lab.StartSim('c', Sim(kY, "192.168.0.7"));
    Ctl ctl(lab);

    ASSERT_EQ(ctl({"set", "--mac", kY, "--dest-port", "4321"}), 0) << ctl.out << ctl.err;
    EXPECT_TRUE(Has(ctl.out, "Verified")) << ctl.out;
    EXPECT_TRUE(Has(ctl.out, "10.72.1.1")) << ctl.out;
    EXPECT_EQ(SimModule(stateC, kY)->Params.DePort, 4321);
    EXPECT_EQ(SimModule(stateA, kX)->Params.DePort, DefaultModuleParams().DePort);

    // Chosen by the shared IP: refused, naming both.
    EXPECT_EQ(ctl({"set", "--ip", "192.168.0.7", "--dest-port", "1"}), 1);
    EXPECT_TRUE(Has(ctl.err, kX) && Has(ctl.err, kY)) << ctl.err;

    // The search lists each once, sorted, and says where it looked.
    ASSERT_EQ(ctl({"search", "--expect", "2"}), 0) << ctl.err;
    EXPECT_EQ(Count(ctl.out, "192.168.0.7"), 2) << ctl.out;
    EXPECT_TRUE(Has(ctl.err, "searched from")) << ctl.err;
    EXPECT_TRUE(Has(ctl.err, "is used by 2 modules")) << ctl.err;
}

// An IP is taken only on the local network that heard the module: a module behind the other
// card may hold it (they never meet), one behind the same card may not (named, with the card).
TEST(CtlFleet, AnIpHeldBehindAnotherCardIsNoConflict) {
    SKIP_WITHOUT_LAB();
    NetLab lab;
    const std::string kZ = "024254001B01";
    const std::string stateA = lab.StartSim('a', Sim(kX, "10.71.1.100", {"--restart-ms", "100"}));
    const std::string stateB = lab.StartSim('b', Sim(kZ, "10.79.0.100"));
    const std::string stateC = lab.StartSim('c', Sim(kY, "192.168.0.7", {"--restart-ms", "100"}));
    Ctl ctl(lab);
    auto ipOf = [](const std::string& state, const std::string& mac) {
        return IpBytesToText(SimModule(state, mac)->Params.ModuleIP);
    };

    // A swap across the cards is no ring: each takes an IP only the other network uses.
    const std::string swap = PlanFile(
        lab, "swap.csv", "mac,module_ip\n" + kX + ",192.168.0.7\n" + kY + ",10.71.1.100\n");
    EXPECT_EQ(ctl({"apply", swap}), 0) << ctl.out << ctl.err;
    EXPECT_TRUE(Has(ctl.out, "2 done")) << ctl.out;
    EXPECT_EQ(ipOf(stateA, kX), "192.168.0.7");
    EXPECT_EQ(ipOf(stateC, kY), "10.71.1.100");

    // The factory IP, which the module behind the first card now holds.
    EXPECT_EQ(ctl({"reset", "--mac", kY}), 0) << ctl.out << ctl.err;
    EXPECT_EQ(ipOf(stateC, kY), "192.168.0.7");

    // Behind the same card: refused by set, reset and apply, naming the holder and the card.
    const std::string taken = PlanFile(lab, "taken.csv", "mac,module_ip\n" + kZ + ",192.168.0.7\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"set", "--mac", kZ, "--module-ip", "192.168.0.7"},
          {"reset", "--mac", kZ},
          {"apply", taken}}) {
        SCOPED_TRACE(args.front());
        EXPECT_EQ(ctl(args), 1) << ctl.out << ctl.err;
        EXPECT_TRUE(Has(ctl.out + ctl.err, "192.168.0.7 is already used by module " + kX))
            << ctl.out << ctl.err;
        EXPECT_TRUE(Has(ctl.out + ctl.err, "on the same local network (through 10.71."))
            << ctl.out << ctl.err;
    }
    EXPECT_EQ(ipOf(stateB, kZ), "10.79.0.100");
}

// What a write reports: never "done" unless the module reports the values afterwards.
TEST(CtlFleet, WritesAreReportedAsTheyHappened) {
    SKIP_WITHOUT_LAB();
    struct Case {
        const char* name;
        std::vector<std::string> sim;
        std::vector<std::string> args;
        int code;
        std::string says;    // in stdout + stderr
        bool applied;        // the module holds dest port 4321 afterwards
        bool frameReceived;  // the simulator saw a set frame
    };
    const Case cases[] = {
        {"plain set, verified", {}, {"--dest-port", "4321"}, 0, "Verified", true, true},
        {"wrong set code",
         {"--set-code", "111111"},
         {"--dest-port", "4321"},
         1,
         "set code",
         false,
         true},
        {"set code given",
         {"--set-code", "111111"},
         {"--dest-port", "4321", "--set-code", "111111"},
         0,
         "Verified",
         true,
         true},
        {"not verified",
         {},
         {"--dest-port", "4321", "--no-verify"},
         4,
         "not confirmed",
         true,
         true},
        {"nothing to change", {}, {"--dest-port", "8234"}, 0, "nothing to change", false, false},
        {"dry run",
         {},
         {"--dest-port", "4321", "--dry-run"},
         0,
         "dest_port: 8234 -> 4321",
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}});
        const std::string state = lab.StartSim('a', Sim(kX, "10.71.1.100", c.sim));
        Ctl ctl(lab);
        std::vector<std::string> args = {"set", "--mac", kX};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(ctl(args), c.code) << ctl.out << ctl.err;
        EXPECT_TRUE(Has(ctl.out + ctl.err, c.says)) << ctl.out << ctl.err;
        if (c.code == 1) {
            EXPECT_FALSE(Has(ctl.out, "done.")) << ctl.out;
        }
        // A set sent without verifying may still be on its way to the simulator's state file.
        for (int i = 0; i < 30 && c.applied && SimModule(state, kX)->Params.DePort != 4321; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(SimModule(state, kX)->Params.DePort == 4321, c.applied);
        EXPECT_EQ(Has(lab.SimLog('a'), "received set frame"), c.frameReceived) << lab.SimLog('a');
    }
}

// A set changes only what it names: a module reporting its line byte with bits the tool does not
// model (C3, or 13: a parity type while parity is off) gets them back as they were.
TEST(CtlFleet, SetsKeepTheBitsTheyDoNotName) {
    SKIP_WITHOUT_LAB();
    for (const char* line : {"C3", "13"}) {
        SCOPED_TRACE(line);
        NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}});
        lab.StartSim('a', Sim(kX, "10.71.1.100", {"--line-byte", std::string("0x") + line}));
        Ctl ctl(lab);
        ASSERT_EQ(ctl({"set", "--mac", kX, "--dest-port", "4001", "--dry-run"}), 0) << ctl.err;
        EXPECT_EQ(Count(ctl.out, " -> "), 1) << ctl.out;
        EXPECT_TRUE(Has(ctl.out, " " + std::string(line) + " 00 00 84 ")) << ctl.out;
        // The frame a plan's dry run shows is the one its real run sends.
        const std::string plan = lab.TempDir() + "/plan.csv";
        std::ofstream(plan) << "mac,dest_port\n" << kX << ",4001\n";
        ASSERT_EQ(ctl({"apply", plan, "--dry-run"}), 0) << ctl.out << ctl.err;
        EXPECT_TRUE(Has(ctl.out, " " + std::string(line) + " 00 00 84 ")) << ctl.out;
        ASSERT_EQ(ctl({"set", "--mac", kX, "--dest-port", "4001"}), 0) << ctl.out << ctl.err;
        EXPECT_TRUE(Has(lab.SimLog('a'), "line byte " + std::string(line))) << lab.SimLog('a');
    }
}

// Bad values end the command with exit code 2, naming the option and the rule, before a single
// datagram is sent.
TEST(CtlFleet, BadValuesAreRefusedBeforeAnythingIsSent) {
    SKIP_WITHOUT_LAB();
    NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}});
    lab.StartSim('a', Sim(kX, "10.71.1.100"));
    Ctl ctl(lab);
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {{"set", "--mac", kX, "--module-ip", "10.71.1"}, "--module-ip '10.71.1'"},
        {{"set", "--mac", kX, "--module-ip", "1 92.168.1.5"}, "four decimal numbers"},
        {{"set", "--mac", kX, "--gateway", "10.71.1.256"}, "--gateway"},
        {{"set", "--mac", kX, "--dest-port", "70000"}, "0..65535"},
        {{"set", "--mac", "0000000000FF", "--dest-port", "-1"}, "--dest-port"},
        {{"set", "--mac", kX, "--baud-rate", "16777216"}, "--baud-rate"},
        {{"set", "--mac", kX, "--id", "0x10"}, "--id"},
        {{"set", "--mac", kX, "--work-mode", "tcp"}, "--work-mode"},
        {{"set", "--mac", kX, "--rs485", "yes"}, "on or off"},
        {{"set", "--mac", kX, "--id", "1", "--set-code", "12345"}, "six"},
        {{"set", "--mac", kX}, "parameter options"},
        {{"set", "--ip", "10.71.1.100.1", "--id", "1"}, "--ip"},
        {{"read", "--mac", "0242"}, "MAC"},
        {{"search", "--filter", "10.71.1.0/33"}, "subnet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        EXPECT_EQ(ctl(c.args), 2) << ctl.out << ctl.err;
        EXPECT_TRUE(Has(ctl.err, c.says)) << ctl.err;
    }
    EXPECT_FALSE(Has(lab.SimLog('a'), "received")) << lab.SimLog('a');
}

// A lost search request and a module busy restarting: the search is sent again until it is
// answered.
TEST(CtlFleet, SearchesSurviveLossAndRestarts) {
    SKIP_WITHOUT_LAB();
    NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}});
    const std::string state = lab.StartSim(
        'a', Sim(kX, "10.71.1.100", {"--ignore-searches", "2", "--restart-ms", "1500"}));
    Ctl ctl(lab);
    ASSERT_EQ(ctl({"read", "--mac", "0242.5400.1a01", "--json"}), 0) << ctl.err;
    EXPECT_TRUE(Has(ctl.out, "\"mac\":\"" + kX + "\"")) << ctl.out;
    ASSERT_EQ(ctl({"set", "--mac", kX, "--dest-port", "4001"}), 0) << ctl.out << ctl.err;
    // Right after: the module restarts for 1.5 s; the next set waits for it.
    ASSERT_EQ(ctl({"set", "--mac", kX, "--dest-port", "4002"}), 0) << ctl.out << ctl.err;
    EXPECT_EQ(SimModule(state, kX)->Params.DePort, 4002);

    // A plain search is sent again within its wait too.
    NetLab lossy({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}});
    lossy.StartSim('a', Sim(kY, "10.71.1.100", {"--ignore-searches", "2"}));
    Ctl ctl2(lossy);
    ASSERT_EQ(ctl2({"search", "--wait", "1500", "--quiet"}), 0) << ctl2.err;
    EXPECT_EQ(ctl2.out, kY + "\n");
}

// Two modules answering with one MAC (a copied configuration): nothing is read from or written
// to that MAC, and a set that only one of them took is not reported as done. A new module IP
// that another module already uses is refused before anything is sent.
TEST(CtlFleet, OneMacAnsweredByTwoModulesAndTakenIpsAreRefused) {
    SKIP_WITHOUT_LAB();
    {
        NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}, {'b', 0, "10.71.1.11/24"}});
        const std::string stateA = lab.StartSim('a', Sim(kX, "10.71.1.100"));
        const std::string stateB =
            lab.StartSim('b', Sim(kX, "10.71.1.200", {"--set-code", "111111"}));
        Ctl ctl(lab);
        ASSERT_EQ(ctl({"search", "--wait", "600"}), 0) << ctl.err;
        EXPECT_TRUE(Has(ctl.err, "10.71.1.100, 10.71.1.200") ||
                    Has(ctl.err, "10.71.1.200, 10.71.1.100"))
            << ctl.err;
        EXPECT_TRUE(Has(ctl.err, "two modules may share this MAC")) << ctl.err;
        ASSERT_EQ(ctl({"search", "--wait", "600", "--json"}), 0) << ctl.err;
        EXPECT_TRUE(Has(ctl.out, "\"answers_differ\":true")) << ctl.out;
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"set", "--mac", kX, "--dest-port", "4321"},
              {"set", "--ip", "10.71.1.200", "--dest-port", "4321"},
              {"reset", "--mac", kX},
              {"read", "--mac", kX}}) {
            SCOPED_TRACE(args.front() + " " + args[2]);
            EXPECT_EQ(ctl(args), 1) << ctl.out << ctl.err;
            EXPECT_TRUE(Has(ctl.err, "two modules share this MAC")) << ctl.err;
        }
        EXPECT_FALSE(Has(lab.SimLog('a') + lab.SimLog('b'), "received set frame"));
    }
    {
        // Different values at one IP: the note says that both answered from it.
        NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}, {'b', 0, "10.71.1.11/24"}});
        lab.StartSim('a', Sim(kX, "10.71.1.100"));
        const std::string params = lab.TempDir() + "/params-b.json";
        std::ofstream(params) << "{\"dest_port\":4444}";
        lab.StartSim('b', Sim(kX, "10.71.1.100", {"--params", params}));
        Ctl ctl(lab);
        ASSERT_EQ(ctl({"search", "--wait", "600"}), 0) << ctl.err;
        EXPECT_TRUE(Has(ctl.err, "(both with module IP 10.71.1.100)")) << ctl.err;
    }
    {
        // Identical values: told apart by counting their answers, before anything is sent.
        NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}, {'b', 0, "10.71.1.11/24"}});
        lab.StartSim('a', Sim(kX, "10.71.1.100", {"--restart-ms", "100"}));
        lab.StartSim('b', Sim(kX, "10.71.1.100", {"--set-code", "111111"}));
        Ctl ctl(lab);
        EXPECT_EQ(ctl({"set", "--mac", kX, "--dest-port", "4321"}), 1) << ctl.out << ctl.err;
        EXPECT_FALSE(Has(ctl.out, "done")) << ctl.out;
        EXPECT_TRUE(Has(ctl.err, "two modules answer for MAC " + kX)) << ctl.err;
        EXPECT_FALSE(Has(lab.SimLog('a') + lab.SimLog('b'), "received set frame"));
    }
    {
        NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}});
        const std::string state =
            lab.StartSim('a', {"--count", "2", "--mac-base", kX, "--ip-base", "10.71.1.100"});
        Ctl ctl(lab);
        EXPECT_EQ(ctl({"set", "--mac", kX, "--module-ip", "10.71.1.101"}), 1) << ctl.out;
        EXPECT_TRUE(Has(ctl.err, "10.71.1.101 is already used by module 024254001A02")) << ctl.err;
        EXPECT_FALSE(Has(lab.SimLog('a'), "received set frame")) << lab.SimLog('a');
    }
}

// A second module that answers late (a slow module, or one that missed searches) is heard
// before anything is written: the search before a write listens for its whole wait, and the
// answers for one MAC are counted against the searches sent, also after the write.
TEST(CtlFleet, LateSecondModulesAreHeardBeforeAWrite) {
    SKIP_WITHOUT_LAB();
    struct Case {
        const char* name;
        std::vector<std::string> simA, simB;  // b: none when empty
        std::vector<std::string> args;
        int code;
        std::string says;
        bool sent;  // a set frame went out
    };
    const std::vector<std::string> late = {"--reply-delay-ms", "700"};
    test::TempDir dir;
    const std::string plan = dir / "plan.csv";
    test::WriteFile(plan, "mac,dest_port\n" + kX + ",4777\n");
    const Case cases[] = {
        {"one slow module is one module",
         Sim(kX, "10.71.1.100", late),
         {},
         {"set", "--mac", kX, "--dest-port", "4777"},
         0,
         "Verified",
         true},
        {"a twin 0.7 s late, same values",
         Sim(kX, "10.71.1.100"),
         Sim(kX, "10.71.1.100", late),
         {"set", "--mac", kX, "--dest-port", "4777"},
         1,
         "two modules answer for MAC " + kX,
         false},
        {"a twin 0.9 s late, answering once within the wait",
         Sim(kX, "10.71.1.100"),
         Sim(kX, "10.71.1.100", {"--reply-delay-ms", "900"}),
         {"set", "--mac", kX, "--dest-port", "4777"},
         1,
         "two modules answer for MAC " + kX,
         false},
        {"a twin 0.7 s late is refused to read as well",
         Sim(kX, "10.71.1.100"),
         Sim(kX, "10.71.1.100", late),
         {"read", "--mac", kX},
         1,
         "two modules answer for MAC " + kX,
         false},
        {"a twin 0.7 s late, same values, in a plan",
         Sim(kX, "10.71.1.100"),
         Sim(kX, "10.71.1.100", late),
         {"apply", plan},
         1,
         "two modules answer for MAC " + kX,
         false},
        {"a twin later than the whole wait: both took the set",
         Sim(kX, "10.71.1.100"),
         Sim(kX, "10.71.1.100", {"--reply-delay-ms", "1500"}),
         {"set", "--mac", kX, "--dest-port", "4777"},
         1,
         "two modules took this set",
         true},
        {"the new IP answers 0.7 s late",
         Sim(kX, "10.71.1.100"),
         Sim(kY, "10.71.1.101", late),
         {"set", "--mac", kX, "--module-ip", "10.71.1.101"},
         1,
         "10.71.1.101 is already used by module " + kY,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}, {'b', 0, "10.71.1.11/24"}});
        lab.StartSim('a', c.simA);
        if (!c.simB.empty()) lab.StartSim('b', c.simB);
        Ctl ctl(lab);
        EXPECT_EQ(ctl(c.args), c.code) << ctl.out << ctl.err;
        EXPECT_TRUE(Has(ctl.out + ctl.err, c.says)) << ctl.out << ctl.err;
        if (c.code != 0) {
            EXPECT_FALSE(Has(ctl.out, "done.")) << ctl.out;
        }
        EXPECT_EQ(Has(lab.SimLog('a'), "received set frame"), c.sent) << lab.SimLog('a');
    }
    // Answers of one slow module to the command before arrive in the next one: still one.
    NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}});
    lab.StartSim('a', Sim(kX, "10.71.1.100", {"--reply-delay-ms", "900"}));
    Ctl ctl(lab);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(ctl({"read", "--mac", kX}), 0) << ctl.err;
    }
    EXPECT_EQ(ctl({"set", "--mac", kX, "--dest-port", "4778"}), 0) << ctl.out << ctl.err;
}

// A plan: every present module done, the absent one named, exit code 1; a JSON plan too.
TEST(CtlFleet, ApplyCarriesOutAPlanAndNamesTheFailures) {
    SKIP_WITHOUT_LAB();
    NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}});
    const std::string state =
        lab.StartSim('a', {"--count", "2", "--mac-base", "024254002A01", "--ip-base", "10.71.1.100",
                           "--restart-ms", "100"});
    Ctl ctl(lab);
    const std::string csv = lab.TempDir() + "/plan.csv";
    std::ofstream(csv) << "# new addresses\n"
                          "mac,module_ip,dest-port\n"
                          "02:42:54:00:2a:01,10.71.1.21,4001\n"
                          "0242540000FF,10.71.1.22,4001\n"
                          "02-42-54-00-2a-02,10.71.1.23,\n";
    EXPECT_EQ(ctl({"apply", csv, "--wait", "800"}), 1) << ctl.out << ctl.err;
    EXPECT_TRUE(Has(ctl.out, "0242540000FF: FAILED")) << ctl.out;
    EXPECT_TRUE(Has(ctl.out, "2 done")) << ctl.out;
    EXPECT_TRUE(Has(ctl.out, "failed: 0242540000FF")) << ctl.out;
    EXPECT_EQ(IpBytesToText(SimModule(state, "024254002A01")->Params.ModuleIP), "10.71.1.21");
    EXPECT_EQ(SimModule(state, "024254002A01")->Params.DePort, 4001);
    EXPECT_EQ(IpBytesToText(SimModule(state, "024254002A02")->Params.ModuleIP), "10.71.1.23");

    const std::string json = lab.TempDir() + "/plan.json";
    std::ofstream(json) << "[{\"mac\":\"024254002A01\",\"dest_port\":4100},"
                           " {\"mac\":\"024254002A02\",\"rs485\":true}]";
    EXPECT_EQ(ctl({"apply", json, "--dry-run"}), 0) << ctl.out << ctl.err;
    EXPECT_TRUE(Has(ctl.out, "dest_port: 4001 -> 4100")) << ctl.out;
    EXPECT_EQ(SimModule(state, "024254002A01")->Params.DePort, 4001);  // a dry run sends nothing
    EXPECT_EQ(ctl({"apply", json}), 0) << ctl.out << ctl.err;
    EXPECT_TRUE(SimModule(state, "024254002A02")->Params.RS485);

    // A bad cell stops the plan before anything is sent.
    std::ofstream(csv) << "mac,module_ip\n024254002A01,10.71.1\n";
    EXPECT_EQ(ctl({"apply", csv}), 2);
    EXPECT_TRUE(Has(ctl.err, "plan.csv:2")) << ctl.err;
}

// Ends and exit codes of a search; a taken port names itself.
TEST(CtlFleet, SearchEndsAndSaysWhatItSearched) {
    SKIP_WITHOUT_LAB();
    NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}});
    Ctl ctl(lab);
    EXPECT_EQ(ctl({"search", "--wait", "300"}), 3);
    EXPECT_TRUE(Has(ctl.err, "No module answered")) << ctl.err;
    EXPECT_TRUE(Has(ctl.err, "10.71.1.1")) << ctl.err;

    lab.StartSim('a', {"--count", "3", "--mac-base", "024254003A01", "--ip-base", "10.71.1.100"});
    ASSERT_EQ(ctl({"search", "--expect", "3", "--format", "csv", "--long"}), 0) << ctl.err;
    EXPECT_EQ(Count(ctl.out, "\n"), 4) << ctl.out;  // header and three modules
    EXPECT_TRUE(Has(ctl.out, "ip,mac,version,local_ips,work_mode,module_port,")) << ctl.out;
    ASSERT_EQ(ctl({"search", "--idle", "200", "--quiet", "--filter", "mac:024254003A02"}), 0);
    EXPECT_EQ(ctl.out, "024254003A02\n");
    ASSERT_EQ(ctl({"search", "--filter", "10.71.1.101", "--json"}), 0);
    EXPECT_TRUE(Has(ctl.out, "\"modules\":1,")) << ctl.out;
    EXPECT_TRUE(Has(ctl.out, "\"searched_from\":[")) << ctl.out;
    // Modules answered but the filter took them all; fewer answered than expected.
    EXPECT_EQ(ctl({"search", "--wait", "400", "--filter", "version:4.12"}), 3);
    EXPECT_TRUE(Has(ctl.err, "3 module(s) answered, none matches the filter")) << ctl.err;
    ASSERT_EQ(ctl({"search", "--expect", "4", "--wait", "600", "--quiet"}), 0);
    EXPECT_TRUE(Has(ctl.err, "3 of the 4 module(s) expected answered")) << ctl.err;

    // Port 1500 held by another program on the tool's address.
    lab.EnterTool();
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(ConfigPort);
    sa.sin_addr.s_addr = htonl(0x0A470101);  // 10.71.1.1
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    lab.Leave();
    EXPECT_EQ(ctl({"search"}), 1);
    EXPECT_TRUE(Has(ctl.err, "UDP port 1500 is already in use on 10.71.1.1")) << ctl.err;
    EXPECT_TRUE(Has(ctl.err, "brenik-setup")) << ctl.err;
    close(fd);
}

// The verdict of each result line, in order: a dry run's "would change" stands for the real
// run's "done"; every other verdict is the same text.
std::vector<std::string> Verdicts(const std::string& out) {
    std::vector<std::string> v;
    std::size_t pos = 0;
    while ((pos = out.find("Module ", pos)) != std::string::npos) {
        std::size_t end = out.find('\n', pos);
        std::string line = out.substr(pos, end - pos);
        pos = end;
        if (line.find(": would change") != std::string::npos ||
            line.find(": done.") != std::string::npos)
            line = line.substr(0, line.find(": ")) + ": changes";
        v.push_back(line);
    }
    return v;
}

// Six modules at 10.71.1.21-26: the dry run gives the verdicts of the real run, in its order.
TEST(CtlFleet, DryRunPredictsTheRealRun) {
    SKIP_WITHOUT_LAB();
    struct Case {
        const char* name;
        std::string plan;
        int code;
        std::vector<std::string> says;  // in the real run's stdout, in this order
    };
    const Case cases[] = {
        {"shift up by one onto a module outside the plan: every row fails, saying why",
         "mac,module_ip\n024254004A01,10.71.1.22\n024254004A02,10.71.1.23\n"
         "024254004A03,10.71.1.24\n",
         1,
         {"024254004A01 (10.71.1.21): FAILED: module IP 10.71.1.22 is already used by module "
          "024254004A02, whose row (",
          "024254004A03 (10.71.1.23): FAILED: module IP 10.71.1.24 is already used by module "
          "024254004A04, which is not in the plan",
          "3 failed"}},
        {"shift of every module, one down",
         "mac,module_ip\n024254004A01,10.71.1.22\n024254004A02,10.71.1.23\n"
         "024254004A03,10.71.1.24\n024254004A04,10.71.1.25\n024254004A05,10.71.1.26\n"
         "024254004A06,10.71.1.27\n024254004AFF,10.71.1.40\n",
         1,
         {"024254004A06 (10.71.1.26): done", "024254004A05 (10.71.1.25): done",
          "024254004A01 (10.71.1.21): done",
          "024254004AFF: FAILED: no module with this MAC was among the 6 module(s) that answered",
          "6 done"}},
        {"the plan keeps a module at the IP another row takes",
         "mac,module_ip,dest_port\n024254004A01,10.71.1.22,\n024254004A02,,4001\n",
         1,
         {"is already used by module 024254004A02, which the plan leaves at that IP",
          "1 done, 0 with nothing to change, 1 failed"}},
        {"a swap is a ring",
         "mac,module_ip\n024254004A01,10.71.1.22\n024254004A02,10.71.1.21\n",
         1,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}});
        lab.StartSim('a', {"--count", "6", "--mac-base", "024254004A01", "--ip-base", "10.71.1.21",
                           "--restart-ms", "200"});
        Ctl ctl(lab);
        const std::string plan = PlanFile(lab, "plan.csv", c.plan);
        EXPECT_EQ(ctl({"apply", plan, "--dry-run"}), c.code) << ctl.out << ctl.err;
        const std::string dry = ctl.out, dryErr = ctl.err;
        EXPECT_EQ(ctl({"apply", plan}), c.code) << ctl.out << ctl.err;
        EXPECT_EQ(Verdicts(dry), Verdicts(ctl.out)) << dry << "\n---\n" << ctl.out;
        std::size_t at = 0;
        for (const auto& part : c.says) {
            at = ctl.out.find(part, at);
            EXPECT_NE(at, std::string::npos) << part << "\n" << ctl.out;
            if (at == std::string::npos) break;
        }
        if (c.says.empty()) {  // refused as a whole: both say which rows, nothing is sent
            EXPECT_TRUE(Has(dryErr, "in a ring")) << dryErr;
            EXPECT_TRUE(Has(ctl.err, "plan.csv:2: 024254004A01 10.71.1.21 -> 10.71.1.22"))
                << ctl.err;
            EXPECT_FALSE(Has(lab.SimLog('a'), "received set frame")) << lab.SimLog('a');
        }
    }
}

// The README's flow: an export edited is a plan; its ip column is where the module was, so an
// edit there (in place of module_ip) and a re-run after the modules moved are refused as plan
// errors, and a new export has nothing to change; results go to standard error too when
// standard output is a file; --no-verify counts as sent, exit code 4.
TEST(CtlFleet, AnExportEditedIsAPlan) {
    SKIP_WITHOUT_LAB();
    NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}});
    const std::string state = lab.StartSim(
        'a', {"--count", "3", "--mac-base", "024254005A01", "--ip-base", "10.71.1.21"});
    Ctl ctl(lab);
    ASSERT_EQ(ctl({"search", "--format", "csv", "--long"}), 0) << ctl.err;
    EXPECT_TRUE(Has(ctl.out, ",02:42:54:00:5A:01,")) << ctl.out;
    std::string plan = ctl.out;

    // The first column edited: nothing would move, which is not what was meant.
    std::string ipEdited = plan;
    const std::size_t row = ipEdited.find("\n10.71.1.23,");
    ASSERT_NE(row, std::string::npos) << plan;
    ipEdited.replace(row + 1, 10, "10.71.1.50");
    const std::string edited = PlanFile(lab, "edited.csv", ipEdited);
    for (const bool dry : {true, false}) {
        SCOPED_TRACE(dry ? "dry run" : "real run");
        std::vector<std::string> args = {"apply", edited};
        if (dry) args.push_back("--dry-run");
        EXPECT_EQ(ctl(args), 2) << ctl.out << ctl.err;
        EXPECT_TRUE(Has(ctl.err,
                        "edited.csv:4: 024254005A03 answers at 10.71.1.23, the ip column says "
                        "10.71.1.50: the ip column holds the address the module had when exported "
                        "(10.71.1.23); to give it a new address, edit module_ip"))
            << ctl.err;
        EXPECT_FALSE(Has(ctl.out, "done")) << ctl.out;
    }
    EXPECT_FALSE(Has(lab.SimLog('a'), "received set frame")) << lab.SimLog('a');
    for (std::size_t p; (p = plan.find(",10.71.1.22,255.255.255.0")) != std::string::npos;)
        plan.replace(p, 11, ",10.71.1.42");
    const std::string file = PlanFile(lab, "modules.csv", plan);
    EXPECT_EQ(ctl({"apply", file, "--dry-run"}), 0) << ctl.out << ctl.err;
    EXPECT_TRUE(Has(ctl.out, "024254005A02 (10.71.1.22): would change")) << ctl.out;
    EXPECT_TRUE(Has(ctl.out, "1 to change, 2 with nothing to change, 0 failed.")) << ctl.out;
    EXPECT_EQ(ctl({"apply", file}), 0) << ctl.out << ctl.err;
    EXPECT_TRUE(Has(ctl.out, "1 done, 2 with nothing to change, 0 failed.")) << ctl.out;
    EXPECT_TRUE(Has(ctl.err, "024254005A02 (10.71.1.22): done.")) << ctl.err;
    EXPECT_EQ(IpBytesToText(SimModule(state, "024254005A02")->Params.ModuleIP), "10.71.1.42");
    EXPECT_EQ(ctl({"apply", file}), 2) << ctl.out << ctl.err;
    EXPECT_TRUE(Has(ctl.err, "024254005A02 answers at 10.71.1.42, the ip column says 10.71.1.22"))
        << ctl.err;
    EXPECT_TRUE(Has(ctl.err, "export the modules again")) << ctl.err;
    ASSERT_EQ(ctl({"search", "--format", "csv", "--long"}), 0) << ctl.err;
    const std::string again = PlanFile(lab, "again.csv", ctl.out);
    EXPECT_EQ(ctl({"apply", again}), 0) << ctl.out << ctl.err;
    EXPECT_TRUE(Has(ctl.out, "0 done, 3 with nothing to change")) << ctl.out;

    const std::string ports = PlanFile(lab, "ports.csv", "MAC;dest_port\r\n024254005A01;4001\r\n");
    EXPECT_EQ(ctl({"apply", ports, "--no-verify"}), 4) << ctl.out << ctl.err;
    EXPECT_TRUE(Has(ctl.out, "0 done, 1 sent, not confirmed")) << ctl.out;
}

// A wrong set code: the dry run cannot tell; the real run sends the first row alone (the
// batches grow only while every module took its set), stops after it kept its values, and says
// how many were not tried.
TEST(CtlFleet, AWriteThatIsNotTakenStopsThePlan) {
    SKIP_WITHOUT_LAB();
    NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}});
    lab.StartSim('a', {"--count", "12", "--mac-base", "024254006A01", "--ip-base", "10.71.1.21",
                       "--set-code", "111111"});
    Ctl ctl(lab);
    std::string text = "mac,dest_port\n";
    for (int i = 1; i <= 12; ++i) {
        char mac[16];
        std::snprintf(mac, sizeof mac, "024254006A%02X", i);
        text += std::string(mac) + ",4001\n";
    }
    const std::string plan = PlanFile(lab, "plan.csv", text);
    EXPECT_EQ(ctl({"apply", plan, "--dry-run"}), 0) << ctl.out << ctl.err;
    EXPECT_TRUE(Has(ctl.out, "cannot tell whether the modules take the set code")) << ctl.out;
    EXPECT_EQ(ctl({"apply", plan}), 1) << ctl.out << ctl.err;
    EXPECT_TRUE(Has(ctl.out, "did not take the set")) << ctl.out;
    EXPECT_TRUE(Has(ctl.out, "11 row(s) not tried. --keep-going tries every row.")) << ctl.out;
    EXPECT_TRUE(Has(ctl.out, "11 not tried, 1 failed")) << ctl.out;
    EXPECT_EQ(Count(lab.SimLog('a'), "ignored: wrong set code"), 1) << lab.SimLog('a');
}

// Ctrl-C while the first module is being verified (it is set alone): which one, that its frame
// was sent, and that the other row was not; exit 130.
TEST(CtlFleet, InterruptedApplySaysWhatWasInProgress) {
    SKIP_WITHOUT_LAB();
    NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}});
    lab.StartSim('a', {"--count", "2", "--mac-base", "024254007A01", "--ip-base", "10.71.1.21",
                       "--restart-ms", "5000"});
    const std::string plan =
        PlanFile(lab, "plan.csv", "mac,dest_port\n024254007A01,4001\n024254007A02,4001\n");
    const pid_t pid =
        lab.Start(lab.ToolNs(), {BinDir() + "cli/brenikctl", "apply", plan}, "apply.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 130);
    std::string log;
    std::ifstream in(lab.TempDir() + "/apply.log");
    std::getline(in, log, '\0');
    EXPECT_TRUE(Has(log, "Module 024254007A01 (10.71.1.21): INTERRUPTED: its set frame was sent"))
        << log;
    EXPECT_TRUE(Has(log, "1 module(s) in progress (named above), 1 row(s) not sent.")) << log;
}

}  // namespace
}  // namespace brenik
