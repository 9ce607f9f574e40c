// window_serial_cpu: CPU time the window process spends on one serial command from the
// window (btn_ComRead: open, send, the 2000 ms wait with the reply timer, close), against
// brenik-sim on a pseudo-terminal. Goal: under 50 ms of CPU per read. Also a pseudo-terminal
// that never falls silent: CPU per read and the peak memory.
//
//   window_serial_cpu [ROUNDS] [Qt options]     default 5 rounds; offscreen unless
//                                               QT_QPA_PLATFORM or -platform says otherwise
// Nothing is sent on a network: the window's search object sits on 127.0.0.1 only.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/files_folder.h"
#include "ui/main_window.h"
#include "ui/ui_fonts.h"

namespace {

// CPU time of the whole process, all threads together, in milliseconds. The talker thread's work
// in the endless-stream case is therefore counted in the figures too.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// brenik-sim serial --pty with `options`; returns its pid and puts the pty path in `path`.
pid_t StartSim(const std::string& sim, const std::vector<std::string>& options, std::string& path) {
    // The child writes the pty path as its first line. The pipe is close-on-exec, but dup2 makes a
    // copy without that flag, so only stdout reaches brenik-sim. If exec fails, _exit(127) closes
    // the pipe, the parent sees end of file, and path comes back empty.
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    std::vector<std::string> argv = {sim, "serial", "--pty"};
    argv.insert(argv.end(), options.begin(), options.end());
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    // Stops at the first newline, at end of file, on a read error, or after 5 s with nothing to
    // read.
    while (line.find('\n') == std::string::npos && poll(&p, 1, 5000) > 0) {
        char buf[256];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    // Everything before the first newline; if there is no newline, the whole text read.
    path = line.substr(0, line.find('\n'));
    return pid;
}

// Ignores the -1 returned by failed starts. Otherwise it terminates the child and reaps it, so no
// zombie remains.
void StopSim(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

// Binding to port 0 lets the system pick a free loopback UDP port, which getsockname reads back.
// The socket is closed at once, so the port is free only at that moment and is not reserved for
// the window.
std::uint16_t FreeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// On Linux, ru_maxrss is in kilobytes.
long PeakKiB() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

struct Figures {
    std::vector<double> cpu, wall;
};

// Takes the figures by value so it can sort them. The median is the element at n/2, which is the
// upper middle for even counts (4 runs: index 2). It needs at least one value; rounds is at least
// 1.
void Print(const char* what, Figures f) {
    std::sort(f.cpu.begin(), f.cpu.end());
    std::sort(f.wall.begin(), f.wall.end());
    const std::size_t n = f.cpu.size();
    std::printf(
        "%-28s  CPU per read: min %6.1f  median %6.1f  max %6.1f ms   wall median %7.1f ms\n", what,
        f.cpu.front(), f.cpu[n / 2], f.cpu.back(), f.wall[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    brenik::ui::InstallAppLook(app);
    int rounds = 5;
    if (QApplication::arguments().size() > 1)
        rounds = std::max(1, QApplication::arguments()[1].toInt());
    const std::string bin = brenik::ProgramFolder() + "../";
    const std::string sim = bin + "sim/brenik-sim";

    // The window's files go to a fresh temporary directory, which is removed at the end.
    char tmpl[] = "/tmp/brenik-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    const std::string folder = std::string(tmpl) + "/";
    brenik::SetFilesFolder(folder);

    std::printf(
        "window_serial_cpu: one serial read from the window (2000 ms command), platform %s\n",
        qPrintable(QGuiApplication::platformName()));
    {
        brenik::ui::Tfrm_Main w;
        w.SetMessageSink([](const QString&, bool) {});
        brenik::EndpointSetOptions net;
        net.Port = FreeLoopbackPort();  // nothing is sent
        net.LocalIps = [] { return std::vector<std::string>{"127.0.0.1"}; };
        w.SetNetOptions(net);
        // An empty port list; each case sets the first port entry itself.
        w.SetPortLister([] { return std::vector<std::string>{}; });
        w.FormCreate();
        w.show();
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 50);
        auto* read = w.findChild<QPushButton*>(QStringLiteral("btn_ComRead"));

        struct Case {
            const char* name;
            std::vector<std::string> options;
        } cases[] = {{"module answers (32 bytes)", {}}, {"no answer (timeout text)", {"--silent"}}};
        for (const Case& c : cases) {
            std::string path;
            pid_t pid = StartSim(sim, c.options, path);
            // An empty path means brenik-sim printed no pty path; any child that did start is
            // still stopped.
            if (path.empty()) {
                std::printf("%-28s  could not start %s\n", c.name, sim.c_str());
                StopSim(pid);
                continue;
            }
            w.SetFirstPortEntry(path);
            Figures f;
            for (int i = 0; i < rounds; ++i) {
                QElapsedTimer wall;
                wall.start();
                const double cpu0 = CpuMs();
                // The CPU and wall times cover only what runs inside click(), so a read counts
                // only as far as the click handler carries it.
                read->click();
                f.cpu.push_back(CpuMs() - cpu0);
                f.wall.push_back(static_cast<double>(wall.nsecsElapsed()) / 1e6);
            }
            Print(c.name, f);
            StopSim(pid);
        }
        // A line that never falls silent: the read still ends with its 2000 ms wait, and the
        // data-stream view stays within its bound.
        {
            // A pseudo-terminal driven by this process itself: the window opens the slave by name,
            // while the talker thread writes 4096-byte chunks to the master and drains what the
            // window sends.
            int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            char name[128] = {};
            if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 &&
                ptsname_r(master, name, sizeof name) == 0) {
                // Non-blocking, so neither the read nor the write can hold the talker, and it
                // keeps checking stop. A write that does not go through makes it sleep 100 µs.
                fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
                std::atomic<bool> stop{false};
                std::thread talker([&] {
                    const std::vector<unsigned char> chunk(4096, 0x5A);
                    unsigned char sink[256];
                    while (!stop) {
                        (void)!::read(master, sink, sizeof sink);
                        if (::write(master, chunk.data(), chunk.size()) <= 0)
                            std::this_thread::sleep_for(std::chrono::microseconds(100));
                    }
                });
                w.SetFirstPortEntry(name);
                Figures f;
                for (int i = 0; i < rounds; ++i) {
                    QElapsedTimer wall;
                    wall.start();
                    const double cpu0 = CpuMs();
                    read->click();
                    f.cpu.push_back(CpuMs() - cpu0);
                    f.wall.push_back(static_cast<double>(wall.nsecsElapsed()) / 1e6);
                }
                // stop is set before the join, or the talker would loop forever.
                stop = true;
                talker.join();
                Print("endless stream", f);
                std::printf("%-28s  peak RSS of this process %ld KiB\n", "endless stream",
                            PeakKiB());
            }
            if (master >= 0) close(master);
        }
        // Only the first 60 characters of the window's log.
        std::printf("last log: %s\n", qPrintable(w.LogText().left(60)));
        w.close();
    }
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
    return 0;
}
