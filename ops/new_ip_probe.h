// Before modules are given new IPs: is a new address already answered on its link by a host
// that is not a module the search heard? One probe for every row at once, through the local
// address that heard each module; a verdict per row as a value.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/address_probe.h"

namespace brenik {

struct NewIpRow {
    std::string mac;        // the module being written, 12 hex digits
    std::string currentIp;  // the IP it reported
    std::string newIp;      // the IP the write gives it
    std::string localIp;    // the local address that heard it
};

enum class NewIpVerdict {
    Free,            // probed, nothing answered
    InUse,           // another host answered (its MAC when known)
    ThisComputer,    // an address of this computer
    Unchanged,       // the IP it holds already: not probed
    OutsideSubnets,  // in no subnet of a local address: not probed
    HeldByModule,    // a module the search heard holds it: the search's own checks decide
    NotProbed,       // the probe could not run here (see NewIpProbe::cannotRun)
};

struct NewIpResult {
    NewIpVerdict verdict = NewIpVerdict::NotProbed;
    std::string mac;      // of the host that answered, "52:54:00:12:34:56"; empty when unknown
    std::string localIp;  // the address the probe went through (Free, InUse)
};

struct NewIpProbe {
    std::vector<NewIpResult> rows;  // one per row, in order
    std::string cannotRun;          // why the probe could not run; empty when it ran
};

// The link probe; the system's unless a caller brings its own.
using AddressProber =
    std::function<AddressProbeRun(const std::vector<AddressProbeRequest>&, int waitMs)>;

// `heardModuleIps`: the IPs of every module the search heard. Waits at most `waitMs`.
NewIpProbe ProbeNewIps(const std::vector<NewIpRow>& rows,
                       const std::vector<std::string>& heardModuleIps,
                       int waitMs = kAddressProbeMaxMs,
                       const AddressProber& probe = ProbeAddresses);

// The probe of addresses a write may give, started before the search that the write needs
// anyway (the search listens for its whole wait; the probe waits 300 ms at most), so that the
// check after the search costs no time of its own. Addresses on no local link are not asked.
// Used as the prober of ProbeNewIps: an address asked ahead through the same local address
// takes that answer; any other is asked then.
class AddressProbeAhead {
  public:
    explicit AddressProbeAhead(const std::vector<std::string>& newIps,
                               int waitMs = kAddressProbeMaxMs,
                               AddressProber probe = ProbeAddresses);
    ~AddressProbeAhead();
    AddressProbeAhead(const AddressProbeAhead&) = delete;
    AddressProbeAhead& operator=(const AddressProbeAhead&) = delete;

    AddressProbeRun operator()(const std::vector<AddressProbeRequest>& requests, int waitMs);
    // ProbeNewIps with this as its prober.
    NewIpProbe Probe(const std::vector<NewIpRow>& rows,
                     const std::vector<std::string>& heardModuleIps);

  private:
    AddressProber probe_;
    std::vector<AddressProbeRequest> asked_;
    AddressProbeRun run_;
    std::thread thread_;
};

// "10.61.0.77 is in use by another host (MAC 52:54:00:12:34:56)" for a refused row (InUse,
// ThisComputer); empty for the others.
std::string NewIpRefusalText(const NewIpRow& row, const NewIpResult& result);
// One line for --verbose on what was or was not probed, and why.
std::string NewIpNote(const NewIpRow& row, const NewIpResult& result);
// The one warning when the probe could not run.
std::string NewIpCannotRunText(const std::string& why);

}  // namespace brenik
