#include <cstdio>

#include "sim/sim.h"

namespace brenik::sim {

int RunLanSim(const std::vector<std::string>&) {
    std::fprintf(stderr, "brenik-sim: the LAN side is not available yet\n");
    return 1;
}

}  // namespace brenik::sim
