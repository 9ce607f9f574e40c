// brenikctl search with N simulated modules answering: wall time of `search --expect N` (ends at
// the last module) against fixed waits, and the replies each listed. Private network
// namespaces (root); nothing is sent on a real network.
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

// Counts newline characters only, so a final line with no trailing newline is not counted; the
// result is taken as the number of replies listed.
int CountLines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    // The module count comes from the first argument and is 1000 without one; a non-numeric
    // argument gives 0 through atoi.
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    // A directory the caller has set is kept; otherwise it is set to this program's folder
    // followed by "..".
    if (std::getenv("BRENIK_BIN_DIR") == nullptr)
        setenv("BRENIK_BIN_DIR", (brenik::ProgramFolder() + "..").c_str(), 1);
    std::string why = brenik::test::NetLabUnavailableReason();
    // A non-empty reason means the lab cannot be built here, so the benchmark reports it and exits
    // with status 0 instead of failing.
    if (!why.empty()) {
        std::printf("search_expect: skipped, no private network lab (%s)\n", why.c_str());
        return 0;
    }
    brenik::test::NetLab lab({"10.71.1.1/16"}, {}, {{'a', 0, "10.71.1.10/16"}});
    // The simulated module count equals n, the same figure given to --expect below, so that way
    // ends only once every module has answered.
    lab.StartSim('a', {"--count", std::to_string(n), "--ip-base", "10.71.2.1"});
    const std::string ctl = brenik::test::BinDir() + "cli/brenikctl";
    struct Way {
        const char* name;
        std::vector<std::string> args;
    };
    const std::string count = std::to_string(n);
    const Way ways[] = {
        {"--expect N (ends at the last reply)", {"search", "--expect", count, "--quiet"}},
        {"--idle 200 (a quiet gap)", {"search", "--idle", "200", "--wait", "10000", "--quiet"}},
        {"--wait 400 (shortest fixed wait of such tools)", {"search", "--wait", "400", "--quiet"}},
        {"--wait 1000 (the default)", {"search", "--wait", "1000", "--quiet"}},
        {"--wait 3000 (longest fixed wait of such tools)", {"search", "--wait", "3000", "--quiet"}},
    };
    std::printf("search_expect: %d simulated modules on one segment, brenikctl search\n", n);
    std::printf("%-48s  %10s  %10s  %10s\n", "way", "median ms", "min ms", "listed");
    for (const Way& w : ways) {
        std::vector<double> times;
        int listed = 0;
        // Five runs for each way; listed is overwritten each time and keeps only the last run's
        // count.
        for (int run = 0; run < 5; ++run) {
            std::vector<std::string> command = {ctl};
            command.insert(command.end(), w.args.begin(), w.args.end());
            std::string out, err;
            // The clock also covers starting the brenikctl process, not just the search itself.
            auto t0 = Clock::now();
            lab.Run(lab.ToolNs(), command, &out, &err);
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            listed = CountLines(out);
        }
        // With five sorted samples, index 5 / 2 = 2 is the middle one and index 0 is the fastest.
        std::sort(times.begin(), times.end());
        std::printf("%-48s  %10.0f  %10.0f  %6d / %d\n", w.name, times[times.size() / 2], times[0],
                    listed, n);
        // Flushes after each row so that a way's figures appear as soon as its five runs end.
        std::fflush(stdout);
    }
    return 0;
}
