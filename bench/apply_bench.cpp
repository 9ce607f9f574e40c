// brenikctl apply on a fleet: 60 simulated modules on two segments (30 each) that restart
// 500 ms after a set. Wall time of a search, a dry run of a plan that shifts every module's IP
// by five (.21-.50 to .26-.55 on both segments, plus one row for a module that is off), the
// real run, a re-run with nothing to change, and a plan of 60 writes with a wrong set code.
// Private network namespaces (root); nothing is sent on a real network.
//
// Usage: apply_bench [--ctl PATH]   (another brenikctl, e.g. an older build, to compare)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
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

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("BRENIK_BIN_DIR") == nullptr)
        setenv("BRENIK_BIN_DIR", (brenik::ProgramFolder() + "..").c_str(), 1);
    std::string ctl = brenik::test::BinDir() + "cli/brenikctl";
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--ctl") ctl = argv[i + 1];
    std::string why = brenik::test::NetLabUnavailableReason();
    if (!why.empty()) {
        std::printf("apply_bench: skipped, no private network lab (%s)\n", why.c_str());
        return 0;
    }
    brenik::test::NetLab lab;  // tool on two segments; hosts a (10.71.1.0/24), c (10.72.1.0/24)
    const std::vector<std::string> common = {"--count", "30", "--restart-ms", "500"};
    auto sim = [&](const char* mac, const char* ip) {
        std::vector<std::string> a = common;
        a.insert(a.end(), {"--mac-base", mac, "--ip-base", ip});
        return a;
    };
    lab.StartSim('a', sim("02:42:54:01:00:01", "10.71.1.21"));
    lab.StartSim('c', sim("02:42:54:02:00:01", "10.72.1.21"));

    std::string shift = "mac,module_ip\n", ports = "mac,dest_port\n";
    for (int seg = 1; seg <= 2; ++seg)
        for (int i = 0; i < 30; ++i) {
            char row[96];
            std::snprintf(row, sizeof row, "0242540%d00%02X,10.7%d.1.%d\n", seg, i + 1, seg,
                          26 + i);
            shift += row;
            std::snprintf(row, sizeof row, "0242540%d00%02X,4001\n", seg, i + 1);
            ports += row;
        }
    shift += "0242540900FF,10.71.1.90\n";  // a module that is off
    const std::string shiftPlan = lab.TempDir() + "/shift.csv";
    const std::string portsPlan = lab.TempDir() + "/ports.csv";
    std::ofstream(shiftPlan) << shift;
    std::ofstream(portsPlan) << ports;

    struct Step {
        const char* name;
        std::vector<std::string> args;
    };
    const Step steps[] = {
        {"search", {"search"}},
        {"search --expect 60", {"search", "--expect", "60"}},
        {"apply --dry-run (shift by 5, one module off)", {"apply", shiftPlan, "--dry-run"}},
        {"apply (shift by 5, one module off)", {"apply", shiftPlan}},
        {"apply again (nothing to change)", {"apply", shiftPlan}},
        {"apply, wrong set code (60 writes)", {"apply", portsPlan, "--set-code", "111111"}},
    };
    std::printf("apply_bench: 60 simulated modules on two segments, restart 500 ms after a set\n");
    std::printf("brenikctl: %s\n", ctl.c_str());
    std::printf("%-46s  %8s  %4s  %s\n", "step", "seconds", "exit", "summary");
    for (const Step& s : steps) {
        std::vector<std::string> command = {ctl};
        command.insert(command.end(), s.args.begin(), s.args.end());
        std::string out, err;
        const auto t0 = Clock::now();
        const int code = lab.Run(lab.ToolNs(), command, &out, &err);
        const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
        std::string summary = LastLineWith(out, "Summary:");
        if (summary.empty()) summary = LastLineWith(err, "module(s)");
        if (summary.empty()) summary = LastLineWith(err, "brenikctl");
        std::printf("%-46s  %8.2f  %4d  %s\n", s.name, secs, code, summary.c_str());
        std::fflush(stdout);
    }
    return 0;
}
