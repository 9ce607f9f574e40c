// Module state of the simulator: parameters read from a JSON file (--params) and every
// module's current values written as JSON (--state) so that tests can see what a set did.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/params.h"

namespace brenik::sim {

struct ModuleState {
    MacBytes Mac{};
    std::uint8_t Version = 0x4D;
    std::string Ip;  // the module's own address (LAN side); empty on the serial side
    TModuleParams Params;
};

// A JSON object with any of the keys of ParamsToJson (params/params_json.h); keys not given
// keep the factory defaults. nullopt with *error set when the file cannot be read or parsed.
std::optional<TModuleParams> LoadParamsFile(const std::string& path, std::string* error);
std::optional<TModuleParams> ParseParamsJson(const std::string& text, std::string* error);

// {"modules":[{"mac":"...","version":"4.13","ip":"...","params":{...}}, ...]}, written
// atomically (temporary file, then rename). False with *error set on failure.
bool WriteStateFile(const std::string& path, const std::vector<ModuleState>& modules,
                    std::string* error);

// Reads a file written by WriteStateFile (tests and scripts check what a set did).
std::optional<std::vector<ModuleState>> ReadStateFile(const std::string& path, std::string* error);
// The module with that MAC (12 upper-case hex digits) in a state file; nullopt when the file
// cannot be read or holds no such module.
std::optional<ModuleState> ReadStateModule(const std::string& path, const std::string& macText);
std::optional<std::vector<ModuleState>> ParseStateJson(const std::string& text, std::string* error);

}  // namespace brenik::sim
