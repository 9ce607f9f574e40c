#include "serial/comm.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>

#include "serial/comm_threads.h"
#include "serial/linux/baud.h"
#include "serial/linux/port_owner.h"
#include "serial/linux/termios_map.h"

namespace brenik {

struct TComm::Device {
    int fd = -1;
    detail::SavedLine savedLine;  // the port's settings before OpenPort
};

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct TComm::Shared : detail::CommThreads {
    int fd = -1;
    int closeFd = -1;  // eventfd: written once by ClosePort, read by nobody, so it stays set
    int queueFd = -1;  // eventfd: counts write requests
    int wakeFd = -1;   // eventfd: the read thread takes up changed timeouts
    detail::SavedLine savedLine;  // put back by the first hang-up notice
    std::atomic<bool> lineRestored{false};
    bool ownsFds = false;  // set when ClosePort left the threads behind

    ~Shared() {
        if (!ownsFds) return;
        for (int f : {fd, closeFd, queueFd, wakeFd})
            if (f >= 0) ::close(f);
    }

    // Copies of the settings the threads use; stored by the owner's thread.
    std::atomic<std::uint32_t> readInterval{10}, readTotalMul{0}, readTotalConst{0};
    std::atomic<std::uint32_t> writeTotalMul{0}, writeTotalConst{0};
    std::atomic<bool> ignoreNull{false};

    void NotifyHangup() {
        // The line is gone or going: leave the terminal as it was found.
        if (!lineRestored.exchange(true)) (void)detail::RestoreLine(fd, savedLine);
        PostHangup();
    }
};

namespace {

constexpr int kLineWatchMs = 50;  // how often line errors and modem lines are sampled
// Received blocks that may wait for the owner's thread (256 KiB), and how often the read
// thread looks again while that many wait.
constexpr int kMaxPendingBlocks = 256;
constexpr int kBacklogCheckMs = 5;

timespec ToTimespec(Clock::duration d) {
    if (d < Clock::duration::zero()) d = Clock::duration::zero();
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    return ts;
}

// Waits in poll() until an fd is ready or `deadline` (none: without limit). Returns poll's
// result; EINTR counts as 0.
int PollUntil(pollfd* fds, nfds_t n, std::optional<Clock::time_point> deadline) {
    timespec ts{};
    timespec* pts = nullptr;
    if (deadline) {
        ts = ToTimespec(*deadline - Clock::now());
        pts = &ts;
    }
    int r = ppoll(fds, n, pts, nullptr);
    if (r < 0 && errno == EINTR) return 0;
    return r;
}

// Samples the driver's interrupt counters: line errors and the carrier-detect and ring lines.
// Ports without counters (a pseudo-terminal) are not watched.
class LineWatch {
  public:
    explicit LineWatch(int fd) : fd_(fd) { supported_ = ioctl(fd_, TIOCGICOUNT, &last_) == 0; }
    bool Supported() const { return supported_; }
    // Posts what changed since the last sample; false when a notice cannot be posted.
    bool Sample(TComm::Shared& s) {
        serial_icounter_struct now{};
        if (ioctl(fd_, TIOCGICOUNT, &now) != 0) return true;
        std::uint32_t err = 0;
        if (now.buf_overrun != last_.buf_overrun) err |= kCommErrRxOver;
        if (now.overrun != last_.overrun) err |= kCommErrOverrun;
        if (now.parity != last_.parity) err |= kCommErrParity;
        if (now.frame != last_.frame) err |= kCommErrFrame;
        if (now.brk != last_.brk) err |= kCommErrBreak;
        std::uint32_t modem = 0;
        if (now.dcd != last_.dcd) modem |= kModemCarrierChanged;
        if (now.rng != last_.rng) modem |= kModemRing;
        last_ = now;
        if (err != 0 && !s.NotifyError(err)) return false;
        if (modem != 0 && !s.NotifyModem(modem)) return false;
        return true;
    }

