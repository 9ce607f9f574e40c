// flood_bench: the programs under floods, with the figures that show their bounds.
//  - brenikctl search --wait 1000 while host a floods port 1500 (8 KiB datagrams, or 35-byte
//    replies each from another MAC): datagrams sent, replies counted, wall time, peak memory.
//  - brenik-setup idle (no search clicked) under the 8 KiB flood for some seconds: peak memory
//    (the data-stream view is bounded) and how much it grew.
//  - brenikctl serial read on a pseudo-terminal that never falls silent: wall time, peak memory.
// The network parts run only inside private network namespaces that this program creates
// (needs root); nothing is sent anywhere else.
//
//   flood_bench [window seconds]     default 10
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/net_lab.h"

namespace {

using Clock = std::chrono::steady_clock;
using brenik::test::NetLab;

// The tool's address and host a's address on the lab's one segment; main builds the lab from these
// two /24s, and the flood sends from kHost.
constexpr const char* kTool = "10.71.1.1";
constexpr const char* kHost = "10.71.1.10";

// Sends from host a, from port 1501, until stopped: every second datagram broadcast.
class Flood {
  public:
    // The sending thread starts inside the constructor, so the flood is already running when the
    // object exists; `make` is given the datagram's index and returns its bytes.
    Flood(const NetLab& lab, std::function<std::vector<unsigned char>(unsigned)> make)
        : ns_("/run/netns/" + lab.HostNs('a')), make_(std::move(make)) {
        thread_ = std::thread([this] { Run(); });
    }
    // Stopping and joining here means a Flood leaving scope never leaves its thread running; an
    // earlier Stop is harmless because join only happens while the thread is joinable.
    ~Flood() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Only datagrams that sendto took whole are counted; callers read it before and after a run
    // and report the difference.
    unsigned long Sent() const { return sent_; }

  private:
    // setns moves only this thread into host a's network namespace; if the namespace cannot be
    // entered or the bind fails, the thread just returns and Sent stays 0.
    void Run() {
        int ns = open(ns_.c_str(), O_RDONLY | O_CLOEXEC);
        if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) return;
        close(ns);
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
        // The length 3 includes the terminating zero of the interface name; sends are tied to that
        // interface.
        setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, "a0", 3);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(1501);
        inet_pton(AF_INET, kHost, &sa.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return;
        // to[0] is the tool's unicast address and to[1] the limited broadcast; i % 2 alternates
        // them, so even indices go to the tool and odd ones are broadcast.
        sockaddr_in to[2] = {};
        for (auto& t : to) {
            t.sin_family = AF_INET;
            t.sin_port = htons(1500);
        }
        inet_pton(AF_INET, kTool, &to[0].sin_addr);
        inet_pton(AF_INET, "255.255.255.255", &to[1].sin_addr);
        for (unsigned i = 0; !stop_; ++i) {
            const auto d = make_(i);
            // A failed or short send is not counted and not retried: the next index is built after
            // a 50 µs pause, so a full send buffer slows the loop instead of spinning it.
            if (sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to[i % 2]),
                       sizeof to[0]) == static_cast<ssize_t>(d.size()))
                ++sent_;
            else
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        close(fd);
    }
    std::string ns_;
    std::function<std::vector<unsigned char>(unsigned)> make_;
    std::atomic<bool> stop_{false};
    std::atomic<unsigned long> sent_{0};
    std::thread thread_;
};

// status stays -1 if the pipe cannot be made; otherwise it is the exit code, or 128 plus the
// signal number; peakKiB comes from ru_maxrss.
struct Ran {
    int status = -1;
    double seconds = 0;
    long peakKiB = 0;
    std::string out;
};

