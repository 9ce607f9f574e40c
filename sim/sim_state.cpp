#include "sim/sim_state.h"

namespace brenik::sim {

std::optional<TModuleParams> LoadParamsFile(const std::string&, std::string* error) {
    if (error) *error = "not available yet";
    return std::nullopt;
}
std::optional<TModuleParams> ParseParamsJson(const std::string&, std::string* error) {
    if (error) *error = "not available yet";
    return std::nullopt;
}
bool WriteStateFile(const std::string&, const std::vector<ModuleState>&, std::string* error) {
    if (error) *error = "not available yet";
    return false;
}

}  // namespace brenik::sim
