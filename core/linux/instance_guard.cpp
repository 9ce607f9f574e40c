#include "core/instance_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/sys_error.h"

namespace brenik {

namespace {

constexpr char kRaiseRequest[] = "RAISE\n";
constexpr char kRaiseAnswer[] = "OK\n";
constexpr std::size_t kMaxRequest = 64;
constexpr int kConnectTimeoutMs = 1000;

using Clock = std::chrono::steady_clock;

std::string WithoutSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// A folder only this user can enter: a real folder (no link), owned by this user, with no
// access bits for group or others.
bool PrivateFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

// Holds an exclusive flock on the lock file for its lifetime.
class FileLock {
  public:
    explicit FileLock(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) {
            err_ = errno;
            return;
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                err_ = errno;
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    int Error() const { return err_; }

  private:
    int fd_ = -1;
    int err_ = 0;
};

bool FillAddress(const std::string& path, sockaddr_un& a) {
    a = sockaddr_un{};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int RemainingMs(Clock::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// The user of the process at the other end of a connected Unix socket; -1 when unknown.
long PeerUid(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
    return static_cast<long>(cred.uid);
}

}  // namespace

int GuardSocketFolder(std::string& folder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && PrivateFolder(runtime) &&
        ::access(runtime, W_OK | X_OK) == 0) {
        folder = WithoutSlash(runtime);
        return 0;
    }
    // Without a runtime folder (su, some remote sessions): a folder of mode 0700 in the
    // user's home, which no other user can make or replace first, unlike a fixed name in
    // /tmp. A home that is not this user's (su may leave $HOME pointing at another's) is
    // refused below.
    std::string home;
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/') home = WithoutSlash(h);
    if (home.empty())
        if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_dir != nullptr)
            home = WithoutSlash(pw->pw_dir);
    if (home.empty() || home[0] != '/') {
        folder = "~/.cache/brenik-setup";
        return ENOENT;
    }
    const std::string cache = home + "/.cache";
    const std::string own = cache + "/brenik-setup";
    folder = own;
    // The folders on the way must be this user's (or root's) and closed to writing by others.
    for (const std::string& f : {home, cache}) {
        if (f == cache && ::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        struct stat st {};
        if (::lstat(f.c_str(), &st) != 0) return errno;
        if (!S_ISDIR(st.st_mode) || (st.st_uid != ::geteuid() && st.st_uid != 0) ||
            (st.st_mode & 022) != 0)
            return EPERM;
    }
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (!PrivateFolder(own)) {
        // A folder of ours with too wide a mode is narrowed; anything else is refused.
        struct stat st {};
        if (::lstat(own.c_str(), &st) != 0) return errno;
        if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return EPERM;
        if (::chmod(own.c_str(), 0700) != 0 || !PrivateFolder(own)) return EPERM;
    }
    return 0;
}

std::string GuardSocketName(const std::string& filesFolder) {
    std::string key = filesFolder;
    if (char* resolved = ::realpath(filesFolder.c_str(), nullptr)) {
        key = resolved;
        std::free(resolved);
    }
    key = WithoutSlash(key);
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return std::string("brenik-setup-") + kInstanceGuardGuid + "-" + hex;
}

InstanceGuard::InstanceGuard(const std::string& socketFolder, const std::string& filesFolder) {
    std::string folder = WithoutSlash(socketFolder);
    if (folder.empty()) {
        if (int err = GuardSocketFolder(folder); err != 0) {
            error_ =
                "no private folder for the running-copy check (" + folder + "): " + ErrnoText(err);
            return;
        }
    }
    socketPath_ = folder + "/" + GuardSocketName(filesFolder);
    lockPath_ = socketPath_ + ".lock";
}

InstanceGuard::~InstanceGuard() {
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(socketPath_.c_str());
    }
}

InstanceGuard::Outcome InstanceGuard::Fail(const std::string& what, int err) {
    error_ = what + ": " + ErrnoText(err);
    return Outcome::Failed;
}

InstanceGuard::Outcome InstanceGuard::Acquire(int replyTimeoutMs) {
    answered_ = false;
    if (listenFd_ >= 0) return Outcome::First;
    if (socketPath_.empty()) return Outcome::Failed;  // error_ says why
    sockaddr_un addr{};
    if (!FillAddress(socketPath_, addr)) return Fail(socketPath_, ENAMETOOLONG);

    int client = -1;
    {
        FileLock lock(lockPath_);
        if (lock.Error() != 0) return Fail(lockPath_, lock.Error());
        client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (client < 0) return Fail("socket", errno);
        bool connected = ::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (!connected && (errno == EAGAIN || errno == EINPROGRESS)) {
            // The running copy's queue is full: wait a little for room.
            pollfd p{client, POLLOUT, 0};
            int soErr = 0;
            socklen_t len = sizeof soErr;
            connected = ::poll(&p, 1, kConnectTimeoutMs) == 1 &&
                        ::getsockopt(client, SOL_SOCKET, SO_ERROR, &soErr, &len) == 0 && soErr == 0;
        }
        // Only a copy of this user counts; a socket of anyone else in the folder is removed.
        if (connected && PeerUid(client) != static_cast<long>(::geteuid())) connected = false;
        if (!connected) {
            ::close(client);
            client = -1;
            // Nobody answers: a socket left by a copy that ended abnormally is removed.
            struct stat st {};
            if (::lstat(socketPath_.c_str(), &st) == 0) {
                if (!S_ISSOCK(st.st_mode)) return Fail(socketPath_, EEXIST);
                if (::unlink(socketPath_.c_str()) != 0) return Fail(socketPath_, errno);
            }
            int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0) return Fail("socket", errno);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
                ::chmod(socketPath_.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
                const int err = errno;
                ::close(fd);
                ::unlink(socketPath_.c_str());
                return Fail(socketPath_, err);
            }
            listenFd_ = fd;
            return Outcome::First;
        }
    }