// Runs argv (in network namespace `ns` when not empty) with `env` added; stdout captured.
Ran RunIn(const std::string& ns, const std::vector<std::string>& argv,
          const std::vector<std::string>& env = {}) {
    Ran r;
    int pipeFd[2];
    // O_CLOEXEC keeps both pipe ends out of the executed program; dup2 clears that flag on the
    // copy, so only fd 1 survives exec.
    if (pipe2(pipeFd, O_CLOEXEC) != 0) return r;
    const auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (!ns.empty()) {
            int fd = open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
            // Exit 126 marks a namespace that could not be entered; 127 below marks a failed exec.
            if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) _exit(126);
        }
        // putenv keeps the pointers themselves, which stay valid because `env` lives until execv
        // replaces the process.
        for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
        dup2(pipeFd[1], 1);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does no PATH search, so argv[0] must be a full path to the program.
        execv(args[0], args.data());
        _exit(127);
    }
    close(pipeFd[1]);
    char buf[65536];
    ssize_t n;
    // Reading to end of file before wait4 keeps the child from blocking on a full pipe; past 1 MiB
    // (1u << 20 = 1,048,576 bytes) chunks are read and dropped, so out can exceed that by at most
    // one 65,536-byte chunk.
    while ((n = read(pipeFd[0], buf, sizeof buf)) > 0) {
        if (r.out.size() < (1u << 20)) r.out.append(buf, static_cast<std::size_t>(n));
    }
    close(pipeFd[0]);
    int status = 0;
    rusage ru{};
    // wait4 gives the rusage of this child alone, so its ru_maxrss is the child's own peak.
    wait4(pid, &status, 0, &ru);
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.peakKiB = ru.ru_maxrss;
    return r;
}

std::vector<unsigned char> Junk(unsigned i) {
    // 8,192 bytes, all equal to the low byte of i.
    return std::vector<unsigned char>(8192, static_cast<unsigned char>(i));
}

// A 35-byte search reply from MAC 02:00:xx:xx:xx:xx (a different one each time).
std::vector<unsigned char> Reply(unsigned i) {
    std::vector<unsigned char> d(35, 0);
    d[0] = 0x02;
    // The four MAC bytes after 02:00 are i big-endian: i = 0x01020304 gives d[2..5] = 01 02 03 04;
    // d[1] stays zero.
    for (int b = 0; b < 4; ++b) d[2 + b] = static_cast<unsigned char>(i >> (8 * (3 - b)));
    d[6] = 0x12;
    const unsigned char block[28] = {0xC9, 0x00, 0xA8, 0xC0, 0x2A, 0x20, 0x07, 0x00, 0xA8, 0xC0,
                                     0x8C, 0x4E, 0xC9, 0x00, 0xA8, 0xC0, 0x01, 0x00, 0xC2, 0x01,
                                     0x03, 0x00, 0x00, 0x84, 0x00, 0xFF, 0xFF, 0xFF};
    std::memcpy(d.data() + 7, block, sizeof block);
    return d;
}

// Returns the number that follows the key on its line of /proc/<pid>/status, e.g. "VmRSS:   12345
// kB" gives 12345 (atol skips the spaces and stops at " kB"); -1 when the file or the key is
// missing.
long StatusKiB(pid_t pid, const char* key) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

// A text search, not a JSON parser: for {"replies":42,...} it skips the key plus its two quotes
// and colon and returns "42"; "?" when the key is absent, and the rest of the text when no comma
// or brace follows.
std::string JsonNumber(const std::string& json, const std::string& key) {
    auto at = json.find("\"" + key + "\":");
    if (at == std::string::npos) return "?";
    at += key.size() + 3;
    return json.substr(at, json.find_first_of(",}", at) - at);
}

// Each kind gets a fresh Flood; 200 ms lets it get going, only datagrams sent while brenikctl ran
// are reported, and Stop runs before printing so the next kind never overlaps it.
void CliSearch(NetLab& lab, const std::string& bin) {
    struct Kind {
        const char* name;
        std::vector<unsigned char> (*make)(unsigned);
    } kinds[] = {{"8 KiB datagrams", Junk}, {"35-byte replies, each another MAC", Reply}};
    for (const auto& k : kinds) {
        Flood flood(lab, k.make);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const unsigned long before = flood.Sent();
        Ran r = RunIn(lab.ToolNs(), {bin + "cli/brenikctl", "search", "--wait", "1000", "--json"});
        const unsigned long sent = flood.Sent() - before;
        flood.Stop();
        std::printf(
            "cli search --wait 1000, flood of %s: exit %d, %.2f s wall, peak %ld KiB; "
            "%lu datagrams sent meanwhile, %s replies listed\n",
            k.name, r.status, r.seconds, r.peakKiB, sent, JsonNumber(r.out, "replies").c_str());
    }
}

