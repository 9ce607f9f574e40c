// Shared pieces of the window tests: a private files folder per test, a main window wired to
// loopback addresses and a test port, and a record of the message boxes it would show.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/files_folder.h"
#include "ui/main_window.h"

namespace brenik::test {

// True when the test process runs in a network namespace of its own (set up in main).
bool PrivateNetwork();

class TempFolder {
  public:
    TempFolder() {
        char tmpl[] = "/tmp/brenik-ui-test-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        path_ = made != nullptr ? made : "/tmp";
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string Slash() const { return path_ + "/"; }

  private:
    std::string path_;
};

// A UDP port on 127.0.0.1 that was free a moment ago.
inline std::uint16_t FreeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

struct Message {
    QString text;
    bool isError;
};

// A main window with its files in `folder`, the search object on 127.0.0.1:`port`, a fixed
// serial port list, and message boxes recorded instead of shown.
struct TestWindow {
    explicit TestWindow(const std::string& folder, std::uint16_t port = 0,
                        std::vector<std::string> ports = {"ttyUSB7", "ttyS0"}) {
        SetFilesFolder(folder);
        window = std::make_unique<Tfrm_Main>();
        window->SetMessageSink([this](const QString& text, bool isError) {
            messages.push_back({text, isError});
        });
        EndpointSetOptions net;
        net.Port = port != 0 ? port : FreeLoopbackPort();
        net.LocalIps = [] { return std::vector<std::string>{"127.0.0.1"}; };
        window->SetNetOptions(net);
        window->SetPortLister([ports] { return ports; });
    }
    Tfrm_Main* operator->() { return window.get(); }
    Tfrm_Main& operator*() { return *window; }

    // Before the window: messages of its last close, in its destructor, still have a place.
    std::vector<Message> messages;
    std::unique_ptr<Tfrm_Main> window;
};

// Turns the event loop until `done` holds or `ms` have passed; returns `done()`.
inline bool SpinUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() >= ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
inline void SpinFor(int ms) {
    SpinUntil([] { return false; }, ms);
}

// The folder of the built programs: BRENIK_BIN_DIR (set by CTest), else three levels above
// this test program (<build>/tests/ui/<program>). Ends in '/'.
inline std::string BuildDir() {
    std::string dir;
    if (const char* d = std::getenv("BRENIK_BIN_DIR"); d != nullptr && *d != '\0') {
        dir = d;
    } else {
        char self[4096] = {};
        ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        dir = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string("./x/y/z");
        for (int i = 0; i < 3; ++i) dir = dir.substr(0, dir.rfind('/'));
    }
    if (dir.empty() || dir.back() != '/') dir.push_back('/');
    return dir;
}

// `brenik-sim serial --pty` with extra options: a simulated module on a pseudo-terminal whose
// path (the tool's side) the simulator prints first.
class SerialSimProcess {
  public:
    explicit SerialSimProcess(const std::vector<std::string>& options = {}) {
        std::vector<std::string> argv = {BuildDir() + "sim/brenik-sim", "serial", "--pty"};
        argv.insert(argv.end(), options.begin(), options.end());
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        errPath_ = "/tmp/brenik-ui-sim-" + std::to_string(::getpid()) + "-" +
                   std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".log";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err >= 0) ::dup2(err, 2);
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The first line of its output is the path.
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && ::poll(&p, 1, 5000) > 0) {
            char buf[256];
            ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        if (auto nl = line.find('\n'); nl != std::string::npos) path_ = line.substr(0, nl);
    }
    ~SerialSimProcess() {
        Kill(SIGTERM);
        ::unlink(errPath_.c_str());
    }
    SerialSimProcess(const SerialSimProcess&) = delete;
    SerialSimProcess& operator=(const SerialSimProcess&) = delete;

    const std::string& Path() const { return path_; }
    // Ends the simulator with `sig` and reaps it (its side of the line closes).
    void Kill(int sig) {
        if (pid_ <= 0) return;
        ::kill(pid_, sig);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    std::string Log() const {
        std::string s;
        int fd = ::open(errPath_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return s;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
        ::close(fd);
        return s;
    }

  private:
    pid_t pid_ = -1;
    std::string path_, errPath_;
};

}  // namespace brenik::test
