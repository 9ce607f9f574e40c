// The endpoint on Windows: one UDP socket bound to (LocalIp, port), SO_BROADCAST. On Windows a
// socket bound to a unicast address also hears the broadcasts (255.255.255.255 and the
// subnet's) that arrive on the interface holding that address, and a broadcast sent from it
// leaves through that interface, so one socket per endpoint gives the delivery rules that
// need three sockets on Linux. The receive thread waits on the socket's event
// (WSAEventSelect) and a wake-up event.
#include "net/udp_endpoint.h"

// winsock2.h first: the other network headers need it.
#include <winsock2.h>

#include <mswsock.h>
#include <ws2tcpip.h>

#include <system_error>

#include "core/sys_error.h"
#include "core/win32/thread_priority.h"
#include "core/win32/wide.h"
#include "net/endpoint_queue.h"
#include "net/local_ips.h"
#include "net/win32/winsock.h"

namespace brenik {

namespace {

constexpr int kDrainRound = 1024;

std::string SocketErrorText(const char* what, int err) {
    return std::string(what) + ": " + win32::ErrorText(static_cast<unsigned long>(err));
}

// What a Winsock error code means to the caller.
ErrorKind SocketErrorKind(int err) {
    switch (err) {
        case WSAEADDRINUSE:
            return ErrorKind::Busy;
        case WSAEADDRNOTAVAIL:
            return ErrorKind::NotFound;
        case WSAEACCES:
            return ErrorKind::Denied;
        case WSAETIMEDOUT:
            return ErrorKind::Timeout;
        case WSAEINVAL:
        case WSAEFAULT:
        case WSAEAFNOSUPPORT:
            return ErrorKind::BadArgument;
        default:
            return win32::ErrorKindOf(static_cast<unsigned long>(err));
    }
}

}  // namespace

struct UdpEndpoint::Sockets {
    SOCKET sock = INVALID_SOCKET;
    WSAEVENT readable = WSA_INVALID_EVENT;
    HANDLE wake = nullptr;  // set by Close: the receive thread ends

    void CloseAll() {
        if (sock != INVALID_SOCKET) closesocket(sock);
        sock = INVALID_SOCKET;
        if (readable != WSA_INVALID_EVENT) WSACloseEvent(readable);
        readable = WSA_INVALID_EVENT;
        if (wake != nullptr) CloseHandle(wake);
        wake = nullptr;
    }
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
    Sockets& s = *sockets_;
    const std::string subject = localIp_ + ":" + std::to_string(port_);
    // err 0: the address is not one (bad argument).
    auto bindError = [&](int err) {
        s.CloseAll();
        throw ESocketError(std::string(kBindErrorText),
                           err == 0           ? ErrorKind::BadArgument
                           : err == WSAEACCES ? ErrorKind::Busy  // held exclusively
                                              : SocketErrorKind(err),
                           OsCause::Windows(static_cast<unsigned long>(err)), subject);
    };
    auto systemError = [&](const char* what, int err) {
        s.CloseAll();
        throw ESocketError(SocketErrorText(what, err), SocketErrorKind(err),
                           OsCause::Windows(static_cast<unsigned long>(err)), subject);
    };
    if (!win32::StartWinsock())
        throw ESocketError("Winsock 2.2 is not available", ErrorKind::OsFailure, {}, subject);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port_);
    if (inet_pton(AF_INET, localIp_.c_str(), &sa.sin_addr) != 1) bindError(0);

    s.sock = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s.sock == INVALID_SOCKET) systemError("socket", WSAGetLastError());
    // A plain bind, without address sharing: another socket on this address and port fails
    // this endpoint. (SO_EXCLUSIVEADDRUSE would also keep others from taking the port later,
    // but under Wine it makes the binds of the other local addresses fail.)
    BOOL yes = TRUE;
    if (bind(s.sock, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        bindError(WSAGetLastError());
    setsockopt(s.sock, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&yes), sizeof yes);
    int rcvbuf = kSocketReceiveBuffer;
    setsockopt(s.sock, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&rcvbuf),
               sizeof rcvbuf);
    // A port-unreachable answer to an earlier datagram must not end the receiving.
    BOOL no = FALSE;
    DWORD ret = 0;
    WSAIoctl(s.sock, SIO_UDP_CONNRESET, &no, sizeof no, nullptr, 0, &ret, nullptr, nullptr);

    const LocalAddressInfo info = LocalAddressInfoOf(localIp_);
    ifindex_ = info.InterfaceIndex;
    subnetBroadcast_ = info.SubnetBroadcast;
    boundToDevice_ = true;  // the system delivers only this interface's broadcasts

    s.readable = WSACreateEvent();
    s.wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (s.readable == WSA_INVALID_EVENT || s.wake == nullptr)
        systemError("event", static_cast<int>(GetLastError()));
    if (WSAEventSelect(s.sock, s.readable, FD_READ) != 0)
        systemError("WSAEventSelect", WSAGetLastError());

    shared_ = std::make_shared<Shared>();
    shared_->dispatcher = &dispatcher_;
    shared_->onRead = onRead_;
    shared_->receiver = receiver_;
    shared_->localIp = localIp_;
    try {
        thread_ = std::thread([this, sh = shared_] { ReceiveLoop(sh); });
    } catch (const std::system_error& e) {
        // No receive thread: the socket is given back rather than left bound and unheard.
        shared_.reset();
        s.CloseAll();
        throw ESocketError(std::string("Unable to start the receive thread: ") + e.what(),
                           ErrorKind::OsFailure, {}, subject);
    }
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
        SetEvent(sockets_->wake);
        thread_.join();
    }
    shared_.reset();  // a delivery task still queued holds what it delivers
    sockets_->CloseAll();
    bound_ = false;
}

