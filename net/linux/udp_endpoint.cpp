#include "net/udp_endpoint.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>

#include "core/sys_error.h"
#include "net/endpoint_queue.h"
#include "net/linux/send_from.h"
#include "net/local_ips.h"

namespace brenik {

namespace {

// Datagrams read from one socket before the receive thread looks at its wake-up again.
constexpr int kDrainRound = 1024;

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

void BigReceiveBuffer(int fd, int bytes) {
    // Raising past rmem_max needs CAP_NET_ADMIN; otherwise take what the system allows.
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

sockaddr_in MakeAddr(in_addr_t addr, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = addr;
    sa.sin_port = htons(port);
    return sa;
}

}  // namespace

struct UdpEndpoint::Sockets {
    int addrFd = -1;    // bound to (LocalIp, port)
    int bcastFd = -1;   // bound to (255.255.255.255, port) on the interface of LocalIp
    int subnetFd = -1;  // bound to (subnet broadcast, port) on that interface, when there is one
    int wakeFd = -1;    // eventfd that stops the receive thread
};

UdpEndpoint::UdpEndpoint(std::string localIp, IDispatcher& dispatcher, UdpReadHandler onRead,
                         std::uint16_t port)
    : localIp_(std::move(localIp)),
      port_(port),
      dispatcher_(dispatcher),
      onRead_(std::move(onRead)),
      sockets_(std::make_unique<Sockets>()) {}

UdpEndpoint::~UdpEndpoint() {
    Close();
}

void UdpEndpoint::Open() {
    if (bound_) return;
    auto closeAll = [this] {
        CloseFd(sockets_->addrFd);
        CloseFd(sockets_->bcastFd);
        CloseFd(sockets_->subnetFd);
    };
    const std::string subject = localIp_ + ":" + std::to_string(port_);
    // err 0: the address is not one (bad argument).
    auto bindError = [&](int err) {
        closeAll();
        throw ESocketError(std::string(kBindErrorText),
                           err == 0 ? ErrorKind::BadArgument : ErrorKindOfErrno(err),
                           OsCause::Errno(err), subject);
    };
    auto systemError = [&](const char* what) {
        int err = errno;
        closeAll();
        throw ESocketError(std::string(what) + ": " + ErrnoText(err), ErrorKindOfErrno(err),
                           OsCause::Errno(err), subject);
    };
    in_addr addr{};
    if (inet_pton(AF_INET, localIp_.c_str(), &addr) != 1) bindError(0);

    sockets_->addrFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sockets_->addrFd < 0) systemError("socket");
    sockaddr_in sa = MakeAddr(addr.s_addr, port_);
    if (bind(sockets_->addrFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) bindError(errno);

    const LocalAddressInfo info = LocalAddressInfoOf(localIp_);
    ifindex_ = info.InterfaceIndex;
    subnetBroadcast_ = info.SubnetBroadcast;
    char ifname[IF_NAMESIZE] = {};
    const bool haveName = ifindex_ != 0 && if_indextoname(ifindex_, ifname) != nullptr;
    boundToDevice_ = haveName;

    // A socket for broadcasts, tied to the endpoint's interface where the system allows it,
    // with the receiving interface reported for the check in the receive loop.
    auto broadcastSocket = [&] {
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return fd;
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
        if (!haveName || setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, ifname,
                                    static_cast<socklen_t>(std::strlen(ifname) + 1)) != 0)
            boundToDevice_ = false;
        return fd;
    };
    sockets_->bcastFd = broadcastSocket();
    if (sockets_->bcastFd < 0) systemError("socket");
    sockaddr_in bsa = MakeAddr(INADDR_BROADCAST, port_);
    if (bind(sockets_->bcastFd, reinterpret_cast<sockaddr*>(&bsa), sizeof bsa) != 0)
        bindError(errno);

    in_addr subnet{};
    if (!subnetBroadcast_.empty() && inet_pton(AF_INET, subnetBroadcast_.c_str(), &subnet) == 1) {
        sockets_->subnetFd = broadcastSocket();
        if (sockets_->subnetFd < 0) systemError("socket");
        sockaddr_in ssa = MakeAddr(subnet.s_addr, port_);
        if (bind(sockets_->subnetFd, reinterpret_cast<sockaddr*>(&ssa), sizeof ssa) != 0)
            bindError(errno);
        BigReceiveBuffer(sockets_->subnetFd, kSocketReceiveBuffer);
    } else {
        subnetBroadcast_.clear();
    }

    BigReceiveBuffer(sockets_->addrFd, kSocketReceiveBuffer);
    BigReceiveBuffer(sockets_->bcastFd, kSocketReceiveBuffer);

    sockets_->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (sockets_->wakeFd < 0) systemError("eventfd");
    shared_ = std::make_shared<Shared>();
    shared_->dispatcher = &dispatcher_;
    shared_->onRead = onRead_;
    shared_->receiver = receiver_;
    shared_->localIp = localIp_;
    try {
        thread_ = std::thread([this, s = shared_] { ReceiveLoop(s); });
    } catch (const std::system_error& e) {
        // No receive thread: the sockets are given back rather than left bound and unheard.
        shared_.reset();
        closeAll();
        CloseFd(sockets_->wakeFd);
        throw ESocketError(std::string("Unable to start the receive thread: ") + e.what(),
                           ErrorKind::OsFailure, {}, subject);
    }

