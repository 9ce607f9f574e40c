/*
 * Gives the command line its Linux input and output: the command words, whether stdout is a
 * terminal or shares a file with stderr, and Ctrl-C handling. HandleInterrupts installs the SIGINT
 * handler. A handler given to OnUserInterrupt takes each Ctrl-C; without one, the handler prints a
 * note and ends the process as killed by SIGINT.
 */
#include "cli/program_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "core/paths.h"

namespace brenik::cli {

std::vector<std::string> CommandWords(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

StandardStreams::StandardStreams() = default;
StandardStreams::~StandardStreams() = default;

bool OutputIsTerminal() {
    return IsTerminal(StdStream::Out);
}

// Same device and inode means stdout and stderr reach one file, as with 2>&1; a failed fstat on
// either gives false.
bool OutputAndErrorAreOneFile() {
    struct stat a {};
    struct stat b {};
    return fstat(STDOUT_FILENO, &a) == 0 && fstat(STDERR_FILENO, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

namespace {

// Read from the signal handler, hence volatile; null means the default interrupt message and exit.
void (*volatile gWatcher)(int) = nullptr;

// Uses write instead of stdio because it runs inside a signal handler; on an error or a zero-byte
// write it gives up rather than loop.
void Write(const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = write(STDERR_FILENO, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

extern "C" void OnSigint(int sig) {
    if (gWatcher != nullptr) {
        gWatcher(sig);
        return;
    }
    Write("brenikctl: interrupted (Ctrl-C): ");
    Write(CurrentInterruptNote());
    Write("\n");
    // Ends as killed by SIGINT, as a shell expects of an interrupted program (status 130).
    signal(SIGINT, SIG_DFL);
    raise(SIGINT);
}

}  // namespace

void HandleInterrupts() {
    struct sigaction sa {};
    sa.sa_handler = OnSigint;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
}

void OnUserInterrupt(void (*handler)(int)) {
    gWatcher = handler;
}

}  // namespace brenik::cli
