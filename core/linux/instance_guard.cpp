#include "core/instance_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/linux/guard_socket.h"
#include "core/sys_error.h"

namespace brenik {

namespace {

constexpr char kRaiseRequest[] = "RAISE\n";
constexpr char kRaiseAnswer[] = "OK\n";
constexpr std::size_t kMaxRequest = 64;
constexpr int kConnectTimeoutMs = 1000;
constexpr auto kPeerTimeout = std::chrono::seconds(5);  // a later start that sends nothing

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

// The registered copy's descriptors: the listening socket, the later starts connected to it
// (each with what it sent so far and when it is dropped), and one epoll descriptor over all of
// them plus a timer for the next drop, which is the window's wake handle.
struct InstanceGuard::Platform {
    struct Peer {
        int fd = -1;
        std::string buffer;
        Clock::time_point deadline;
    };
    enum class Request { Incomplete, Raise, Drop };

    int listenFd = -1;
    int pollFd = -1;
    int timerFd = -1;
    std::vector<Peer> peers;

    ~Platform() {
        for (const Peer& p : peers) ::close(p.fd);
        for (int fd : {timerFd, pollFd, listenFd})
            if (fd >= 0) ::close(fd);
    }

    void Watch(int fd) const {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        ::epoll_ctl(pollFd, EPOLL_CTL_ADD, fd, &ev);
    }

    // Connections waiting on the listening socket from processes of this user (others' are
    // closed at once).
    void AcceptPeers() {
        for (;;) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;
            }
            if (PeerUid(fd) != static_cast<long>(::geteuid())) {
                ::close(fd);
                continue;
            }
            Watch(fd);
            peers.push_back({fd, {}, Clock::now() + kPeerTimeout});
        }
    }

    // Reads what the peer sent; its buffer keeps a partial line between calls.
    static Request ReadRequest(Peer& peer) {
        char buf[kMaxRequest];
        for (;;) {
            const ssize_t n = ::recv(peer.fd, buf, sizeof buf, 0);
            if (n > 0) {
                peer.buffer.append(buf, static_cast<std::size_t>(n));
                if (peer.buffer.size() > kMaxRequest) return Request::Drop;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) break;
            // The peer closed: a complete line may still have come.
            if (peer.buffer.find('\n') == std::string::npos) return Request::Drop;
            break;
        }
        const auto nl = peer.buffer.find('\n');
        if (nl == std::string::npos) return Request::Incomplete;
        return peer.buffer.compare(0, nl + 1, kRaiseRequest) == 0 ? Request::Raise : Request::Drop;
    }

    // The timer wakes the window when the earliest waiting peer is due to be dropped.
    void ArmTimer() const {
        itimerspec when{};
        if (!peers.empty()) {
            Clock::time_point next = peers.front().deadline;
            for (const Peer& p : peers) next = std::min(next, p.deadline);
            auto ns =
                std::chrono::duration_cast<std::chrono::nanoseconds>(next - Clock::now()).count();
            if (ns < 1) ns = 1;
            when.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
            when.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
        }
        ::timerfd_settime(timerFd, 0, &when, nullptr);
    }
};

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
    if (Listening()) {
        platform_.reset();
        ::unlink(socketPath_.c_str());
    }
}

bool InstanceGuard::Listening() const {
    return platform_ != nullptr && platform_->listenFd >= 0;
}

void InstanceGuard::PublishWindow(std::uintptr_t) {}

long long InstanceGuard::WakeHandle() const {
    return Listening() ? platform_->pollFd : -1;
}

InstanceGuard::Outcome InstanceGuard::Fail(const std::string& what, int err) {
    error_ = what + ": " + ErrnoText(err);
    return Outcome::Failed;
}

InstanceGuard::Outcome InstanceGuard::Acquire(int replyTimeoutMs) {
    answered_ = false;
    if (Listening()) return Outcome::First;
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
            auto platform = std::make_unique<Platform>();
            platform->pollFd = ::epoll_create1(EPOLL_CLOEXEC);
            if (platform->pollFd < 0) return Fail("epoll", errno);
            platform->timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
            if (platform->timerFd < 0) return Fail("timerfd", errno);
            int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0) return Fail("socket", errno);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
                ::chmod(socketPath_.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
                const int err = errno;
                ::close(fd);
                ::unlink(socketPath_.c_str());
                return Fail(socketPath_, err);
            }
            platform->listenFd = fd;
            platform->Watch(platform->listenFd);
            platform->Watch(platform->timerFd);
            platform_ = std::move(platform);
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

void InstanceGuard::ServeRequests(const std::function<void()>& raise) {
    if (!Listening()) return;
    Platform& p = *platform_;
    std::uint64_t expirations = 0;
    (void)!::read(p.timerFd, &expirations, sizeof expirations);
    p.AcceptPeers();
    // Peers that are done leave the list before `raise` runs, so that a window which turns its
    // event loop inside it may come back here.
    std::vector<int> raising, dropped;
    const auto now = Clock::now();
    for (auto it = p.peers.begin(); it != p.peers.end();) {
        const Platform::Request r = Platform::ReadRequest(*it);
        if (r == Platform::Request::Incomplete && now < it->deadline) {
            ++it;
            continue;
        }
        ::epoll_ctl(p.pollFd, EPOLL_CTL_DEL, it->fd, nullptr);
        (r == Platform::Request::Raise ? raising : dropped).push_back(it->fd);
        it = p.peers.erase(it);
    }
    p.ArmTimer();
    for (int fd : dropped) ::close(fd);
    for (int fd : raising) {
        if (raise) raise();
        (void)!::send(fd, kRaiseAnswer, sizeof kRaiseAnswer - 1, MSG_NOSIGNAL);
        ::close(fd);
    }
}

}  // namespace brenik
