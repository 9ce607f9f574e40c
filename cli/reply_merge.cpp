/*
 * Counts identical replies per key and records, for each decoded module IP, the MACs that answered
 * with it, keeping their arrival order.
 */
#include "cli/reply_merge.h"

namespace brenik {

void ReplyMerge::Add(std::size_t index, const HeardReply& reply) {
    // The reply has a fixed length, so the local address needs no separator before it; the '\0'
    // keeps the local address and the sender apart.
    std::string key(reinterpret_cast<const char*>(reply.Reply->data()), reply.Reply->size());
    key += reply.LocalIp;
    key += '\0';
    key += reply.PeerIp;
    auto [it, fresh] = entryOf_.try_emplace(std::move(key), entries_.size());
    if (!fresh) {
        ++entries_[it->second].count;
        return;
    }
    entries_.push_back({index, 1});

    // Only a first arrival is decoded. A reply that fails to decode still gets its entry but adds
    // no MAC.
    auto decoded = DecodeSearchReply(*reply.Reply);
    if (!decoded) return;
    std::string mac = decoded->MacText();
    IpMacs& macs = macsByIp_[decoded->IpText()];
    if (macs.seen.insert(mac).second) macs.ordered.push_back(mac);
    allMacs_.insert(std::move(mac));
}

const std::vector<std::string>& ReplyMerge::MacsOf(const std::string& ip) const {
    static const std::vector<std::string> kNone;
    auto it = macsByIp_.find(ip);
    return it == macsByIp_.end() ? kNone : it->second.ordered;
}

}  // namespace brenik
