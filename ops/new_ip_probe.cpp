/*
 * Decides, before module IPs are written, whether each wanted new address may be taken.
 * ProbeNewIps settles a row without the network when the address is unchanged or unreadable,
 * belongs to this computer, is held by a module the search heard, or lies outside every local
 * subnet; the rest go in one batch to a prober, whose answers make them InUse or Free.
 * AddressProbeAhead starts such a probe on its own thread when constructed, and its call operator
 * reuses those answers for matching requests and probes only the others.
 */
#include "ops/new_ip_probe.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>

#include "net/local_ips.h"
#include "protocol/encoding.h"

namespace brenik {

namespace {

std::optional<std::uint32_t> Number(const std::string& text) {
    // An address field holds the first dotted octet in its last byte.
    if (std::count(text.begin(), text.end(), '.') != 3) return std::nullopt;
    auto b = IpTextToBytes(text);
    if (!b) return std::nullopt;
    return std::uint32_t{(*b)[3]} << 24 | std::uint32_t{(*b)[2]} << 16 |
           std::uint32_t{(*b)[1]} << 8 | (*b)[0];
}

struct Local {
    std::string ip;
    std::uint32_t number = 0, mask = 0;
    bool Holds(std::uint32_t a) const { return (a & mask) == (number & mask); }
};

// The machine's addresses with their subnets; loopback has no link to probe.
std::vector<Local> LocalAddresses() {
    std::vector<std::string> ips;
    GetLocalIpList(ips);
    std::vector<Local> out;
    for (const std::string& ip : ips) {
        auto n = Number(ip);
        if (!n || (*n >> 24) == 127) continue;
        const int bits = LocalAddressInfoOf(ip).PrefixBits;
        // An unknown (negative) prefix counts as /24; /0 gets mask 0 directly because shifting a
        // 32-bit value by 32 is undefined, and mask 0 holds every address.
        const int b = bits < 0 ? 24 : std::clamp(bits, 0, 32);
        out.push_back({ip, *n, b == 0 ? 0 : ~std::uint32_t{0} << (32 - b)});
    }
    return out;
}

// Drops colons and upper-cases, so 02:42:54:00:a0:01 and 02425400A001 compare equal.
std::string Compact(std::string mac) {
    std::erase(mac, ':');
    std::transform(mac.begin(), mac.end(), mac.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return mac;
}

}  // namespace

NewIpProbe ProbeNewIps(const std::vector<NewIpRow>& rows,
                       const std::vector<std::string>& heardModuleIps, int waitMs,
                       const AddressProber& probe) {
    NewIpProbe out;
    out.rows.resize(rows.size());
    const std::vector<Local> local = LocalAddresses();
    std::vector<AddressProbeRequest> requests;
    std::vector<std::size_t> probed;  // row of each request
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const NewIpRow& r = rows[i];
        NewIpResult& res = out.rows[i];
        const auto to = Number(r.newIp);
        // The equality test compares texts, not numbers.
        if (!to || r.newIp == r.currentIp) {
            res.verdict = NewIpVerdict::Unchanged;
            continue;
        }
        if (std::any_of(local.begin(), local.end(),
                        [&](const Local& l) { return l.number == *to; })) {
            res.verdict = NewIpVerdict::ThisComputer;
            continue;
        }
        if (std::find(heardModuleIps.begin(), heardModuleIps.end(), r.newIp) !=
            heardModuleIps.end()) {
            res.verdict = NewIpVerdict::HeldByModule;
            continue;
        }
        // Through the address that heard the module when the new IP is on its link, else
        // through the one whose link it is on.
        const Local* through = nullptr;
        for (const Local& l : local)
            if (l.Holds(*to) && (through == nullptr || l.ip == r.localIp)) through = &l;
        if (through == nullptr) {
            res.verdict = NewIpVerdict::OutsideSubnets;
            continue;
        }
        res.localIp = through->ip;
        // requests and probed stay parallel, so answer k of the prober belongs to row probed[k].
        requests.push_back({r.newIp, through->ip});
        probed.push_back(i);
    }
    if (requests.empty()) return out;
    const AddressProbeRun run = probe(requests, waitMs);
    for (std::size_t k = 0; k < probed.size(); ++k) {
        NewIpResult& res = out.rows[probed[k]];
        // When the prober could not run at all, every probed row is NotProbed and cannotRun takes
        // its reason after the loop.
        if (!run.ran) {
            res.verdict = NewIpVerdict::NotProbed;
            continue;
        }
        const AddressProbeAnswer& a = run.answers[k];
        if (!a.failed.empty()) {
            res.verdict = NewIpVerdict::NotProbed;
            if (out.cannotRun.empty())
                out.cannotRun = "for " + requests[k].target + ": " + a.failed;
            continue;
        }
        // The module itself answering for its new address is no other host.
        const bool self = !a.mac.empty() && Compact(a.mac) == Compact(rows[probed[k]].mac);
        // When the answer came from the module itself the verdict is Free, yet res.mac still
        // records who answered.
        res.verdict = a.answered && !self ? NewIpVerdict::InUse : NewIpVerdict::Free;
        res.mac = a.mac;
    }
    if (!run.ran) out.cannotRun = run.why;
    return out;
}

AddressProbeAhead::AddressProbeAhead(const std::vector<std::string>& newIps, int waitMs,
                                     AddressProber probe)
    : probe_(std::move(probe)) {
    const std::vector<Local> local = LocalAddresses();
    for (const std::string& ip : newIps) {
        const auto to = Number(ip);
        if (!to) continue;
        // The first local address whose subnet holds the IP and which is not the IP itself;
        // addresses of this computer or outside every subnet are not probed ahead.
        auto on = std::find_if(local.begin(), local.end(),
                               [&](const Local& l) { return l.Holds(*to) && l.number != *to; });
        if (on == local.end()) continue;
        AddressProbeRequest request{IpBytesToText(*IpTextToBytes(ip)), on->ip};
        // Each pair of target and local address is asked once; operator() matches requests by the
        // same two texts, so a pair asked differently later is probed then.
        if (std::none_of(asked_.begin(), asked_.end(), [&](const AddressProbeRequest& a) {
                return a.target == request.target && a.localIp == request.localIp;
            }))
            asked_.push_back(std::move(request));
    }
    // The thread writes run_; operator() and the destructor join it first, so run_ is read only
    // after it finished and the thread never outlives the object it captures.
    if (!asked_.empty()) thread_ = std::thread([this, waitMs] { run_ = probe_(asked_, waitMs); });
}

AddressProbeAhead::~AddressProbeAhead() {
    if (thread_.joinable()) thread_.join();
}

AddressProbeRun AddressProbeAhead::operator()(const std::vector<AddressProbeRequest>& requests,
                                              int waitMs) {
    if (thread_.joinable()) thread_.join();
    AddressProbeRun out;
    out.answers.resize(requests.size());
    std::vector<AddressProbeRequest> rest;
    std::vector<std::size_t> restAt;
    for (std::size_t k = 0; k < requests.size(); ++k) {
        auto it = std::find_if(asked_.begin(), asked_.end(), [&](const AddressProbeRequest& a) {
            return a.target == requests[k].target && a.localIp == requests[k].localIp;
        });
        // When the early run failed, every request is probed again rather than reusing its
        // answers.
        if (it == asked_.end() || !run_.ran) {
            rest.push_back(requests[k]);
            restAt.push_back(k);
        } else {
            out.answers[k] = run_.answers[static_cast<std::size_t>(it - asked_.begin())];
        }
    }
    if (rest.empty()) return out;
    const AddressProbeRun now = probe_(rest, waitMs);
    // A failed second probe fails the whole call and drops the early answers too, so ProbeNewIps
    // marks every probed row NotProbed.
    if (!now.ran) {
        out.ran = false;
        out.why = now.why;
        out.answers.clear();
        return out;
    }
    for (std::size_t k = 0; k < rest.size(); ++k) out.answers[restAt[k]] = now.answers[k];
    return out;
}

NewIpProbe AddressProbeAhead::Probe(const std::vector<NewIpRow>& rows,
                                    const std::vector<std::string>& heardModuleIps) {
    return ProbeNewIps(
        rows, heardModuleIps, kAddressProbeMaxMs,
        [this](const std::vector<AddressProbeRequest>& r, int ms) { return (*this)(r, ms); });
}

std::string NewIpRefusalText(const NewIpRow& row, const NewIpResult& result) {
    // Only InUse and ThisComputer refuse a write; every other verdict gives an empty text.
    switch (result.verdict) {
        case NewIpVerdict::InUse:
            return row.newIp + " is in use by another host" +
                   (result.mac.empty() ? "" : " (MAC " + result.mac + ")");
        case NewIpVerdict::ThisComputer:
            return row.newIp + " is an address of this computer";
        default:
            return "";
    }
}

std::string NewIpNote(const NewIpRow& row, const NewIpResult& result) {
    const std::string ip = "module IP " + row.newIp;
    switch (result.verdict) {
        case NewIpVerdict::Free:
            return ip + ": no host answered within " + std::to_string(kAddressProbeMaxMs) +
                   " ms (probed through " + result.localIp + ")";
        case NewIpVerdict::InUse:
        case NewIpVerdict::ThisComputer:
            return NewIpRefusalText(row, result);
        case NewIpVerdict::Unchanged:
            return ip + " is the IP the module holds: not probed";
        case NewIpVerdict::OutsideSubnets:
            return ip + " lies outside every local subnet: not probed";
        case NewIpVerdict::HeldByModule:
            return ip + " is held by a module the search heard: not probed (the search decides)";
        case NewIpVerdict::NotProbed:
            return ip + ": not probed";
    }
    return "";
}

std::string NewIpCannotRunText(const std::string& why) {
    return "warning: cannot check whether new module IPs are in use by another host (" + why +
           "); writing without that check";
}

}  // namespace brenik
