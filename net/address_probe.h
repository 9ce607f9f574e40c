// Is an IPv4 address on a local link answered by some host? Asks for every address at once,
// through the local address given with it (ARP through the kernel's neighbour table, and an
// ICMP echo where the system lets an unprivileged program send one), and waits at most a
// bounded time. Nothing is sent beyond the link's own resolution, one echo and one empty
// datagram to the discard port.
#pragma once

#include <string>
#include <vector>

namespace brenik {

// The longest a probe waits for an answer.
inline constexpr int kAddressProbeMaxMs = 300;

struct AddressProbeRequest {
    std::string target;   // dotted decimal, on the link of `localIp`
    std::string localIp;  // the local address to ask through
};

struct AddressProbeAnswer {
    bool answered = false;  // an ARP reply or an echo reply came
    std::string mac;        // "52:54:00:12:34:56" when the link address is known, else empty
    std::string failed;     // why this address could not be asked (then it did not answer)
};

struct AddressProbeRun {
    // False when the probe could not run at all here (no permission, not implemented by the
    // system); `why` says so and `answers` holds no answer.
    bool ran = true;
    std::string why;
    std::vector<AddressProbeAnswer> answers;  // one per request, in the same order
};

// Probes every request in parallel; returns after `waitMs` (clamped to 1..kAddressProbeMaxMs)
// or as soon as every address answered with its link address.
AddressProbeRun ProbeAddresses(const std::vector<AddressProbeRequest>& requests, int waitMs);

}  // namespace brenik
