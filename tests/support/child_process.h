// The tests' child processes: the folder of the built programs, a program run with its output
// on a pipe and its errors in a file, and the serial simulator on a pseudo-terminal.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brenik::test {

// The folder of the built programs, ending in '/': BRENIK_BIN_DIR (set by CTest), else three
// levels above the test program (<build>/tests/<layer>/<program>).
inline std::string BinDir() {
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

// A child process with its stdout on a pipe and its stderr in a file.
class Child {
  public:
    // `uid` >= 0: the child drops to that user (and group) before exec.
    explicit Child(const std::vector<std::string>& argv, int uid = -1) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        char errName[] = "/tmp/brenik-serial-test-XXXXXX";
        int errFd = ::mkstemp(errName);
        errPath_ = errName;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            if (errFd >= 0) ::dup2(errFd, 2);
            if (uid >= 0) {
                if (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(uid)) != 0 ||
                    ::setuid(static_cast<uid_t>(uid)) != 0)
                    ::_exit(127);
            }
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(out[1]);
        if (errFd >= 0) ::close(errFd);
        out_ = out[0];
    }
    ~Child() {
        Stop();
        if (out_ >= 0) ::close(out_);
        if (!errPath_.empty()) ::unlink(errPath_.c_str());
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // One line of stdout (without the newline), waiting up to `ms`.
    std::optional<std::string> ReadLine(int ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (auto nl = outBuf_.find('\n'); nl != std::string::npos) {
                std::string line = outBuf_.substr(0, nl);
                outBuf_.erase(0, nl + 1);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0 || !Fill(static_cast<int>(left))) return std::nullopt;
        }
    }
    // Waits for the end; returns the exit code (or -signal), and all of stdout.
    int Wait(std::string* out = nullptr) {
        while (Fill(-1)) {
        }
        int rc = Reap();
        if (out) *out = outBuf_;
        return rc;
    }
    std::string Stderr() const {
        std::string s;
        int fd = ::open(errPath_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return s;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
        ::close(fd);
        return s;
    }
    void Stop() { Kill(SIGTERM); }
    // Ends the child with `sig` and reaps it.
    void Kill(int sig) {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, sig);
            Reap();
        }
    }

  private:
    bool Fill(int ms) {
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return false;
        char buf[4096];
        ssize_t n = ::read(out_, buf, sizeof buf);
        if (n <= 0) return false;
        outBuf_.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    int Reap() {
        if (reaped_) return status_;
        int st = 0;
        while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
        return status_;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string outBuf_, errPath_;
    bool reaped_ = false;
    int status_ = -1;
};

// `brenik-sim serial --pty` with extra options: a simulated module on a pseudo-terminal whose
// path (the tool's side) the simulator prints first.
class SerialSim {
  public:
    explicit SerialSim(std::vector<std::string> options = {}) {
        std::vector<std::string> argv = {BinDir() + "sim/brenik-sim", "serial", "--pty"};
        argv.insert(argv.end(), options.begin(), options.end());
        child_ = std::make_unique<Child>(argv);
        if (auto line = child_->ReadLine(5000)) path_ = *line;
    }
    const std::string& Path() const { return path_; }
    Child& Process() { return *child_; }
    // Ends the simulator with `sig` and reaps it (its side of the line closes).
    void Kill(int sig) { child_->Kill(sig); }
    // What it wrote to standard error.
    std::string Log() const { return child_->Stderr(); }

  private:
    std::unique_ptr<Child> child_;
    std::string path_;
};

}  // namespace brenik::test
