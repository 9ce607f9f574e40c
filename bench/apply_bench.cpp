// brenikctl apply on a fleet of simulated modules that restart 500 ms after a set, on two
// segments: 60 modules (30 each): wall time of a search, a dry run of a plan that shifts every
// module's IP by five (.21-.50 to .26-.55 on both segments, plus one row for a module that is
// off), the real run, a re-run with nothing to change, a plan of 60 destination ports (no IP
// moves: no row waits for another), and a plan of 60 writes with a wrong set code (with the
// modules that were sent a frame); then 1,000 modules (500 each): a search, the
// dry run and the run of a plan that changes every module's destination port. The dry run is
// also given as a share of the search's wait.
// Private network namespaces (root); nothing is sent on a real network.
//
// Usage: apply_bench [--ctl PATH] [--only 60|1000]   (--ctl: another brenikctl, e.g. an older
// build, to compare)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/files_folder.h"
#include "tests/support/net_lab.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string LastLineWith(const std::string& text, const std::string& part) {
    std::string found;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (line.find(part) != std::string::npos) found = line;
        pos = end + 1;
    }
    return found;
}

struct Step {
    const char* name;
    std::vector<std::string> args;
    bool countFrames = false;  // say how many modules were sent a set frame
};

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

// Runs the steps on `perSegment` modules on each of the lab's two segments.
void Fleet(const std::string& ctl, int perSegment, const std::vector<Step>& steps,
           const std::string& shift, const std::string& ports) {
    brenik::test::NetLab lab;  // tool on two segments; hosts a (10.71.1.0/24), c (10.72.1.0/24)
    // Without a state file: a simulator writes and syncs it after every set frame, which for
    // hundreds of modules would measure the disk.
    auto startSim = [&](char host, const char* mac, const std::string& ip) {
        lab.Start(
            lab.HostNs(host),
            {brenik::test::BinDir() + "sim/brenik-sim", "lan", "--count",
             std::to_string(perSegment), "--restart-ms", "500", "--mac-base", mac, "--ip-base", ip},
            std::string("sim-") + host + ".log");
        for (int i = 0; i < 500 && lab.SimLog(host).find("listening") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    // Past 30 modules the addresses leave the first /24: they start where no tool address is.
    const bool small = perSegment <= 30;
    startSim('a', "02:42:54:01:00:01", small ? "10.71.1.21" : "10.71.4.1");
    startSim('c', "02:42:54:02:00:01", small ? "10.72.1.21" : "10.72.4.1");
    std::ofstream(lab.TempDir() + "/shift.csv") << shift;
    std::ofstream(lab.TempDir() + "/ports.csv") << ports;
    std::string otherPorts = ports;  // every destination port to 4100
    for (std::size_t p = otherPorts.find(",4001"); p != std::string::npos;
         p = otherPorts.find(",4001", p + 1))
        otherPorts.replace(p, 5, ",4100");
    std::ofstream(lab.TempDir() + "/ports4100.csv") << otherPorts;

    std::printf("\n%d simulated modules on two segments, restart 500 ms after a set\n",
                2 * perSegment);
    std::printf("%-46s  %8s  %4s  %s\n", "step", "seconds", "exit", "summary");
    double searchSecs = 0;
    for (const Step& s : steps) {
        std::vector<std::string> command = {ctl};
        for (const std::string& a : s.args)
            command.push_back(a.rfind("@", 0) == 0 ? lab.TempDir() + "/" + a.substr(1) : a);
        const int framesBefore = Count(lab.SimLog('a') + lab.SimLog('c'), "received set frame for");
        std::string out, err;
        const auto t0 = Clock::now();
        const int code = lab.Run(lab.ToolNs(), command, &out, &err);
        const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
        std::string summary = LastLineWith(out, "Summary:");
        if (summary.empty()) summary = LastLineWith(err, "module(s)");
        if (summary.empty()) summary = LastLineWith(err, "brenikctl");
        std::printf("%-46s  %8.2f  %4d  %s\n", s.name, secs, code, summary.c_str());
        if (s.args.size() == 1 && s.args[0] == "search") searchSecs = secs;
        if (s.countFrames)
            std::printf(
                "%-46s  %d module(s) were sent a set frame\n", "",
                Count(lab.SimLog('a') + lab.SimLog('c'), "received set frame for") - framesBefore);
        if (searchSecs > 0 && std::string(s.name).find("dry-run") != std::string::npos)
            std::printf("%-46s  %.0f%% of the search's wait (1 s), %.0f%% of the search\n", "",
                        100.0 * secs / 1.0, 100.0 * secs / searchSecs);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("BRENIK_BIN_DIR") == nullptr)
        setenv("BRENIK_BIN_DIR", (brenik::ProgramFolder() + "..").c_str(), 1);
    std::string ctl = brenik::test::BinDir() + "cli/brenikctl", only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--ctl") ctl = argv[i + 1];
        if (std::string(argv[i]) == "--only") only = argv[i + 1];
    }
    std::string why = brenik::test::NetLabUnavailableReason();
    if (!why.empty()) {
        std::printf("apply_bench: skipped, no private network lab (%s)\n", why.c_str());
        return 0;
    }
    std::printf("apply_bench: brenikctl %s\n", ctl.c_str());
    // Plans for n modules per segment: every module's IP up by five (and one module that is
    // off), every module's destination port.
    auto plans = [](int n) {
        std::string shift = "mac,module_ip\n", ports = "mac,dest_port\n";
        for (int seg = 1; seg <= 2; ++seg)
            for (int i = 0; i < n; ++i) {
                char row[96];
                const int ip = 21 + i + 5;
                std::snprintf(row, sizeof row, "0242540%d%04X,10.7%d.%d.%d\n", seg, i + 1, seg,
                              1 + ip / 256, ip % 256);
                shift += row;
                std::snprintf(row, sizeof row, "0242540%d%04X,4001\n", seg, i + 1);
                ports += row;
            }
        shift += "0242540900FF,10.71.1.90\n";  // a module that is off
        return std::pair{shift, ports};
    };
    if (only.empty() || only == "60") {
        const auto [shift, ports] = plans(30);
        Fleet(
            ctl, 30,
            {{"search", {"search"}},
             {"search --expect 60", {"search", "--expect", "60"}},
             {"apply --dry-run (shift by 5, one module off)", {"apply", "@shift.csv", "--dry-run"}},
             {"apply (shift by 5, one module off)", {"apply", "@shift.csv"}},
             {"apply again (nothing to change)", {"apply", "@shift.csv"}},
             {"apply (60 ports, no IP moves)", {"apply", "@ports4100.csv"}},
             {"apply, wrong set code (60 writes)",
              {"apply", "@ports.csv", "--set-code", "111111"},
              true}},
            shift, ports);
    }
    if (only.empty() || only == "1000") {
        const auto [shift, ports] = plans(500);
        Fleet(ctl, 500,
              {{"search", {"search"}},
               {"apply --dry-run (1,000 ports)", {"apply", "@ports.csv", "--dry-run"}},
               {"apply (1,000 ports)", {"apply", "@ports.csv"}, true}},
              shift, ports);
    }
    return 0;
}
