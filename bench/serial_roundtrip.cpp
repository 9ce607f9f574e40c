// Serial round trip: `brenikctl serial read` against brenik-sim on a pseudo-terminal at
// 9600 baud, N runs; the median beside the wire time of the 34 bytes of one exchange.
// Also the same exchange in-process (no program start), to tell the two costs apart.
//   serial_roundtrip [RUNS]      (default 20; BRENIK_BIN_DIR or the build directory)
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

#include "core/event_loop.h"
#include "ops/serial_session.h"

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

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Print(const char* what, const std::vector<double>& ms) {
    std::printf("%-34s median %6.1f ms   min %6.1f   max %6.1f   (%zu runs)\n", what, Median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                ms.size());
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    if (runs < 1) runs = 1;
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
    std::vector<double> inProcess;
    {
        brenik::EventLoop loop;
        brenik::TComm cm1(loop);
        brenik::SerialSession::ConfigurePort(cm1);
        for (int i = 0; i < runs; ++i) {
            auto t0 = Clock::now();
            brenik::SerialResult r = brenik::SerialRead(cm1, loop, path, 2000);
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            if (r.ok()) inProcess.push_back(ms);
        }
    }
    ::kill(sim, SIGTERM);
    WaitFor(sim);

    const double wire = 34 * 10 * 1000.0 / 9600;  // 2 + 32 bytes, 10 bits each
    // The command ends as soon as the reply is complete: at most 5 ms over the wire time.
    const double goal = wire + 5;
    std::printf("serial round trip at 9600 baud on %s\n", path.c_str());
    Print("brenikctl serial read (process)", process);
    if (!inProcess.empty()) Print("in-process read exchange", inProcess);
    std::printf("%-34s %6.1f ms\n", "wire time of 34 bytes", wire);
    const std::vector<double>& measured = inProcess.empty() ? process : inProcess;
    std::printf("%-34s %6.1f ms   -> in-process median %s\n", "goal (wire + 5 ms)", goal,
                Median(measured) <= goal ? "within" : "ABOVE");
    return 0;
}
