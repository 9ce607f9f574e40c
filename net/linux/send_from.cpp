/*
 * Sends one datagram that may carry an IP_PKTINFO control message choosing its outgoing interface
 * and source address, and reads back the receiving interface from the control messages of a
 * received datagram.
 */
#include "net/linux/send_from.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace brenik {

int SendFrom(int fd, const sockaddr_in& to, std::uint32_t source, unsigned ifindex,
             ByteView bytes) {
    iovec iov{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
    // Room for exactly one in_pktinfo message, aligned so CMSG_FIRSTHDR can point into it; it is
    // attached only when ifindex is nonzero.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg{};
    msg.msg_name = const_cast<sockaddr_in*>(&to);
    msg.msg_namelen = sizeof to;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    if (ifindex != 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_ifindex = static_cast<int>(ifindex);
        info.ipi_spec_dst.s_addr = source;
        // Copied in with memcpy, so no in_pktinfo pointer into the byte buffer is needed.
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
    }
    ssize_t n;
    do {
        n = sendmsg(fd, &msg, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return errno;
    // A short count, such as 100 of 120 bytes, is reported as EIO.
    return static_cast<std::size_t>(n) == bytes.size() ? 0 : EIO;
}

unsigned ArrivedOn(msghdr& msg) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info{};
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            // The first IP_PKTINFO message wins; recvmsg must have set msg_controllen for any to
            // be found.
            return static_cast<unsigned>(info.ipi_ifindex);
        }
    }
    return 0;
}

}  // namespace brenik
