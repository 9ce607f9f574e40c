// Linux, without privileges: an empty datagram to the discard port makes the kernel resolve
// the address on its link (ARP); the neighbour table, read through rtnetlink, then holds the
// answer with its link address. Where ping_group_range admits the user, an ICMP echo socket
// asks as well (a host may keep its entry alive without answering fresh requests late).
#include "net/address_probe.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/sys_error.h"
#include "net/linux/send_from.h"
#include "net/local_ips.h"

namespace brenik {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kDiscardPort = 9;

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

struct Pending {
    in_addr_t target = 0, local = 0;
    unsigned ifindex = 0;
    Fd echo;
    AddressProbeAnswer answer;
};

std::string MacText(const unsigned char* b) {
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4],
                  b[5]);
    return text;
}

// One dump of the IPv4 neighbour table; fills the link address of every pending target whose
// entry is valid. Returns 0 or an errno value.
int ReadNeighbours(int nl, std::vector<Pending>& pending, std::uint32_t seq) {
    struct {
        nlmsghdr h;
        ndmsg n;
    } req{};
    req.h.nlmsg_len = sizeof req;
    req.h.nlmsg_type = RTM_GETNEIGH;
    req.h.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    req.h.nlmsg_seq = seq;
    req.n.ndm_family = AF_INET;
    if (send(nl, &req, sizeof req, 0) < 0) return errno;
    alignas(nlmsghdr) char buf[32768];
    for (;;) {
        ssize_t n = recv(nl, buf, sizeof buf, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        int left = static_cast<int>(n);
        for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, left);
             h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_seq != seq) continue;
            if (h->nlmsg_type == NLMSG_DONE) return 0;
            if (h->nlmsg_type == NLMSG_ERROR) {
                const auto* e = static_cast<const nlmsgerr*>(NLMSG_DATA(h));
                return e->error < 0 ? -e->error : EIO;
            }
            if (h->nlmsg_type != RTM_NEWNEIGH) continue;
            const auto* nd = static_cast<const ndmsg*>(NLMSG_DATA(h));
            // Valid entries: confirmed lately, or confirmed once and being checked again.
            constexpr int kValid =
                NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE | NUD_PERMANENT;
            if (nd->ndm_family != AF_INET || (nd->ndm_state & kValid) == 0) continue;
            const unsigned char* lladdr = nullptr;
            in_addr_t dst = 0;
            bool haveDst = false;
            int len = static_cast<int>(NLMSG_PAYLOAD(h, sizeof(ndmsg)));
            // The attributes follow the ndmsg header.
            for (auto* a = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(NLMSG_DATA(h)) +
                                                     NLMSG_ALIGN(sizeof(ndmsg)));
                 RTA_OK(a, len); a = RTA_NEXT(a, len)) {
                if (a->rta_type == NDA_DST && RTA_PAYLOAD(a) == 4) {
                    std::memcpy(&dst, RTA_DATA(a), 4);
                    haveDst = true;
                } else if (a->rta_type == NDA_LLADDR && RTA_PAYLOAD(a) == 6) {
                    lladdr = static_cast<const unsigned char*>(RTA_DATA(a));
                }
            }
            if (!haveDst || lladdr == nullptr) continue;
            for (Pending& p : pending) {
                if (p.target != dst || !p.answer.mac.empty()) continue;
                if (p.ifindex != 0 && static_cast<unsigned>(nd->ndm_ifindex) != p.ifindex) continue;
                p.answer.answered = true;
                p.answer.mac = MacText(lladdr);
            }
        }
    }
}

