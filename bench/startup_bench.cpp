// Start-up benchmark: time from starting the process to its window being shown (painted), and
// peak memory (ru_maxrss), for brenik-setup and two programs built in the same tree, run in
// turns: the minimal Qt Widgets window (the yardstick), and the main window's menus and controls
// made from the description with their texts and nothing behind them (what the toolkit takes for
// the controls alone). Prints each and the ratios. Not a test.
//
// startup_bench [runs] [--x11] [--program PATH]
//   offscreen by default; --x11 uses $DISPLAY, e.g. Xvfb; --program measures another build of
//   brenik-setup (say, before a change) instead of this tree's
//
// brenik-setup binds UDP port 1500 on every local address, so the benchmark first moves into
// a network namespace of its own (root needed); it never runs on the machine's networks.
#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool EnterPrivateNetwork() {
    if (::unshare(CLONE_NEWNET) != 0) return false;
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
}

struct Run {
    double shownMs = -1;
    double cpuMs = 0;  // user + system time of the whole run: steadier than the wall clock
    long maxRssKiB = 0;
    int status = -1;
};

Run RunOnce(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    std::vector<std::string> argvStore = {program};
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = env;
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);

    Run r;
    const auto start = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[0]);
        ::close(out[1]);
        return r;
    }
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    std::string text;
    char buf[256];
    pollfd p{out[0], POLLIN, 0};
    while (text.find("shown\n") == std::string::npos) {
        if (::poll(&p, 1, 30000) <= 0) break;
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        if (text.find("shown\n") != std::string::npos) {
            r.shownMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.maxRssKiB = usage.ru_maxrss;
    auto ms = [](const timeval& t) {
        return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0;
    };
    r.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    return r;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Figures {
    double medianMs = 0, minMs = 0, maxMs = 0, medianCpuMs = 0, medianRssMiB = 0;
    int failed = 0;
};

struct Samples {
    std::vector<double> ms, cpu, rss;
    int failed = 0;
    void Add(const Run& r) {
        if (r.shownMs < 0 || r.status != 0) {
            ++failed;
            return;
        }
        ms.push_back(r.shownMs);
        cpu.push_back(r.cpuMs);
        rss.push_back(static_cast<double>(r.maxRssKiB) / 1024.0);
    }
    Figures Summary() const {
        Figures f;
        f.failed = failed;
        if (!ms.empty()) {
            f.medianMs = Median(ms);
            f.minMs = *std::min_element(ms.begin(), ms.end());
            f.maxMs = *std::max_element(ms.begin(), ms.end());
            f.medianCpuMs = Median(cpu);
            f.medianRssMiB = Median(rss);
        }
        return f;
    }
};

struct Program {
    const char* name;
    std::string path;
    std::vector<std::string> args;
};

// The programs in turns (a run of each, then the next round), so that a machine that gets
// slower or faster meanwhile weighs on all alike.
std::vector<Figures> MeasureInTurns(const std::vector<Program>& programs,
                                    const std::vector<std::string>& env, int runs) {
    for (const Program& p : programs) RunOnce(p.path, p.args, env);  // warm-up: file cache
    std::vector<Samples> samples(programs.size());
    for (int i = 0; i < runs; ++i) {
        for (std::size_t k = 0; k < programs.size(); ++k)
            samples[k].Add(RunOnce(programs[k].path, programs[k].args, env));
    }
    std::vector<Figures> figures;
    for (const Samples& s : samples) figures.push_back(s.Summary());
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 10;
    bool x11 = false;
    std::string program = BRENIK_SETUP_PATH;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--x11") == 0) {
            x11 = true;
        } else if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) {
            program = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::puts("usage: startup_bench [runs] [--x11] [--program PATH]");
            return 0;
        } else {
            runs = std::max(1, std::atoi(argv[i]));
        }
    }
    if (x11 && std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "startup_bench: --x11 needs DISPLAY (e.g. Xvfb :99)\n");
        return 2;
    }
    if (!EnterPrivateNetwork()) {
        std::fprintf(stderr,
                     "startup_bench: cannot make a private network namespace (needs root); "
                     "brenik-setup binds UDP port 1500 and is not run on this machine's "
                     "networks\n");
        return 1;
    }

    // brenik-setup runs from a private folder, so that its files and guard are its own.
    char tmpl[] = "/tmp/brenik-startup-bench-XXXXXX";
    const std::string root = ::mkdtemp(tmpl);
    std::filesystem::create_directories(root + "/run");
    std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
    const std::string setup = root + "/brenik-setup";
    std::filesystem::copy_file(program, setup);

    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + root + "/run", "HOME=" + root,
                                    "LANG=C.UTF-8",
                                    std::string("QT_QPA_PLATFORM=") + (x11 ? "xcb" : "offscreen")};
    if (x11) {
        env.push_back(std::string("DISPLAY=") + std::getenv("DISPLAY"));
        // xvfb-run (and most desktops) admit only clients that show the display's cookie.
        if (const char* auth = std::getenv("XAUTHORITY"))
            env.push_back(std::string("XAUTHORITY=") + auth);
    }

    const std::vector<Program> programs = {
        {"brenik-setup", setup, {"--exit-when-shown"}},
        {"controls and texts", BRENIK_DESCRIBED_PATH, {}},
        {"minimal Qt Widgets", BRENIK_MINIMAL_PATH, {}},
    };
    const std::vector<Figures> figures = MeasureInTurns(programs, env, runs);
    std::filesystem::remove_all(root);

    std::printf("start-up to window shown, %d runs each, platform %s\n", runs,
                x11 ? "xcb ($DISPLAY)" : "offscreen");
    std::printf("%-26s %10s %10s %10s %10s %14s %7s\n", "program", "median ms", "min ms", "max ms",
                "CPU ms", "peak RSS MiB", "failed");
    bool failed = false;
    for (std::size_t k = 0; k < programs.size(); ++k) {
        const Figures& f = figures[k];
        std::printf("%-26s %10.1f %10.1f %10.1f %10.1f %14.1f %7d\n", programs[k].name, f.medianMs,
                    f.minMs, f.maxMs, f.medianCpuMs, f.medianRssMiB, f.failed);
        failed = failed || f.failed != 0;
    }
    // Time, CPU and memory of one program over another's.
    auto ratio = [](const char* label, const Figures& a, const Figures& b) {
        if (b.medianMs <= 0 || b.medianRssMiB <= 0) return;
        std::printf("%-26s %10.2f %10s %10s %10.2f %14.2f\n", label, a.medianMs / b.medianMs, "",
                    "", b.medianCpuMs > 0 ? a.medianCpuMs / b.medianCpuMs : 0.0,
                    a.medianRssMiB / b.medianRssMiB);
    };
    ratio("ratio to minimal", figures[0], figures[2]);
    ratio("controls+texts to minimal", figures[1], figures[2]);
    ratio("ratio to controls+texts", figures[0], figures[1]);
    return failed ? 1 : 0;
}