    int one = 1;
    setsockopt(sockets_->addrFd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    bound_ = true;
}

void UdpEndpoint::Close() {
    if (shared_) {
        std::lock_guard lk(shared_->mu);
        shared_->closed = true;
        if (shared_->receiver.expired()) {
            shared_->queue.clear();
            shared_->queuedBytes = 0;
        }
    }
    if (thread_.joinable()) {
        std::uint64_t one = 1;
        ssize_t n = write(sockets_->wakeFd, &one, sizeof one);
        (void)n;
        thread_.join();
    }
    shared_.reset();  // a delivery task still queued holds what it delivers
    CloseFd(sockets_->addrFd);
    CloseFd(sockets_->bcastFd);
    CloseFd(sockets_->subnetFd);
    CloseFd(sockets_->wakeFd);
    bound_ = false;
}

const std::string& UdpEndpoint::LocalIp() {
    if (!bound_) Open();
    return localIp_;
}

void UdpEndpoint::Send(std::string_view host, std::uint16_t port, ByteView bytes) {
    if (!bound_) Open();
    if (bytes.empty()) return;
    in_addr dst{};
    if (inet_pton(AF_INET, std::string(host).c_str(), &dst) != 1)
        throw ESocketError("not an IPv4 address: " + std::string(host), ErrorKind::BadArgument, {},
                           std::string(host));
    if (bytes.size() > 65507)
        throw ESocketError("datagram too large", ErrorKind::BadArgument, {}, std::string(host));
    sockaddr_in sa = MakeAddr(dst.s_addr, port);

    in_addr source{};
    inet_pton(AF_INET, localIp_.c_str(), &source);
    const int err = SendFrom(sockets_->addrFd, sa, source.s_addr, ifindex_, bytes);
    if (err == EIO)
        throw ESocketError("send: datagram cut", ErrorKind::OsFailure, OsCause::Errno(err),
                           std::string(host));
    if (err != 0)
        throw ESocketError("send: " + ErrnoText(err), ErrorKindOfErrno(err), OsCause::Errno(err),
                           std::string(host));
}

std::uint64_t UdpEndpoint::Dropped() const {
    return shared_ ? shared_->dropped.load() : 0;
}

std::string UdpEndpoint::LastHandlerError() const {
    return shared_ ? shared_->handlerError : std::string();
}

void UdpEndpoint::ReceiveLoop(const std::shared_ptr<Shared>& shared) {
    std::uint8_t buf[ReceiveBufferSize];
    // The address socket, the broadcast sockets, the wake-up last. Broadcast sockets report
    // the receiving interface; what arrived on another one is not this endpoint's (only
    // possible where the sockets could not be tied to the interface).
    pollfd fds[4] = {{sockets_->addrFd, POLLIN, 0},
                     {sockets_->bcastFd, POLLIN, 0},
                     {sockets_->subnetFd, POLLIN, 0},
                     {sockets_->wakeFd, POLLIN, 0}};
    const int wake = 3;
    for (;;) {
        int r = poll(fds, 4, SelectWait);  // a negative descriptor (no subnet socket) is skipped
        if (r < 0 && errno != EINTR) break;
        if (fds[wake].revents != 0) break;
        if (r <= 0) continue;
        // Drain each readable socket before waiting again, at most kDrainRound datagrams at a
        // time: under a flood the socket never runs empty, and poll must still see the
        // wake-up of Close.
        for (int i = 0; i < wake; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const bool checkInterface = i != 0;
            for (int round = 0; round < kDrainRound; ++round) {
                sockaddr_in from{};
                iovec iov{buf, sizeof buf};
                alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
                msghdr msg{};
                msg.msg_name = &from;
                msg.msg_namelen = sizeof from;
                msg.msg_iov = &iov;
                msg.msg_iovlen = 1;
                msg.msg_control = control;
                msg.msg_controllen = sizeof control;
                ssize_t n = recvmsg(fds[i].fd, &msg, MSG_DONTWAIT | MSG_TRUNC);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    break;  // EAGAIN: drained; any other error drops the datagram
                }
                if (checkInterface && ArrivedOn(msg) != ifindex_) continue;
                if ((msg.msg_flags & MSG_TRUNC) != 0 ||
                    static_cast<std::size_t>(n) > ReceiveBufferSize) {
                    shared->dropped.fetch_add(1);
                    continue;
                }
                char ip[INET_ADDRSTRLEN] = {};
                inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
                Shared::Datagram d;
                d.data.assign(buf, buf + n);
                d.peerIp = ip;
                d.peerPort = ntohs(from.sin_port);
                shared->Push(std::move(d), shared);
            }
        }
    }
}

}  // namespace brenik
