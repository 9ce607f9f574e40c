// brenikctl read and set of one simulated module: wall time against --wait, for a module that
// answers at once and for slow ones, and what happens with a second module of the same MAC
// answering late. Private network namespaces (root); nothing is sent on a real network.
// BRENIKCTL names another brenikctl to measure (an older build, for a before/after figure).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/files_folder.h"
#include "tests/support/net_lab.h"

namespace {

using Clock = std::chrono::steady_clock;
using brenik::test::NetLab;

const std::string kMac = "024254005A01";

std::vector<std::string> Sim(const std::vector<std::string>& more) {
    std::vector<std::string> a = {"--count", "1", "--mac-base", kMac, "--ip-base", "10.71.1.100"};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

// Median and worst wall time of `runs` runs of brenikctl with `args`; `vary` changes the
// arguments of each run (a set needs a new value every time).
struct Timing {
    double median = 0, worst = 0;
    int lastCode = 0;
    std::string lastErr;
};

Timing Time(NetLab& lab, const std::string& ctl, int runs,
            std::vector<std::string> (*args)(int run)) {
    std::vector<double> ms;
    Timing t;
    for (int run = 0; run < runs; ++run) {
        std::vector<std::string> command = {ctl};
        auto a = args(run);
        command.insert(command.end(), a.begin(), a.end());
        std::string out;
        const auto t0 = Clock::now();
        t.lastCode = lab.Run(lab.ToolNs(), command, &out, &t.lastErr);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    t.median = ms[ms.size() / 2];
    t.worst = ms.back();
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (std::getenv("BRENIK_BIN_DIR") == nullptr)
        setenv("BRENIK_BIN_DIR", (brenik::ProgramFolder() + "..").c_str(), 1);
    const std::string why = brenik::test::NetLabUnavailableReason();
    if (!why.empty()) {
        std::printf("write_wait: skipped, no private network lab (%s)\n", why.c_str());
        return 0;
    }
    const char* other = std::getenv("BRENIKCTL");
    const std::string ctl = other != nullptr ? other : brenik::test::BinDir() + "cli/brenikctl";
    std::printf("write_wait: %s, %d run(s) each, one simulated module (restart 500 ms)\n",
                ctl.c_str(), runs);
    std::printf("%-44s  %9s  %9s  %9s  %s\n", "command / module", "median ms", "worst ms",
                "bound ms", "exit");
    struct Row {
        const char* name;
        std::vector<std::string> sim;
        std::vector<std::string> (*args)(int);
        int bound;  // --wait + 300 for a read, --wait + verification for a set (0: none)
    };
    const Row rows[] = {
        {"read --wait 1000, answers at once",
         {},
         [](int) {
             return std::vector<std::string>{"read", "--mac", kMac, "--wait", "1000"};
         },
         1300},
        {"read --wait 1000, answers 0.7 s late",
         {"--reply-delay-ms", "700"},
         [](int) {
             return std::vector<std::string>{"read", "--mac", kMac, "--wait", "1000"};
         },
         1300},
        {"read --wait 1000, answers 0.9 s late",
         {"--reply-delay-ms", "900"},
         [](int) {
             return std::vector<std::string>{"read", "--mac", kMac, "--wait", "1000"};
         },
         1300},
        {"read --wait 3000, answers at once",
         {},
         [](int) {
             return std::vector<std::string>{"read", "--mac", kMac, "--wait", "3000"};
         },
         3300},
        {"set --wait 1000, answers at once",
         {},
         [](int run) {
             return std::vector<std::string>{
                 "set", "--mac", kMac, "--wait", "1000", "--dest-port", std::to_string(4000 + run)};
         },
         0},
        {"set --wait 1000, answers 0.7 s late",
         {"--reply-delay-ms", "700"},
         [](int run) {
             return std::vector<std::string>{
                 "set", "--mac", kMac, "--wait", "1000", "--dest-port", std::to_string(4000 + run)};
         },
         0},
    };
    for (const Row& r : rows) {
        NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}});
        lab.StartSim('a', Sim(r.sim));
        const Timing t = Time(lab, ctl, runs, r.args);
        std::printf("%-44s  %9.0f  %9.0f  %9s  %d\n", r.name, t.median, t.worst,
                    r.bound > 0 ? std::to_string(r.bound).c_str() : "-", t.lastCode);
        std::fflush(stdout);
    }
    // A second module with the same MAC and values answering late: what a set does.
    for (const char* delay : {"700", "1500"}) {
        NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}, {'b', 0, "10.71.1.11/24"}});
        lab.StartSim('a', Sim({}));
        lab.StartSim('b', Sim({"--reply-delay-ms", delay}));
        std::string out, err;
        const int code = lab.Run(
            lab.ToolNs(), {ctl, "set", "--mac", kMac, "--wait", "1000", "--dest-port", "4777"},
            &out, &err);
        const bool bTook = lab.SimLog('b').find("new parameters applied") != std::string::npos;
        std::string said = code == 0 ? out : err;
        while (!said.empty() && said.back() == '\n') said.pop_back();
        if (said.size() > 90) said = said.substr(0, 90) + "...";
        std::printf("twin %s ms late: exit %d, second module %s; %s\n", delay, code,
                    bTook ? "took the set" : "untouched", said.c_str());
        std::fflush(stdout);
    }
    return 0;
}
