#include "cli/program_io.h"

namespace brenik::cli {

std::vector<std::string> CommandWords(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

StandardStreams::StandardStreams() = default;
StandardStreams::~StandardStreams() = default;

}  // namespace brenik::cli
