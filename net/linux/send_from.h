// Datagrams with their interface: one sent from a chosen local address out of a chosen
// interface, and the interface one arrived on, as the endpoint and the simulator use them.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

#include "protocol/encoding.h"

namespace brenik {

// Sends `bytes` on `fd` to `to`, leaving by interface `ifindex` with source address `source`
// (network byte order; 0: the interface's own). With `ifindex` 0 the datagram goes as the
// socket's binding routes it and `source` is not used. Returns 0 or an errno value (EIO when
// the datagram went out cut); an interrupted send is repeated.
int SendFrom(int fd, const sockaddr_in& to, std::uint32_t source, unsigned ifindex, ByteView bytes);

// The index of the interface a datagram received with IP_PKTINFO on arrived on, 0 when
// unknown.
unsigned ArrivedOn(msghdr& msg);

}  // namespace brenik