    // Ask the running copy to raise its window and wait for its answer.
    const auto deadline = Clock::now() + std::chrono::milliseconds(replyTimeoutMs);
    std::size_t sent = 0;
    std::string answer;
    while (RemainingMs(deadline) > 0 && answer.find('\n') == std::string::npos) {
        const bool sending = sent < sizeof kRaiseRequest - 1;
        pollfd p{client, static_cast<short>(sending ? POLLOUT : POLLIN), 0};
        if (::poll(&p, 1, RemainingMs(deadline)) <= 0) continue;
        if (sending) {
            ssize_t n =
                ::send(client, kRaiseRequest + sent, sizeof kRaiseRequest - 1 - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
            continue;
        }
        char buf[16];
        ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n > 0)
            answer.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    ::close(client);
    answered_ = answer.rfind(kRaiseAnswer, 0) == 0;
    return Outcome::Running;
}

void InstanceGuard::PublishWindow(std::uintptr_t) {}

int InstanceGuard::AcceptPeer() {
    if (listenFd_ < 0) return -1;
    for (;;) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return -1;
        if (PeerUid(fd) == static_cast<long>(::geteuid())) return fd;
        ::close(fd);
    }
}

InstanceGuard::Request InstanceGuard::ReadRequest(int peerFd, std::string& buffer) {
    char buf[kMaxRequest];
    for (;;) {
        ssize_t n = ::recv(peerFd, buf, sizeof buf, 0);
        if (n > 0) {
            buffer.append(buf, static_cast<std::size_t>(n));
            if (buffer.size() > kMaxRequest) return Request::Drop;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        // The peer closed: a complete line may still have come.
        auto nl = buffer.find('\n');
        if (nl == std::string::npos) return Request::Drop;
        break;
    }
    auto nl = buffer.find('\n');
    if (nl == std::string::npos) return Request::Incomplete;
    return buffer.compare(0, nl + 1, kRaiseRequest) == 0 ? Request::Raise : Request::Drop;
}

void InstanceGuard::AnswerRaise(int peerFd) {
    (void)!::send(peerFd, kRaiseAnswer, sizeof kRaiseAnswer - 1, MSG_NOSIGNAL);
}

}  // namespace brenik
