// One UDP endpoint per local IPv4 address: bound to the address and port 1500, broadcasts
// allowed, a receive thread that hands every datagram to the main thread.
//
// How the endpoint's delivery rules are reached on Linux (net/linux/udp_endpoint.cpp). A
// socket bound to a unicast address receives no broadcasts here, and one socket on
// 0.0.0.0:1500 cannot give the per-address "port already in use" outcome (another program
// holding 1500 on one address would block every endpoint). So each endpoint keeps:
//  - the address socket, bound to (LocalIp, port) without address sharing: it holds the port
//    on that address exclusively (a taken port fails exactly this endpoint), receives the
//    unicast datagrams sent to that address, and sends. Sends carry IP_PKTINFO with the
//    interface and the address of the endpoint, so a broadcast leaves through the interface
//    that holds LocalIp with LocalIp:port as its source.
//  - the broadcast socket, bound to (255.255.255.255, port), and, when the address has a
//    subnet broadcast address (x.y.z.255 for a /24), the subnet socket bound to that address.
//    Both are tied to the interface of LocalIp with SO_BINDTODEVICE; SO_REUSEADDR lets every
//    endpoint of one interface have them, and the kernel gives each a copy of a broadcast
//    arriving on that interface. Where the tie cannot be made (the option refused, no
//    interface index), the receiving interface of each datagram (IP_PKTINFO) decides: only
//    those that arrived on the endpoint's interface are kept.
// Thus a broadcast to 255.255.255.255 reaches every endpoint whose address is on the receiving
// interface, one to a subnet broadcast address the endpoints of that subnet on that interface,
// and a unicast datagram only the endpoint of its destination address; each exactly once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "core/dispatcher.h"
#include "core/error.h"
#include "protocol/encoding.h"
#include "protocol/frames.h"

namespace brenik {

// The error an endpoint raises when its address and port cannot be bound.
inline constexpr std::string_view kBindErrorText =
    "Could not bind socket. Address and port are already in use.";

// Errors raised by open and send; the subject is the address concerned.
class ESocketError : public Error {
  public:
    explicit ESocketError(const std::string& text, ErrorKind kind = ErrorKind::OsFailure,
                          OsCause cause = {}, std::string subject = {})
        : Error(kind, text, cause, std::move(subject)) {}
};

// Who took part in one delivery.
struct UdpBinding {
    std::string LocalIp;  // the receiving endpoint's address
    std::string PeerIp;   // the sender's address, dotted decimal
    std::uint16_t PeerPort = 0;
};

// Called on the main thread with each datagram (0 to 8192 bytes).
using UdpReadHandler = std::function<void(ByteView data, const UdpBinding& binding)>;

class UdpEndpoint {
  public:
    // The largest datagram delivered whole; larger ones are dropped.
    static constexpr std::size_t ReceiveBufferSize = 8192;
    // How long the receive thread waits at a time (it also wakes at once when closed).
    static constexpr int SelectWait = 1000;
    // Kernel receive buffer asked for, so that a burst of replies survives a busy main thread.
    static constexpr int kSocketReceiveBuffer = 32 * 1024 * 1024;

    // Created unbound. `dispatcher` and `onRead` must outlive the endpoint.
    UdpEndpoint(std::string localIp, IDispatcher& dispatcher, UdpReadHandler onRead,
                std::uint16_t port = ConfigPort);
    ~UdpEndpoint();  // closes
    UdpEndpoint(const UdpEndpoint&) = delete;
    UdpEndpoint& operator=(const UdpEndpoint&) = delete;

    // Binds the address and port, allows broadcasts, starts the receive thread. Raises
    // ESocketError(kBindErrorText) when the bind fails (the endpoint stays unbound).
    void Open();
    // Stops the receive thread and closes the sockets; never waits on the main thread.
    // Datagrams received but not yet handled are still handed to `onRead` on the main thread
    // while the receiver named by KeepDeliveriesWhile lives; without one they are dropped.
    // Afterwards the endpoint is unbound.
    void Close();
    // The receiver of `onRead`: while it lives, datagrams already received are delivered even
    // after Close (a refresh of the endpoints loses no reply). Set before Open.
    void KeepDeliveriesWhile(std::weak_ptr<const void> receiver) {
        receiver_ = std::move(receiver);
    }
    bool Bound() const { return bound_; }

    // Opens the endpoint first when it is unbound (the error of that open reaches the caller).
    const std::string& LocalIp();
    // The address without opening.
    const std::string& Address() const { return localIp_; }
    std::uint16_t LocalPort() const { return port_; }

    // Sends one datagram to host:port from this endpoint; opens it first when unbound. `host`
    // is a dotted address (no name lookup). An empty datagram sends nothing. Raises
    // ESocketError when the datagram cannot be sent whole.
    void Send(std::string_view host, std::uint16_t port, ByteView bytes);

    // Datagrams dropped so far (too large, or the hand-over queue full).
    std::uint64_t Dropped() const;
    // The text of the last error the read handler raised ("" when none did); main thread only.
    std::string LastHandlerError() const;

    // After Open: whether the broadcast sockets are tied to the interface by the system (else
    // each datagram's receiving interface is checked), and the subnet broadcast address heard
    // besides 255.255.255.255 ("" when none).
    bool BoundToDevice() const { return boundToDevice_; }
    const std::string& SubnetBroadcast() const { return subnetBroadcast_; }

  private:
    struct Shared;
    void ReceiveLoop(const std::shared_ptr<Shared>& shared);

    std::string localIp_;
    std::uint16_t port_;
    IDispatcher& dispatcher_;
    UdpReadHandler onRead_;
    bool bound_ = false;
    unsigned ifindex_ = 0;
    bool boundToDevice_ = false;
    std::string subnetBroadcast_;
    // The platform's sockets and the receive thread's wake-up (net/<platform>/udp_endpoint.cpp).
    struct Sockets;
    std::unique_ptr<Sockets> sockets_;
    std::thread thread_;
    std::weak_ptr<const void> receiver_;
    std::shared_ptr<Shared> shared_;  // what posted delivery tasks hold
};

}  // namespace brenik
