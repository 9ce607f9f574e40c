// brenik-sim: simulated Brenik-Tavrix modules for tests and demonstrations.
//   brenik-sim [lan] [options]     modules on the network interfaces of this namespace
//   brenik-sim serial [options]    one module on a serial device or a pseudo-terminal
#include <cstdio>
#include <string>
#include <vector>

#include "sim/sim.h"

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (!words.empty() && (words[0] == "--help" || words[0] == "-h")) {
        std::printf(
            "Usage: brenik-sim [lan] [options]\n"
            "  or:  brenik-sim serial [options]\n"
            "Simulated Brenik-Tavrix modules for tests and demonstrations.\n"
            "  lan     simulated modules on the LAN (the default)\n"
            "  serial  a simulated module on a serial line\n"
            "'brenik-sim lan --help' and 'brenik-sim serial --help' list the options.\n");
        return 0;
    }
    // Also after the mode word: brenik-sim lan --version.
    const bool modeFirst = !words.empty() && (words[0] == "lan" || words[0] == "serial");
    if (words.size() > (modeFirst ? 1u : 0u) && words[modeFirst ? 1 : 0] == "--version") {
        std::printf("brenik-sim %s\n", BRENIK_VERSION);
        return 0;
    }
    if (!words.empty() && words[0] == "serial")
        return brenik::sim::RunSerialSim({words.begin() + 1, words.end()});
    if (!words.empty() && words[0] == "lan") words.erase(words.begin());
    return brenik::sim::RunLanSim(words);
}