  private:
    int fd_;
    bool supported_ = false;
    serial_icounter_struct last_{};
};

// Counts a thread out of Shared::running when its body returns.
struct RunningGuard {
    TComm::Shared& s;
    ~RunningGuard() { s.ThreadEnded(); }
};

void ReadThreadBody(std::shared_ptr<TComm::Shared> sp) {
    TComm::Shared& s = *sp;
    RunningGuard running{s};
    std::uint8_t buf[kCommReadBlock];
    std::size_t len = 0;
    Clock::time_point lastByte{};
    Clock::time_point readStart = Clock::now();
    LineWatch watch(s.fd);
    Clock::time_point nextWatch = Clock::now() + milliseconds(kLineWatchMs);

    // Hands the block to the owner's thread; false when that is no longer possible.
    auto deliver = [&]() -> bool {
        if (len == 0) return true;
        Bytes block(buf, buf + len);
        len = 0;
        return s.NotifyData(std::move(block));
    };

    while (!s.stop.load()) {
        const std::uint32_t interval = s.readInterval.load();
        const std::uint32_t totalMul = s.readTotalMul.load();
        const std::uint32_t totalConst = s.readTotalConst.load();
        const bool hasTotal = totalMul != 0 || totalConst != 0;
        // An interval of all ones without total limits: return whatever has come at once.
        const bool immediate = interval == UINT32_MAX && !hasTotal;

        std::optional<Clock::time_point> deadline;
        auto earliest = [&deadline](Clock::time_point t) {
            if (!deadline || t < *deadline) deadline = t;
        };
        if (len > 0 && interval != 0 && !immediate) earliest(lastByte + milliseconds(interval));
        if (hasTotal) {
            auto limit = static_cast<std::uint64_t>(totalMul) * kCommReadBlock + totalConst;
            earliest(readStart + milliseconds(limit));
        }
        if (watch.Supported()) earliest(nextWatch);
        // The owner is behind: leave the data in the driver until it has caught up (a hang-up
        // is still seen).
        const bool backlog = s.pendingBlocks->load() >= kMaxPendingBlocks;
        if (backlog) earliest(Clock::now() + milliseconds(kBacklogCheckMs));

        pollfd fds[3] = {{s.closeFd, POLLIN, 0},
                         {s.fd, static_cast<short>(backlog ? 0 : POLLIN), 0},
                         {s.wakeFd, POLLIN, 0}};
        int r = PollUntil(fds, 3, deadline);
        if (r < 0) {
            deliver();
            s.NotifyHangup();
            break;
        }
        if (fds[0].revents != 0 || s.stop.load()) break;
        if (fds[2].revents & POLLIN) {
            std::uint64_t count = 0;
            (void)!::read(s.wakeFd, &count, sizeof count);
        }

        if (fds[1].revents & POLLNVAL) break;  // the descriptor was closed under us
        if (fds[1].revents & POLLIN) {
            ssize_t n = ::read(s.fd, buf + len, kCommReadBlock - len);
            if (n > 0) {
                std::size_t got = static_cast<std::size_t>(n);
                if (s.ignoreNull.load()) {
                    std::size_t w = len;
                    for (std::size_t i = len; i < len + got; ++i)
                        if (buf[i] != 0) buf[w++] = buf[i];
                    got = w - len;
                }
                len += got;
                if (got > 0) lastByte = Clock::now();
                if (len == kCommReadBlock || (immediate && len > 0)) {
                    if (!deliver()) {
                        s.NotifyHangup();
                        break;
                    }
                    readStart = Clock::now();
                }
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                // End of file or an I/O error: the device went away (a USB adapter pulled,
                // the other side of a pseudo-terminal closed).
                bool quiet = n < 0 && errno == EBADF;
                deliver();
                if (!quiet) s.NotifyHangup();
                break;
            }
        } else if (fds[1].revents & (POLLHUP | POLLERR)) {
            deliver();
            s.NotifyHangup();
            break;
        }

        auto now = Clock::now();
        if (len > 0 && interval != 0 && !immediate && now >= lastByte + milliseconds(interval)) {
            if (!deliver()) {
                s.NotifyHangup();
                break;
            }
            readStart = now;
        }
        if (hasTotal) {
            auto limit = static_cast<std::uint64_t>(totalMul) * kCommReadBlock + totalConst;
            if (now >= readStart + milliseconds(limit)) {
                // The total time limit ends the read with what it holds; an empty read is
                // simply started again.
                if (!deliver()) {
                    s.NotifyHangup();
                    break;
                }
                readStart = now;
            }
        }
        if (watch.Supported() && now >= nextWatch) {
            nextWatch = now + milliseconds(kLineWatchMs);
            if (!watch.Sample(s)) {
                s.NotifyHangup();
                break;
            }
        }
    }
}

enum class WriteResult { Ok, Quiet, Hangup };

WriteResult WriteBlock(TComm::Shared& s, const Bytes& block) {
    const std::uint64_t limitMs =
        static_cast<std::uint64_t>(s.writeTotalMul.load()) * block.size() +
        s.writeTotalConst.load();
    std::optional<Clock::time_point> deadline;
    if (limitMs != 0) deadline = Clock::now() + milliseconds(limitMs);
    std::size_t off = 0;
    while (off < block.size()) {
        if (s.stop.load()) return WriteResult::Quiet;
        ssize_t n = ::write(s.fd, block.data() + off, block.size() - off);
        if (n > 0) {
            off += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EBADF) return WriteResult::Quiet;
        if (n < 0 && errno != EAGAIN) return WriteResult::Hangup;
        // The output queue is full: wait for room, the close signal or the time limit.
        pollfd fds[2] = {{s.closeFd, POLLIN, 0}, {s.fd, POLLOUT, 0}};
        int r = PollUntil(fds, 2, deadline);
        if (r < 0) return WriteResult::Hangup;
        if (fds[0].revents != 0) return WriteResult::Quiet;
        if (fds[1].revents & POLLNVAL) return WriteResult::Quiet;
        if (fds[1].revents & (POLLHUP | POLLERR)) return WriteResult::Hangup;
        if (r == 0 && deadline && Clock::now() >= *deadline) return WriteResult::Hangup;
    }
    return WriteResult::Ok;
}

void WriteThreadBody(std::shared_ptr<TComm::Shared> sp) {
    TComm::Shared& s = *sp;
    RunningGuard running{s};
    bool announce = true;
    while (!s.stop.load()) {
        std::optional<Bytes> next;
        {
            std::lock_guard lk(s.queueMu);
            if (!s.queue.empty()) {
                next = std::move(s.queue.front());
                s.queue.pop_front();
            }
        }
        if (!next) {
            s.sendDataEmpty->store(true);
            if (announce && !s.NotifySendEmpty()) {
                s.NotifyHangup();
                break;
            }
            announce = false;
            pollfd fds[2] = {{s.closeFd, POLLIN, 0}, {s.queueFd, POLLIN, 0}};
            int r = PollUntil(fds, 2, std::nullopt);
            if (r < 0) {
                s.NotifyHangup();
                break;
            }
            if (fds[0].revents != 0) break;
            if (fds[1].revents & POLLIN) {
                std::uint64_t count = 0;
                (void)!::read(s.queueFd, &count, sizeof count);
            }
            continue;
        }
        WriteResult w = WriteBlock(s, *next);
        if (w == WriteResult::Hangup) s.NotifyHangup();
        if (w != WriteResult::Ok) break;
        announce = true;
        s.sendDataEmpty->store(true);
    }
    s.writeAlive.store(false);
    s.sendDataEmpty->store(true);
}

speed_t BaudCode(std::uint32_t baud) {
    switch (baud) {
        case 50:
            return B50;
        case 75:
            return B75;
        case 110:
            return B110;
        case 134:
            return B134;
        case 150:
            return B150;
        case 200:
            return B200;
        case 300:
            return B300;
        case 600:
            return B600;
        case 1200:
            return B1200;
        case 1800:
            return B1800;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        case 460800:
            return B460800;
        case 500000:
            return B500000;
        case 576000:
            return B576000;
        case 921600:
            return B921600;
        case 1000000:
            return B1000000;
        case 1152000:
            return B1152000;
        case 1500000:
            return B1500000;
        case 2000000:
            return B2000000;
        case 2500000:
            return B2500000;
        case 3000000:
            return B3000000;
        case 3500000:
            return B3500000;
        case 4000000:
            return B4000000;
        default:
            return B0;
    }
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

namespace detail {

void LineToTermios(const CommLineSettings& line, termios& t) {
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    switch (line.ByteSize) {
        case TByteSize::_5:
            t.c_cflag |= CS5;
            break;
        case TByteSize::_6:
            t.c_cflag |= CS6;
            break;
        case TByteSize::_7:
            t.c_cflag |= CS7;
            break;
        case TByteSize::_8:
            t.c_cflag |= CS8;
            break;
    }
    switch (line.Parity) {
        case TParity::None:
            break;
        case TParity::Odd:
            t.c_cflag |= PARENB | PARODD;
            break;
        case TParity::Even:
            t.c_cflag |= PARENB;
            break;
        case TParity::Mark:
            t.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case TParity::Space:
            t.c_cflag |= PARENB | CMSPAR;
            break;
    }
    // 1.5 stop bits exist only with 5 data bits, where a UART sends them for "two".
    if (line.StopBits != TStopBits::_1) t.c_cflag |= CSTOPB;
    if (line.Outx_CtsFlow || line.RtsControl == TRtsControl::RtsHandshake) t.c_cflag |= CRTSCTS;
    t.c_iflag &= ~(INPCK | IGNPAR | PARMRK | ISTRIP | IXON | IXOFF | IXANY);
    if (line.ParityCheck) t.c_iflag |= INPCK;
    if (line.Outx_XonXoffFlow) t.c_iflag |= IXON;
    if (line.Inx_XonXoffFlow) t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = line.XonChar;
    t.c_cc[VSTOP] = line.XoffChar;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

}  // namespace detail

std::uint32_t TComm::ComHandle() const {
    return device_ ? static_cast<std::uint32_t>(device_->fd) : 0;
}

TComm::TComm(IDispatcher& dispatcher)
    : dispatcher_(dispatcher),
      sendDataEmpty_(std::make_shared<std::atomic<bool>>(true)),
      self_(std::make_shared<TComm*>(this)) {}

TComm::~TComm() {
    self_.reset();  // notices still queued for this component are dropped
    ClosePort();
}

namespace {

// What an opening error of the device means to the caller: missing, busy, no permission, or
// another failure of the system.
ErrorKind OpenErrorKind(int err) {
    const ErrorKind kind = ErrorKindOfErrno(err);
    return kind == ErrorKind::NotFound || kind == ErrorKind::Busy || kind == ErrorKind::Denied
               ? kind
               : ErrorKind::OsFailure;
}

}  // namespace

void TComm::OpenPort() {
    if (device_) throw ECommsError(kCommAlreadyOpen, ErrorKind::Busy, {}, commName_);
    auto openError = [this](int err, std::string detail = {}) {
        return ECommsError(kCommOpenError, OpenErrorKind(err), OsCause::Errno(err), commName_,
                           std::move(detail));
    };
    auto notComm = [this] {
        return ECommsError(kCommNotComm, ErrorKind::BadArgument, {}, commName_);
    };

    // Only a terminal that is one device can be a serial port; anything else is refused
    // before its holders are looked for (every process holds /dev/null) and before it is
    // opened.
    const PortDeviceKind kind = PortDeviceKindOf(commName_);
    if (kind == PortDeviceKind::NotTerminal || kind == PortDeviceKind::SharedTerminal)
        throw notComm();
    // Another program's port is not even opened: opening raises DTR and RTS.
    if (auto owner = FindPortOwner(commName_)) throw openError(EBUSY, PortOwnerText(*owner));

    int fd = ::open(commName_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw openError(errno);
    if (fd < 3) {
        // Keep 0 free to mean "closed" and stay clear of the standard streams.
        int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        int err = errno;
        ::close(fd);
        if (moved < 0) throw openError(err);
        fd = moved;
    }

    struct stat st {};
    termios probe{};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || ::tcgetattr(fd, &probe) != 0) {
        ::close(fd);
        throw notComm();
    }
    // Exclusive use: an advisory lock that other serial programs honour, and TIOCEXCL, which
    // makes the kernel refuse further opens of the terminal (root excepted).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Held by another program: the lock says "would block".
        int err = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        throw openError(err);
    }
    (void)::ioctl(fd, TIOCEXCL);
    // Linux has no per-port queue sizes to ask for; the kernel's buffers are larger than the
    // 2048 / 1024 bytes this component needs, so "Cannot setup comm buffer" cannot arise.

    device_ = std::make_unique<Device>();
    device_->fd = fd;
    (void)detail::SaveLine(fd, device_->savedLine);
    ::tcflush(fd, TCIOFLUSH);
    sendDataEmpty_->store(true);

    auto shared = std::make_shared<Shared>();
    shared->fd = fd;
    shared->sendDataEmpty = sendDataEmpty_;
    shared->dispatcher = &dispatcher_;
    shared->owner = self_;
    shared->savedLine = device_->savedLine;
    shared_ = shared;
    ApplyTimeouts();
    ApplyLineSettings();

    shared->closeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    shared->queueFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    shared->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (shared->closeFd < 0 || shared->queueFd < 0 || shared->wakeFd < 0) {
        int err = errno;
        ReleaseDevice();
        throw ECommsError(kCommNoEvent, ErrorKind::OsFailure, OsCause::Errno(err), commName_);
    }
    detail::CommThreads::StartThreadsOrThrow(
        shared, readThread_, writeThread_, ReadThreadBody, WriteThreadBody,
        [this] { StopThreads(); }, [this] { ReleaseDevice(); }, commName_);
}

void TComm::ClosePort() {
    if (!device_) return;
    StopThreads();
    ReleaseDevice();
}

void TComm::StopThreads() {
    if (!shared_) return;
    shared_->stop.store(true);
    if (shared_->closeFd >= 0) {
        std::uint64_t one = 1;
        (void)!::write(shared_->closeFd, &one, sizeof one);
    }
    // Pending input and output are discarded.
    ::tcflush(device_->fd, TCIOFLUSH);
    sendDataEmpty_->store(true);
    if (shared_->JoinThreads(readThread_, writeThread_, stopLimitMs_)) return;
    // The threads left behind post nothing more: the dispatcher may end before they do.
    shared_->LeaveDispatcher(std::min(stopLimitMs_, 1000));
    // The threads left behind keep the shared state, which now owns the descriptors they may
    // still use.
    ++abandoned_;
    shared_->ownsFds = true;
}

void TComm::ReleaseDevice() {
    const bool leftBehind = shared_ && shared_->ownsFds;
    if (device_) {
        int& fd = device_->fd;
        // Clear the exclusive mode: it would outlive this descriptor while anyone else (a
        // simulator on the other side of a pseudo-terminal) keeps the terminal open.
        (void)::ioctl(fd, TIOCNXCL);
        ::tcflush(fd, TCIOFLUSH);  // close() would otherwise wait for unsent output
        if (!(shared_ && shared_->lineRestored.exchange(true)))
            (void)detail::RestoreLine(fd, device_->savedLine);
        if (leftBehind) {
            // The thread left behind may still use this number: point it at /dev/null, which
            // releases the device now and keeps the number from being reused under it.
            int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
            if (null >= 0) {
                (void)::dup3(null, fd, O_CLOEXEC);
                ::close(null);
            }
            fd = -1;
        } else {
            CloseFd(fd);
        }
        device_.reset();
    }
    if (leftBehind) {
        std::lock_guard lk(shared_->queueMu);
        shared_->queue.clear();
    } else if (shared_) {
        CloseFd(shared_->closeFd);
        CloseFd(shared_->queueFd);
        CloseFd(shared_->wakeFd);
        shared_->fd = -1;
        std::lock_guard lk(shared_->queueMu);
        shared_->queue.clear();
    }
    shared_.reset();
}

bool TComm::SendData(const std::uint8_t* data, std::uint16_t count) {
    if (!shared_ || !shared_->writeAlive.load() || count == 0 || data == nullptr) return false;
    {
        std::lock_guard lk(shared_->queueMu);
        shared_->queue.emplace_back(data, data + count);
    }
    sendDataEmpty_->store(false);
    std::uint64_t one = 1;
    return ::write(shared_->queueFd, &one, sizeof one) == static_cast<ssize_t>(sizeof one);
}

void TComm::ApplyTimeouts() {
    if (!shared_) return;
    shared_->readInterval.store(timeouts_.ReadIntervalTimeout);
    shared_->readTotalMul.store(timeouts_.ReadTotalTimeoutMultiplier);
    shared_->readTotalConst.store(timeouts_.ReadTotalTimeoutConstant);
    shared_->writeTotalMul.store(timeouts_.WriteTotalTimeoutMultiplier);
    shared_->writeTotalConst.store(timeouts_.WriteTotalTimeoutConstant);
    if (shared_->wakeFd >= 0) {
        std::uint64_t one = 1;
        (void)!::write(shared_->wakeFd, &one, sizeof one);
    }
}

// Maps the line settings to a raw termios record. Settings that Linux has no equivalent for
// are kept as properties only: DSR output flow, DSR sensitivity, continue-on-XOFF, the XON
// and XOFF limits, DTR handshaking (DTR is raised), RTS "transmission available" (RTS is
// left low) and the replacement of parity-error bytes (with parity checking on, Linux
// delivers such a byte as 0x00, the default ReplacedChar).
void TComm::ApplyLineSettings() {
    if (!device_) return;
    const int fd = device_->fd;
    if (shared_) shared_->ignoreNull.store(line_.IgnoreNullChar);
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return;
    detail::LineToTermios(line_, t);
    speed_t code = BaudCode(line_.BaudRate);
    bool standard = code != B0 || line_.BaudRate == 0;
    ::cfsetispeed(&t, standard ? code : B38400);
    ::cfsetospeed(&t, standard ? code : B38400);
    (void)::tcsetattr(fd, TCSANOW, &t);
    if (!standard) (void)detail::SetAnyBaud(fd, line_.BaudRate);

    int dtr = TIOCM_DTR, rts = TIOCM_RTS;
    (void)::ioctl(fd, line_.DtrControl == TDtrControl::DtrDisable ? TIOCMBIC : TIOCMBIS, &dtr);
    if (line_.RtsControl == TRtsControl::RtsEnable)
        (void)::ioctl(fd, TIOCMBIS, &rts);
    else if (line_.RtsControl != TRtsControl::RtsHandshake)
        (void)::ioctl(fd, TIOCMBIC, &rts);
}

bool TComm::ReadLineState(LineState& out) const {
    if (!device_) return false;
    const int fd = device_->fd;
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return false;
    out = LineState{};
    out.baud = detail::GetBaud(fd);
    switch (t.c_cflag & CSIZE) {
        case CS5:
            out.dataBits = 5;
            break;
        case CS6:
            out.dataBits = 6;
            break;
        case CS7:
            out.dataBits = 7;
            break;
        default:
            out.dataBits = 8;
            break;
    }
    out.parityOn = (t.c_cflag & PARENB) != 0;
    out.parityOdd = (t.c_cflag & PARODD) != 0;
    out.parityStick = (t.c_cflag & CMSPAR) != 0;
    out.inputCheck = (t.c_iflag & INPCK) != 0;
    out.twoStopBits = (t.c_cflag & CSTOPB) != 0;
    out.rtsCts = (t.c_cflag & CRTSCTS) != 0;
    out.ixon = (t.c_iflag & IXON) != 0;
    out.ixoff = (t.c_iflag & IXOFF) != 0;
    return true;
}

}  // namespace brenik
