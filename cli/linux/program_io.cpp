#include "cli/program_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

namespace brenik::cli {

std::vector<std::string> CommandWords(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

StandardStreams::StandardStreams() = default;
StandardStreams::~StandardStreams() = default;

bool OutputAndErrorAreOneFile() {
    struct stat a {};
    struct stat b {};
    return fstat(STDOUT_FILENO, &a) == 0 && fstat(STDERR_FILENO, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

void OnUserInterrupt(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
}

}  // namespace brenik::cli
