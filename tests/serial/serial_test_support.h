// Helpers of the serial tests: pseudo-terminal pairs and the built-in language table; the
// simulator and brenikctl as child processes come from tests/support/child_process.h.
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
#include "tests/support/child_process.h"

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

}  // namespace brenik::test