// An echo request from `p.local` to its target; the socket stays open for the reply. Returns
// 0 or an errno value (EACCES/EPERM: ping_group_range leaves this user out).
int SendEcho(Pending& p, std::uint16_t sequence) {
    Fd fd(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (fd.get() < 0) return errno;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = p.local;
    if (bind(fd.get(), reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) return errno;
    icmphdr echo{};
    echo.type = ICMP_ECHO;
    echo.un.echo.sequence = htons(sequence);  // the kernel sets the identifier and checksum
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = p.target;
    const int err = SendFrom(fd.get(), to, p.local, p.ifindex,
                             ByteView(reinterpret_cast<const std::uint8_t*>(&echo), sizeof echo));
    if (err != 0) return err;
    p.echo = std::move(fd);
    return 0;
}

// True when an echo reply from the target is waiting on the probe's socket.
bool EchoAnswered(Pending& p) {
    std::uint8_t buf[256];
    for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n =
            recvfrom(p.echo.get(), buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) >= sizeof(icmphdr) && buf[0] == ICMP_ECHOREPLY &&
            from.sin_addr.s_addr == p.target)
            return true;
    }
}

}  // namespace

AddressProbeRun ProbeAddresses(const std::vector<AddressProbeRequest>& requests, int waitMs) {
    AddressProbeRun run;
    run.answers.resize(requests.size());
    if (requests.empty()) return run;
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(std::clamp(waitMs, 1, kAddressProbeMaxMs));

    Fd nl(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (nl.get() < 0) {
        const int err = errno;
        run.ran = false;
        run.why = "no netlink socket for the neighbour table: " + ErrnoText(err);
        run.answers.clear();
        return run;
    }
    timeval tv{0, 200000};  // a dump answers at once; never hang on one
    setsockopt(nl.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

    std::vector<Pending> pending(requests.size());
    Fd udp(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (udp.get() < 0) {
        const int err = errno;
        run.ran = false;
        run.why = "no UDP socket: " + ErrnoText(err);
        run.answers.clear();
        return run;
    }
    int pktinfo = 1;
    setsockopt(udp.get(), IPPROTO_IP, IP_PKTINFO, &pktinfo, sizeof pktinfo);
    int sent = 0, lastError = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        Pending& p = pending[i];
        if (inet_pton(AF_INET, requests[i].target.c_str(), &p.target) != 1 ||
            inet_pton(AF_INET, requests[i].localIp.c_str(), &p.local) != 1) {
            p.answer.failed = "not an IPv4 address";
            continue;
        }
        p.ifindex = InterfaceIndexOf(requests[i].localIp);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(kDiscardPort);
        to.sin_addr.s_addr = p.target;
        // An empty datagram: the discard service ignores it, a closed port answers with an
        // ICMP error nobody reads; either way the kernel resolved the address first.
        const int err = SendFrom(udp.get(), to, p.local, p.ifindex, ByteView());
        // The echo asks as well; without either the address was not asked (a full neighbour
        // table, a firewall).
        const int echoErr = SendEcho(p, static_cast<std::uint16_t>(i + 1));
        if (err == 0 || echoErr == 0)
            ++sent;
        else
            p.answer.failed = ErrnoText(lastError = err);
    }
    if (sent == 0 && lastError != 0) {
        run.ran = false;
        run.why = "the probe's datagrams cannot be sent: " + ErrnoText(lastError);
        run.answers.clear();
        return run;
    }

    std::uint32_t seq = 1;
    for (;;) {
        for (Pending& p : pending)
            if (p.echo.get() >= 0 && !p.answer.answered && EchoAnswered(p))
                p.answer.answered = true;
        if (const int err = ReadNeighbours(nl.get(), pending, seq++); err != 0) {
            run.ran = false;
            run.why = "the neighbour table cannot be read: " + ErrnoText(err);
            run.answers.clear();
            return run;
        }
        const bool all = std::all_of(pending.begin(), pending.end(), [](const Pending& p) {
            return !p.answer.mac.empty() || !p.answer.failed.empty();
        });
        const auto now = Clock::now();
        if (all || now >= deadline) break;
        // Wake on an echo reply or after a short step for the next look at the table.
        std::vector<pollfd> fds;
        for (const Pending& p : pending)
            if (p.echo.get() >= 0 && !p.answer.answered) fds.push_back({p.echo.get(), POLLIN, 0});
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        poll(fds.data(), fds.size(), static_cast<int>(std::clamp<long long>(left, 1, 10)));
    }
    for (std::size_t i = 0; i < pending.size(); ++i) run.answers[i] = pending[i].answer;
    return run;
}

}  // namespace brenik
