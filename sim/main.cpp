// brenik-sim: simulated Brenik-Tavrix modules for tests and demonstrations.
//   brenik-sim [lan] [options]     modules on the network interfaces of this namespace
//   brenik-sim serial [options]    one module on a serial device or a pseudo-terminal
#include <cstdio>
#include <string>
#include <vector>

#include "core/program_main.h"
#include "sim/sim.h"

namespace {

const brenik::ProgramCommand kModes[] = {
    {"lan", brenik::sim::RunLanSim, "simulated modules on the LAN (the default)"},
    {"serial", brenik::sim::RunSerialSim, "a simulated module on a serial line"},
};

void PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: brenik-sim [lan] [options]\n"
                 "  or:  brenik-sim serial [options]\n"
                 "Simulated Brenik-Tavrix modules for tests and demonstrations.\n");
    for (const auto& m : kModes) std::fprintf(out, "  %-7s %s\n", m.name, m.summary);
    std::fprintf(out, "'brenik-sim lan --help' and 'brenik-sim serial --help' list the options.\n");
}

}  // namespace

int main(int argc, char** argv) {
    brenik::Program program{"brenik-sim", BRENIK_VERSION, PrintUsage, kModes};
    program.implied = &kModes[0];
    program.versionAfterCommand = true;
    return brenik::RunProgram(program, std::vector<std::string>(argv + 1, argv + argc));
}
