/*
 * Every datagram the endpoint set receives passes through HandleDatagram, which records the sender
 * and any decoded search reply before the listener sees it. SendSearch and SendThrough broadcast
 * frames through the endpoints. Each SendSearch empties the device list, so Devices() holds only
 * replies since the last request, and RecordSentParams rewrites those records after a set.
 */
#include "ops/net_session.h"

#include <algorithm>
#include <exception>

namespace brenik {

NetSession::NetSession(IDispatcher& dispatcher, EndpointSetOptions options)
    : endpoints_(
          dispatcher, [this](ByteView data, const UdpBinding& b) { HandleDatagram(data, b); },
          std::move(options)) {}

std::string NetSession::PeerIpValue(std::string_view sender) const {
    for (const HeardPeer& entry : PeerIpList)
        if (entry.PeerIp == sender) return entry.LocalIp;
    return {};
}

NetSendResult NetSession::SendSearch() {
    devices_.clear();
    NetSendResult r;
    const Bytes request = SearchRequestBytes();
    try {
        for (const auto& ep : endpoints_.Endpoints()) {
            if (!ep) throw ESocketError("no endpoint for this address", ErrorKind::NotFound);
            // The address is listed before Send, so when a send throws, the endpoint that failed
            // is the last entry of Through.
            r.Through.push_back(ep->LocalIp());
            ep->Send(ConfigBroadcastAddress, endpoints_.Port(), request);
        }
    } catch (const std::exception&) {
        r.Kind = NetSendKind::SendFailure;
    }
    return r;
}

NetSendResult NetSession::SendThrough(std::string_view localIp, ByteView frame) {
    NetSendResult r;
    try {
        for (const auto& ep : endpoints_.Endpoints()) {
            if (!ep) throw ESocketError("no endpoint for this address", ErrorKind::NotFound);
            if (ep->LocalIp() != localIp) continue;
            ep->Send(ConfigBroadcastAddress, endpoints_.Port(), frame);
            r.Through.push_back(ep->LocalIp());
        }
    } catch (const std::exception&) {
        r.Kind = NetSendKind::SendFailure;
        return r;
    }
    if (r.Through.empty()) r.Kind = NetSendKind::NoEndpoint;
    return r;
}

std::size_t NetSession::RecordSentParams(const MacBytes& mac, const ParamBlock& sent) {
    std::size_t changed = 0;
    for (FoundDevice& d : devices_) {
        if (d.Decoded.Mac != mac) continue;
        // Overwrites the parameter bytes inside the raw reply as well as the decoded copy, so both
        // agree; with three replies from one MAC recorded, all three change and 3 is returned.
        std::copy(sent.begin(), sent.end(), d.Reply.begin() + kSearchReplyParamsOffset);
        d.Decoded.Block = sent;
        d.Decoded.Params = DecodeParamBlock(sent);
        ++changed;
    }
    return changed;
}

void NetSession::RecordPeer(const UdpBinding& binding) {
    if (PeerIpList.size() < kPeerListBound) {
        PeerIpList.push_back({binding.PeerIp, binding.LocalIp});
        return;
    }
    // The set is filled once the bound is reached; below it no lookup happens.
    if (peersHeard_.empty())  // the bound is reached: note every sender listed so far
        for (const HeardPeer& entry : PeerIpList) peersHeard_.insert(entry.PeerIp);
    if (peersHeard_.insert(binding.PeerIp).second)
        PeerIpList.push_back({binding.PeerIp, binding.LocalIp});
}

void NetSession::HandleDatagram(ByteView data, const UdpBinding& binding) {
    if (data.empty()) return;
    if (recording_) RecordPeer(binding);
    FoundDevice device;
    const FoundDevice* found = nullptr;
    if (auto reply = DecodeSearchReply(data)) {
        std::copy(data.begin(), data.end(), device.Reply.begin());
        device.Decoded = *reply;
        device.LocalIp = binding.LocalIp;
        device.PeerIp = binding.PeerIp;
        if (recording_) {
            devices_.push_back(std::move(device));
            found = &devices_.back();
        } else {
            // When not recording, the record lives on the stack, so the listener's Device pointer
            // is good only during the call; when recording, a later push_back may move devices_.
            found = &device;
        }
    }
    if (listener_) listener_(NetReceived{data, binding, found});
}

}  // namespace brenik
