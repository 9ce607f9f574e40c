#pragma once

#include <string>
#include <vector>

namespace brenik::sim {

// Each returns the process exit code: 0 after a clean stop (SIGINT/SIGTERM), 1 on a failure,
// 2 on a usage error.
int RunLanSim(const std::vector<std::string>& words);     // lan_sim.cpp
int RunSerialSim(const std::vector<std::string>& words);  // serial_sim.cpp

}  // namespace brenik::sim
