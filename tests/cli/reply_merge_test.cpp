// Merging the replies of a search: which replies count as one entry, and which MACs share an IP.
#include "cli/reply_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brenik {
namespace {

// One reply as heard: the encoded bytes, plus the local address it came in on and the sender's
// address. Merging counts all three.
struct Heard {
    std::array<std::uint8_t, kSearchReplyLen> reply;
    std::string local, peer;
};

// Only the last MAC byte and the first ModuleIP byte vary. The fixed Version makes equal arguments
// give equal bytes.
Heard Reply(std::uint8_t macLast, std::uint8_t ipLast, const char* local = "10.0.0.1",
            const char* peer = "10.0.0.9") {
    SearchReply r;
    r.Mac = {0, 0x11, 0x22, 0x33, 0x44, macLast};
    r.Version = 0x41;
    r.Params.ModuleIP = {ipLast, 0, 0, 10};
    return {EncodeSearchReply(r), local, peer};
}

// Hands MergeReplies one reply at a time by index. HeardReply points at the reply array inside the
// list that was passed in.
ReplyMerge Merge(const std::vector<Heard>& list) {
    return MergeReplies(list.size(), [&](std::size_t i) {
        return HeardReply{&list[i].reply, list[i].local, list[i].peer};
    });
}

// Each entry records the index of its first reply and the number of replies that match it. Entries
// keep the order in which they were first heard.
TEST(ReplyMerge, IdenticalRepliesOnOneAddressAreOneEntry) {
    struct Row {
        const char* name;
        std::vector<Heard> replies;
        std::vector<std::pair<std::size_t, int>> entries;  // first index, count
        std::size_t macs;
    } rows[] = {
        {"same reply twice on one address", {Reply(1, 5), Reply(1, 5)}, {{0, 2}}, 1},
        {"same reply on two local addresses",
         {Reply(1, 5, "10.0.0.1"), Reply(1, 5, "10.0.1.1"), Reply(1, 5, "10.0.0.1")},
         {{0, 2}, {1, 1}},
         1},
        {"same reply from two senders",
         {Reply(1, 5, "10.0.0.1", "10.0.0.9"), Reply(1, 5, "10.0.0.1", "10.0.0.8")},
         {{0, 1}, {1, 1}},
         1},
        {"two modules", {Reply(1, 5), Reply(2, 6), Reply(1, 5)}, {{0, 2}, {1, 1}}, 2},
        {"one module with two IPs", {Reply(1, 5), Reply(1, 6)}, {{0, 1}, {1, 1}}, 1},
    };
    for (const auto& row : rows) {
        ReplyMerge m = Merge(row.replies);
        std::vector<std::pair<std::size_t, int>> got;
        for (const auto& e : m.Entries()) got.emplace_back(e.record, e.count);
        EXPECT_EQ(got, row.entries) << row.name;
        EXPECT_EQ(m.DistinctMacs(), row.macs) << row.name;
    }
}

// Returns the IP as text from the decoded reply, so the keys are the same ones MacsOf uses.
std::string IpOf(const Heard& h) {
    return DecodeSearchReply(h.reply)->IpText();
}

TEST(ReplyMerge, MacsSharingAnIpInOrderOfArrival) {
    // MAC 02 is heard first, so it is listed first. Its repeat on another local address does not
    // list it twice.
    ReplyMerge m = Merge({Reply(2, 5), Reply(1, 5), Reply(2, 5, "10.0.1.1"), Reply(3, 6)});
    EXPECT_EQ(m.MacsOf(IpOf(Reply(1, 5))),
              (std::vector<std::string>{"001122334402", "001122334401"}));
    EXPECT_EQ(m.MacsOf(IpOf(Reply(1, 6))).size(), 1u);
    // No reply carried an IP with first byte 7, so the list is empty.
    EXPECT_TRUE(m.MacsOf(IpOf(Reply(1, 7))).empty());
}

// A flood of distinct replies, every one with the same IP: all kept, each MAC once.
TEST(ReplyMerge, FloodOfDistinctReplies) {
    // Byte 4 of each encoded reply takes the high byte of i, and Reply takes the low byte. Up to
    // 59999, every i gives a different reply and, as DistinctMacs shows, a different MAC.
    std::vector<Heard> list;
    for (int i = 0; i < 60000; ++i) {
        Heard h = Reply(static_cast<std::uint8_t>(i), 5);
        h.reply[4] = static_cast<std::uint8_t>(i >> 8);
        list.push_back(h);
        // Each reply is pushed twice, so 120000 heard replies merge into 60000 entries with a
        // count of 2 each.
        list.push_back(h);
    }
    ReplyMerge m = Merge(list);
    EXPECT_EQ(m.Entries().size(), 60000u);
    EXPECT_EQ(m.DistinctMacs(), 60000u);
    EXPECT_EQ(m.MacsOf(IpOf(list.front())).size(), 60000u);
    EXPECT_EQ(m.Entries().back().count, 2);
}

}  // namespace
}  // namespace brenik
