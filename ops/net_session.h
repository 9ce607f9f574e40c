// The network session: the search for modules on every local network and the set of one
// module's parameters, over the endpoint set of net/. Everything it reports is a value (the
// devices found, where a datagram went out, why a send failed); the texts the window shows for
// them are chosen by the presenter (present/). Runs on the main thread; the endpoints' receive
// threads reach HandleDatagram only through the dispatcher.
//
// Names of the window's own description, where they map here: its "search object" TUdpSvrLst
// is this session plus the LAN part of the presenter; "device records" are Devices();
// PeerIpList keeps its name.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/dispatcher.h"
#include "net/endpoint_set.h"
#include "protocol/frames.h"

namespace brenik {

// One module found by a search: the reply as received, taken apart, and who heard it.
// A sender and the local address of the endpoint that heard it.
struct HeardPeer {
    std::string PeerIp;
    std::string LocalIp;
    bool operator==(const HeardPeer&) const = default;
};

struct FoundDevice {
    std::array<std::uint8_t, kSearchReplyLen> Reply{};
    SearchReply Decoded;  // MAC, firmware version, parameters
    std::string LocalIp;  // the endpoint that heard it
    std::string PeerIp;   // the address it came from
};

// One datagram as the session took it in (empty datagrams are not reported).
struct NetReceived {
    ByteView Data;
    const UdpBinding& Binding;
    const FoundDevice* Device = nullptr;  // set when it was a search reply (now in Devices())
};

// Where a search or a set went out. `Through` lists the local addresses in order: for a
// search every endpoint whose send was begun, for a set every endpoint that sent the frame.
enum class NetSendKind {
    Sent,
    NoEndpoint,   // no endpoint with the wanted address (nothing went out)
    SendFailure,  // an endpoint is missing or could not send
};
struct NetSendResult {
    NetSendKind Kind = NetSendKind::Sent;
    std::vector<std::string> Through;
    bool ok() const { return Kind == NetSendKind::Sent; }
};

class NetSession {
  public:
    using Listener = std::function<void(const NetReceived&)>;

    // Creates no endpoint yet (OpenEndpoints does). `dispatcher` must outlive the session.
    explicit NetSession(IDispatcher& dispatcher, EndpointSetOptions options = {});
    NetSession(const NetSession&) = delete;
    NetSession& operator=(const NetSession&) = delete;

    // One endpoint per local address (see UdpEndpointSet::Open); raises the first error.
    void OpenEndpoints() { endpoints_.Open(); }
    const std::vector<std::unique_ptr<UdpEndpoint>>& Endpoints() const {
        return endpoints_.Endpoints();
    }
    std::uint16_t Port() const { return endpoints_.Port(); }

    // Called for every non-empty datagram, after the session recorded it.
    void SetListener(Listener listener) { listener_ = std::move(listener); }
    // Off: nothing is kept (no Devices(), no PeerIpList); the listener still sees every
    // datagram. For clients that keep their own summary, so that a flood costs no memory here.
    void SetRecording(bool on) { recording_ = on; }

    // Forgets the devices found and the senders heard.
    void ClearDevices() { devices_.clear(); }
    void ClearPeers() {
        PeerIpList.clear();
        peersHeard_.clear();
    }

    // Forgets the devices found, then broadcasts the search request from every endpoint in
    // order; the first missing endpoint or failed send ends it (SendFailure).
    NetSendResult SendSearch();
    // Sends a frame to the broadcast address through every endpoint whose address is
    // `localIp`. A missing endpoint or a failed send ends it (SendFailure); when no endpoint
    // has that address, NoEndpoint.
    NetSendResult SendThrough(std::string_view localIp, ByteView frame);

    // Records one datagram: the sender in PeerIpList, a search reply in Devices(); then tells
    // the listener.
    void HandleDatagram(ByteView data, const UdpBinding& binding);

    // The modules found since the last SendSearch, in arrival order (duplicates kept).
    const std::vector<FoundDevice>& Devices() const { return devices_; }
    // After a set was sent to `mac`: every record of that module holds the parameter block
    // that was sent, so that reading it again shows what was written last (the reply's MAC
    // and version stay). Returns how many records changed.
    std::size_t RecordSentParams(const MacBytes& mac, const ParamBlock& sent);

    // One entry (sender, local address that heard it) per non-empty datagram received, in
    // arrival order; duplicates stay. Under a flood the list stops growing: past
    // kPeerListBound entries only a sender not heard yet is added (the lookup below uses each
    // sender's first entry, so it answers the same).
    static constexpr std::size_t kPeerListBound = 200000;
    std::vector<HeardPeer> PeerIpList;
    // The local address of the first entry whose sender is `sender`; "" when none.
    std::string PeerIpValue(std::string_view sender) const;

  private:
    void RecordPeer(const UdpBinding& binding);

    UdpEndpointSet endpoints_;
    Listener listener_;
    bool recording_ = true;
    std::unordered_set<std::string> peersHeard_;  // senders in PeerIpList, past the bound
    std::vector<FoundDevice> devices_;
};

}  // namespace brenik
