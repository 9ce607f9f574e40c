// Merging the replies of one search for listing: identical replies heard on the same local
// address from the same sender become one entry with a count, and every module IP knows the
// distinct MACs that answered with it. Linear in the number of replies (hash tables), so a
// flood of replies costs no more than reading them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "protocol/frames.h"

namespace brenik {

// What the merge needs of one reply.
struct HeardReply {
    const std::array<std::uint8_t, kSearchReplyLen>* Reply = nullptr;
    std::string_view LocalIp;  // the endpoint that heard it
    std::string_view PeerIp;   // the address it came from
};

class ReplyMerge {
  public:
    struct Entry {
        std::size_t record = 0;  // index of the first of these replies
        int count = 0;           // how many identical ones arrived
    };

    // Adds reply `index` (indices given in arrival order).
    void Add(std::size_t index, const HeardReply& reply);

    // One per distinct (reply bytes, local address, sender), in order of first arrival.
    const std::vector<Entry>& Entries() const { return entries_; }
    // The distinct MACs (text) that answered with module IP `ip`, in order of first arrival.
    const std::vector<std::string>& MacsOf(const std::string& ip) const;
    // How many distinct MACs answered at all.
    std::size_t DistinctMacs() const { return allMacs_.size(); }

  private:
    struct IpMacs {
        std::vector<std::string> ordered;
        std::unordered_set<std::string> seen;
    };
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> entryOf_;  // key: reply, local, sender
    std::unordered_map<std::string, IpMacs> macsByIp_;
    std::unordered_set<std::string> allMacs_;
};

// Merges a whole list; `at(i)` gives reply i of `n`.
template <typename At>
ReplyMerge MergeReplies(std::size_t n, At at) {
    ReplyMerge merge;
    for (std::size_t i = 0; i < n; ++i) merge.Add(i, at(i));
    return merge;
}

}  // namespace brenik
