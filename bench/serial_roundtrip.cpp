// Serial round trip: `brenikctl serial read` against brenik-sim on a pseudo-terminal at
// 9600 baud, N runs; the median beside the wire time of the 34 bytes of one exchange.
// Also the same exchange in-process (no program start), to tell the two costs apart; that
// measure is bench/serial_exchange.cpp, which the Windows build's serial_roundtrip runs too.
//   serial_roundtrip [RUNS]               (default 20; BRENIK_BIN_DIR or the build directory)
//   serial_roundtrip --port PATH [RUNS]   the in-process exchange only, on a port served elsewhere
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/serial_exchange.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string BinDir() {
    if (const char* d = std::getenv("BRENIK_BIN_DIR"); d != nullptr && *d != '\0') return d;
    char self[4096] = {};
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string p(self, n > 0 ? static_cast<std::size_t>(n) : 0);
    for (int i = 0; i < 2; ++i) p = p.substr(0, p.rfind('/'));  // <build>/bench/<program>
    return p;
}

pid_t Spawn(const std::vector<std::string>& argv, int outFd, int errFd) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (outFd >= 0) ::dup2(outFd, 1);
        if (errFd >= 0) ::dup2(errFd, 2);
        std::vector<char*> a;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        ::execv(a[0], a.data());
        ::_exit(127);
    }
    return pid;
}

int WaitFor(pid_t pid) {
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0) {
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string port;
    int runs = 20;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--port" && i + 1 < argc)
            port = argv[++i];
        else
            runs = std::atoi(argv[i]);
    }
    if (runs < 1) runs = 1;
    if (!port.empty()) return brenik::bench::RunOnPort(port, runs);
    const std::string bin = BinDir();
    int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return 1;
    pid_t sim =
        Spawn({bin + "/sim/brenik-sim", "serial", "--pty", "--baud", "9600"}, pipeFds[1], devNull);
    ::close(pipeFds[1]);
    std::string path;
    char c;
    pollfd p{pipeFds[0], POLLIN, 0};
    while (::poll(&p, 1, 5000) > 0 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n') path += c;
    if (path.empty()) {
        std::fprintf(stderr, "serial_roundtrip: brenik-sim did not start (%s)\n", bin.c_str());
        return 1;
    }

    // brenikctl serial read: program start, open, request, reply, close.
    std::vector<double> process;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        pid_t pid =
            Spawn({bin + "/cli/brenikctl", "serial", "read", "--port", path}, devNull, devNull);
        int rc = WaitFor(pid);
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (rc != 0) {
            std::fprintf(stderr, "serial_roundtrip: brenikctl failed (exit %d)\n", rc);
            ::kill(sim, SIGTERM);
            WaitFor(sim);
            return 1;
        }
        process.push_back(ms);
    }

    // The same exchange in this process: from opening the port to the parsed reply.
    const brenik::bench::ExchangeTimes inProcess = brenik::bench::MeasureReadExchange(path, runs);
    ::kill(sim, SIGTERM);
    WaitFor(sim);

    brenik::bench::PrintReport(path, &process, inProcess, runs);
    return 0;
}