const std::string& UdpEndpoint::LocalIp() {
    if (!bound_) Open();
    return localIp_;
}

void UdpEndpoint::Send(std::string_view host, std::uint16_t port, ByteView bytes) {
    if (!bound_) Open();
    if (bytes.empty()) return;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (inet_pton(AF_INET, std::string(host).c_str(), &sa.sin_addr) != 1)
        throw ESocketError("not an IPv4 address: " + std::string(host), ErrorKind::BadArgument, {},
                           std::string(host));
    if (bytes.size() > 65507)
        throw ESocketError("datagram too large", ErrorKind::BadArgument, {}, std::string(host));
    for (;;) {
        const int n = sendto(sockets_->sock, reinterpret_cast<const char*>(bytes.data()),
                             static_cast<int>(bytes.size()), 0,
                             reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
        if (n == static_cast<int>(bytes.size())) return;
        if (n >= 0)
            throw ESocketError("send: datagram cut", ErrorKind::OsFailure, {}, std::string(host));
        const int err = WSAGetLastError();
        if (err == WSAEWOULDBLOCK) {
            // The socket is non-blocking for the receive thread: wait for room.
            fd_set w;
            FD_ZERO(&w);
            FD_SET(sockets_->sock, &w);
            timeval tv{1, 0};
            select(0, nullptr, &w, nullptr, &tv);
            continue;
        }
        throw ESocketError(SocketErrorText("send", err), SocketErrorKind(err),
                           OsCause::Windows(static_cast<unsigned long>(err)), std::string(host));
    }
}

std::uint64_t UdpEndpoint::Dropped() const {
    return shared_ ? shared_->dropped.load() : 0;
}

std::string UdpEndpoint::LastHandlerError() const {
    return shared_ ? shared_->handlerError : std::string();
}

void UdpEndpoint::ReceiveLoop(const std::shared_ptr<Shared>& shared) {
    win32::TakeThreadPriority(win32::ThreadRole::UdpReceive);
    std::uint8_t buf[ReceiveBufferSize];
    const Sockets& s = *sockets_;
    HANDLE waits[2] = {s.wake, s.readable};
    for (;;) {
        const DWORD r = WaitForMultipleObjects(2, waits, FALSE, SelectWait);
        if (r == WAIT_OBJECT_0) break;
        if (r == WAIT_TIMEOUT) continue;
        if (r != WAIT_OBJECT_0 + 1) break;
        WSANETWORKEVENTS events{};
        WSAEnumNetworkEvents(s.sock, s.readable, &events);
        for (int round = 0; round < kDrainRound; ++round) {
            sockaddr_in from{};
            int fromLen = sizeof from;
            const int n = recvfrom(s.sock, reinterpret_cast<char*>(buf), sizeof buf, 0,
                                   reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n < 0) {
                const int err = WSAGetLastError();
                if (err == WSAEMSGSIZE) {
                    shared->dropped.fetch_add(1);  // larger than a whole delivery
                    continue;
                }
                if (err == WSAECONNRESET) continue;
                break;  // WSAEWOULDBLOCK: drained
            }
            char ip[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
            Shared::Datagram d;
            d.data.assign(buf, buf + n);
            d.peerIp = ip;
            d.peerPort = ntohs(from.sin_port);
            shared->Push(std::move(d), shared);
        }
        // Readiness is signalled again only after a receive call: one that ended with
        // WSAEWOULDBLOCK re-arms it, a drain cut short by kDrainRound loops round at once.
        if (WaitForSingleObject(s.wake, 0) == WAIT_OBJECT_0) break;
    }
}

}  // namespace brenik