void WindowIdle(NetLab& lab, const std::string& bin, int seconds) {
    const std::string folder = lab.TempDir() + "/window-files";
    std::filesystem::create_directories(folder);
    const std::string run = lab.TempDir() + "/run";
    std::filesystem::create_directories(run);
    // The runtime folder is made owner-only, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(("/run/netns/" + lab.ToolNs()).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) _exit(126);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        const std::string program = bin + "app/brenik-setup";
        execl(program.c_str(), program.c_str(), "--files-folder", folder.c_str(), nullptr);
        _exit(127);
    }
    // RSS before the flood is sampled only after two idle seconds, so start-up growth is not
    // counted as the flood's.
    std::this_thread::sleep_for(std::chrono::seconds(2));  // up and idle
    const long startKiB = StatusKiB(pid, "VmRSS:");
    Flood flood(lab, Junk);
    long highest = startKiB;
    // With the default 10 seconds this takes 100 samples, 100 ms apart; peaks between samples show
    // only in ru_maxrss after wait4.
    for (int t = 0; t < seconds * 10; ++t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        highest = std::max(highest, StatusKiB(pid, "VmRSS:"));
    }
    const unsigned long sent = flood.Sent();
    flood.Stop();
    const long endKiB = StatusKiB(pid, "VmRSS:");
    kill(pid, SIGTERM);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    std::printf(
        "window idle, %d s flood of 8 KiB datagrams (%lu sent): RSS %ld KiB before, %ld KiB "
        "at the end, peak %ld KiB (highest sample %ld KiB)\n",
        seconds, sent, startKiB, endKiB, ru.ru_maxrss, highest);
}

void SerialEndless(const std::string& bin) {
    // The master side is made non-blocking below so the talker never blocks, whether or not
    // brenikctl has the terminal side open.
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
        std::printf("serial: no pseudo-terminal\n");
        return;
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    std::atomic<bool> stop{false};
    std::atomic<unsigned long> bytes{0};
    std::thread talker([&] {
        const std::vector<unsigned char> chunk(4096, 0x5A);
        unsigned char sink[256];
        while (!stop) {
            (void)!read(master, sink, sizeof sink);
            ssize_t n = write(master, chunk.data(), chunk.size());
            if (n > 0)
                bytes += static_cast<unsigned long>(n);
            else
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    // Two timeouts show whether wall time follows the timeout although the stream never falls
    // silent.
    for (const char* timeout : {"1500", "2000"}) {
        const unsigned long before = bytes;
        Ran r = RunIn(
            "", {bin + "cli/brenikctl", "serial", "read", "--port", name, "--timeout", timeout});
        std::printf(
            "cli serial read --timeout %s on an endless stream: exit %d, %.2f s wall, peak %ld "
            "KiB, %lu bytes written meanwhile\n",
            timeout, r.status, r.seconds, r.peakKiB, bytes - before);
    }
    stop = true;
    talker.join();
    close(master);
}

}  // namespace

// The build folder: BRENIK_BIN_DIR, else the folder above this program's own.
static std::string BuildDir() {
    // With BRENIK_BIN_DIR set the lab's own lookup decides; otherwise /build/bench/flood_bench
    // gives /build/, and "./" when the link cannot be read.
    if (const char* d = std::getenv("BRENIK_BIN_DIR"); d != nullptr && *d != '\0')
        return brenik::test::BinDir();
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("./") : self.parent_path().parent_path().string() + "/";
}

int main(int argc, char** argv) {
    // A non-numeric argument gives 0, and then the idle window takes no samples.
    const int windowSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const std::string bin = BuildDir();
    // The serial part needs no network namespace, so it runs before the lab check and even when
    // the lab is unavailable.
    SerialEndless(bin);
    const std::string why = brenik::test::NetLabUnavailableReason();
    if (!why.empty()) {
        std::printf("network floods skipped: %s\n", why.c_str());
        return 0;
    }
    NetLab lab({std::string(kTool) + "/24"}, {}, {{'a', 0, std::string(kHost) + "/24"}});
    CliSearch(lab, bin);
    // The window part runs only when brenik-setup was built.
    if (std::filesystem::exists(bin + "app/brenik-setup")) WindowIdle(lab, bin, windowSeconds);
    return 0;
}
