// The set of UDP endpoints: one per local IPv4 address, opened in address order. Transport
// only: it knows addresses, sockets and datagrams, never texts or views.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "net/udp_endpoint.h"

namespace brenik {

struct EndpointSetOptions {
    // Local port of every endpoint and destination port of every datagram sent.
    std::uint16_t Port = ConfigPort;
    // Lists the local addresses; GetLocalIpList when empty. Tests give fixed lists.
    std::function<std::vector<std::string>()> LocalIps;
};

class UdpEndpointSet {
  public:
    // `onRead` runs on the dispatcher's thread for every datagram of every endpoint.
    UdpEndpointSet(IDispatcher& dispatcher, UdpReadHandler onRead, EndpointSetOptions options);
    ~UdpEndpointSet();  // closes the endpoints from the last to the first
    UdpEndpointSet(const UdpEndpointSet&) = delete;
    UdpEndpointSet& operator=(const UdpEndpointSet&) = delete;

    // Closes every endpoint (what they received is still delivered), lists the local
    // addresses again (at most kMaxLocalIps) and opens one endpoint per address, in order. Raises
    // the first error: endpoints opened before stay open, the one that failed stays unbound in its
    // place, later addresses get none (null).
    void Open();
    void CloseAll();

    // Entry i belongs to address i of the last Open; null when that address got none.
    const std::vector<std::unique_ptr<UdpEndpoint>>& Endpoints() const { return endpoints_; }
    std::uint16_t Port() const { return options_.Port; }

  private:
    IDispatcher& dispatcher_;
    UdpReadHandler onRead_;
    EndpointSetOptions options_;
    // Lives as long as the set: datagrams an endpoint received before a refresh closed it
    // are still delivered, but none after the set is gone.
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
    std::vector<std::unique_ptr<UdpEndpoint>> endpoints_;
};

}  // namespace brenik
