// Helpers of the serial tests: pseudo-terminal pairs, the simulator and brenikctl as child
// processes, and the built-in language table.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lang/lang.h"
#include "protocol/encoding.h"

namespace brenik::test {

// Installs the built-in texts (English) as the program-wide table while it lives.
class BuiltinLanguage {
  public:
    BuiltinLanguage() {
        AddBuiltinTexts(table_);
        table_.IsChinese = false;
        SetLanguageTable(&table_);
    }
    ~BuiltinLanguage() { SetLanguageTable(nullptr); }
    BuiltinLanguage(const BuiltinLanguage&) = delete;
    BuiltinLanguage& operator=(const BuiltinLanguage&) = delete;

  private:
    TLangList table_;
};

// A pseudo-terminal: the test plays the module on the master side; the component opens the
// slave path. The test holds no slave descriptor, so closing the master hangs the line up.
class PtyPair {
  public:
    PtyPair() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0 &&
            ::ptsname_r(master_, name, sizeof name) == 0)
            path_ = name;
    }
    ~PtyPair() { CloseMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Ok() const { return master_ >= 0 && !path_.empty(); }
    const std::string& SlavePath() const { return path_; }
    int Master() const { return master_; }
    void Write(const Bytes& bytes) const {
        std::size_t off = 0;
        while (off < bytes.size()) {
            ssize_t n = ::write(master_, bytes.data() + off, bytes.size() - off);
            if (n > 0)
                off += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EINTR && errno != EAGAIN)
                return;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Reads what the component wrote, until `count` bytes or `ms` have passed.
    Bytes Read(std::size_t count, int ms) const {
        Bytes out;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (out.size() < count) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0) break;
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            std::uint8_t buf[256];
            ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            out.insert(out.end(), buf, buf + n);
        }
        return out;
    }
    void CloseMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

  private:
    int master_ = -1;
    std::string path_;
};

// The build directory: BRENIK_BIN_DIR, else three levels above this test program
// (<build>/tests/serial/<program>).
inline std::string BinDir() {
    const char* d = std::getenv("BRENIK_BIN_DIR");
    if (d != nullptr && *d != '\0') return d;
    char self[4096] = {};
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    std::string path(self, static_cast<std::size_t>(n));
    for (int i = 0; i < 3; ++i) path = path.substr(0, path.rfind('/'));
    return path;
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
    void Stop() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGTERM);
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

// brenik-sim serial --pty with `options`; Path() is the tool's side.
class SerialSim {
  public:
    explicit SerialSim(std::vector<std::string> options = {}) {
        std::vector<std::string> argv = {BinDir() + "/sim/brenik-sim", "serial", "--pty"};
        argv.insert(argv.end(), options.begin(), options.end());
        child_ = std::make_unique<Child>(argv);
        if (auto line = child_->ReadLine(5000)) path_ = *line;
    }
    const std::string& Path() const { return path_; }
    Child& Process() { return *child_; }

  private:
    std::unique_ptr<Child> child_;
    std::string path_;
};

}  // namespace brenik::test
