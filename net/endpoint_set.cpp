#include "net/endpoint_set.h"

#include "net/local_ips.h"

namespace brenik {

UdpEndpointSet::UdpEndpointSet(IDispatcher& dispatcher, UdpReadHandler onRead,
                               EndpointSetOptions options)
    : dispatcher_(dispatcher), onRead_(std::move(onRead)), options_(std::move(options)) {}

UdpEndpointSet::~UdpEndpointSet() {
    alive_.reset();  // nothing is delivered once the set is gone
    CloseAll();
}

void UdpEndpointSet::CloseAll() {
    for (auto it = endpoints_.rbegin(); it != endpoints_.rend(); ++it) it->reset();
    endpoints_.clear();
}

void UdpEndpointSet::Open() {
    // All old sockets are closed before any new one is bound.
    CloseAll();
    std::vector<std::string> ips;
    if (options_.LocalIps) {
        ips = options_.LocalIps();
        if (ips.size() > static_cast<std::size_t>(kMaxLocalIps))
            ips.resize(static_cast<std::size_t>(kMaxLocalIps));
    } else {
        GetLocalIpList(ips);
    }
    endpoints_.resize(ips.size());
    for (std::size_t i = 0; i < ips.size(); ++i) {
        endpoints_[i] = std::make_unique<UdpEndpoint>(ips[i], dispatcher_, onRead_, options_.Port);
        endpoints_[i]->KeepDeliveriesWhile(alive_);
        endpoints_[i]->Open();  // an error leaves this one unbound and the rest without endpoint
    }
}

}  // namespace brenik
