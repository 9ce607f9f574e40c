// The presenter's network commands over in-memory views: what each received datagram does to
// the device list, the data-stream view and the form, reading a stored reply, and the refusals
// of a set and a search that send nothing.
#include <gtest/gtest.h>

#include "tests/net/net_test_util.h"

namespace brenik {
namespace {

using namespace brenik::test;

UdpBinding From(const std::string& peer, const std::string& local = "192.168.0.2") {
    return {local, peer, 1500};
}

// ---- receive handling ----------------------------------------------------------------------

TEST(OnDatagram, DatagramLengthsDecideWhatHappens) {
    struct Case {
        std::size_t length;
        bool logged;
        bool row;
    };
    const Case cases[] = {{0, false, false},  {1, true, false},  {34, true, false},
                          {35, true, true},   {36, true, false}, {40, true, false},
                          {8192, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        Bench b(Addresses({}));
        b.views.LogSet("hint");
        Bytes data(c.length, 0xA5);
        if (c.length == 35) data = Reply(0x001122334455, "10.0.0.9");
        b.net().HandleDatagram(data, From("10.0.0.9"));
        if (c.logged) {
            ASSERT_EQ(b.views.Hex.size(), 1u);
            EXPECT_EQ(b.views.Hex[0], ReceiveText("192.168.0.2", "10.0.0.9", BytesToHexText(data)));
            EXPECT_EQ(b.net().PeerIpList, (std::vector<HeardPeer>{{"10.0.0.9", "192.168.0.2"}}));
        } else {
            EXPECT_TRUE(b.views.Hex.empty());
            EXPECT_TRUE(b.net().PeerIpList.empty());
        }
        EXPECT_EQ(b.devices.RowCount(), c.row ? 1 : 0);
        EXPECT_EQ(b.records().size(), c.row ? 1u : 0u);
        if (!c.row) {
            EXPECT_EQ(b.views.Log, std::vector<std::string>{"hint"});
        }
    }
}

TEST(OnDatagram, FirstReplyFillsTheFormAndIsSelectedLaterOnesOnlyAddRows) {
    Bench b(Addresses({}));
    b.views.LogSet("hint");
    Bytes first = Reply(0x001122334455, "10.0.0.9", 0x4D, 258);
    Bytes second = Reply(0xA0B0C0D0E0F0, "10.0.0.10", 0x12, 7);
    b.net().HandleDatagram(first, From("10.0.0.9"));
    EXPECT_EQ(b.views.Log, std::vector<std::string>{kParamShown});
    EXPECT_EQ(b.devices.SelectedRow(), 0);
    ParamForm afterFirst = b.form.Form;
    EXPECT_EQ(afterFirst.ModuleIP, "10.0.0.9");
    EXPECT_EQ(afterFirst.ID, "258");  // big-endian 01 02

    b.form.Form.DePort = "1";  // the user edits; a later reply must not overwrite it
    b.net().HandleDatagram(second, From("10.0.0.10", "192.168.0.3"));
    b.net().HandleDatagram(first, From("10.0.0.9", "192.168.0.3"));  // same module heard again
    EXPECT_EQ(b.form.Form.DePort, "1");
    ASSERT_EQ(b.devices.RowCount(), 3);
    EXPECT_EQ(b.devices.Rows[0].Ip, "10.0.0.9");
    EXPECT_EQ(b.devices.Rows[0].Mac, "001122334455");
    EXPECT_EQ(b.devices.Rows[0].Version, "4.13");
    EXPECT_EQ(b.devices.Rows[1].Mac, "A0B0C0D0E0F0");
    EXPECT_EQ(b.devices.Rows[1].Version, "1.2");
    EXPECT_EQ(b.devices.Rows[2].Mac, b.devices.Rows[0].Mac);  // two rows, never merged
    ASSERT_EQ(b.records().size(), 3u);
    EXPECT_EQ(Bytes(b.records()[1].Reply.begin(), b.records()[1].Reply.end()), second);
    EXPECT_EQ(b.records()[2].LocalIp, "192.168.0.3");
    // The first entry for a sender names the endpoint used for a set.
    EXPECT_EQ(b.net().PeerIpValue("10.0.0.9"), "192.168.0.2");
    EXPECT_EQ(b.net().PeerIpValue("10.0.0.10"), "192.168.0.3");
    EXPECT_EQ(b.net().PeerIpValue("10.0.0.1"), "");
}

TEST(OnDatagram, ReplyWithUnknownWorkModeStillAddsARow) {
    Bench b(Addresses({}));
    Bytes r = Reply(0x010203040506, "10.0.0.9");
    r[23] = 9;  // work mode byte out of range
    b.net().HandleDatagram(r, From("10.0.0.9"));
    EXPECT_EQ(b.devices.RowCount(), 1);
    EXPECT_EQ(b.form.Form.ModuleWork, kNoItem);
    EXPECT_EQ(b.views.Log, std::vector<std::string>{kParamShown});
}

// A flood from one sender fills the list up to its bound and no further; a sender first heard
// after that is still listed, and each sender's first entry still answers the lookup.
TEST(OnDatagram, PeerListStopsGrowingUnderAFloodButKeepsNewSenders) {
    Bench b(Addresses({}));
    const Bytes junk(8, 0xEE);
    for (std::size_t i = 0; i < NetSession::kPeerListBound + 1000; ++i)
        b.net().HandleDatagram(junk, From("10.0.0.9", "192.168.0.2"));
    EXPECT_EQ(b.net().PeerIpList.size(), NetSession::kPeerListBound);
    b.net().HandleDatagram(junk, From("10.0.0.10", "192.168.0.3"));
    b.net().HandleDatagram(junk, From("10.0.0.10", "192.168.0.4"));
    EXPECT_EQ(b.net().PeerIpList.size(), NetSession::kPeerListBound + 1);
    EXPECT_EQ(b.net().PeerIpValue("10.0.0.9"), "192.168.0.2");
    EXPECT_EQ(b.net().PeerIpValue("10.0.0.10"), "192.168.0.3");
    b.net().ClearPeers();
    b.net().HandleDatagram(junk, From("10.0.0.9", "192.168.0.5"));
    EXPECT_EQ(b.net().PeerIpList, (std::vector<HeardPeer>{{"10.0.0.9", "192.168.0.5"}}));
}

TEST(NetReadCommand, DecodesTheSelectedStoredReplyAndNeedsASelection) {
    Bench b(Addresses({}));
    b.net().HandleDatagram(Reply(0x1, "10.0.0.1"), From("10.0.0.1"));
    b.net().HandleDatagram(Reply(0x2, "10.0.0.2", 0x4D, 513), From("10.0.0.2"));
    b.devices.SelectRow(1);
    EXPECT_TRUE(b.presenter.NetReadCommand());
    EXPECT_EQ(b.form.Form.ModuleIP, "10.0.0.2");
    EXPECT_EQ(b.form.Form.ID, "513");
    EXPECT_EQ(b.views.Log, std::vector<std::string>{kParamShown});
    EXPECT_EQ(b.views.Hex.size(), 2u);  // nothing sent

    b.devices.SelectRow(-1);
    EXPECT_FALSE(b.presenter.NetReadCommand());
    EXPECT_EQ(b.views.Log, std::vector<std::string>{
                               "Click device can read the parameters, right-click Device list "
                               "show more"});
}

// ---- set without sending -------------------------------------------------------------------

TEST(NetSet, RefusalsSendNothing) {
    Bench b(Addresses({}));
    b.views.LogSet("before");
    EXPECT_EQ(b.presenter.NetSet(), NetSetOutcome::NoSelection);
    EXPECT_EQ(b.views.Log, std::vector<std::string>{kNoSelected});

    b.net().HandleDatagram(Reply(0x001122334455, "10.0.0.9"), From("10.0.0.9"));
    b.views.LogSet("before");
    b.views.HexSet("");
    b.form.Form.DePort = "80a";
    EXPECT_EQ(b.presenter.NetSet(), NetSetOutcome::ParamFailure);
    EXPECT_EQ(b.views.Log, (std::vector<std::string>{"before", kParamFailure}));
    EXPECT_TRUE(b.views.Hex.empty());

    b.form.Form = LoadDefaultParams();
    b.form.Form.ID = "";  // an empty ID fails the network frame
    EXPECT_EQ(b.presenter.NetSet(), NetSetOutcome::ParamFailure);

    b.form.Form = LoadDefaultParams();
    EXPECT_EQ(b.presenter.NetSet("12345"), NetSetOutcome::ParamFailure);  // set code too short
}

// No endpoint has the address that heard the module: nothing goes out, so the result is the
// send-failure text and never the success text.
TEST(NetSet, NoMatchingEndpointIsASendFailure) {
    Bench b(Addresses({}));
    b.net().HandleDatagram(Reply(0x001122334455, "10.0.0.9"), From("10.0.0.9"));
    b.views.HexSet("");
    EXPECT_EQ(b.presenter.NetSet(), NetSetOutcome::SendFailure);
    EXPECT_EQ(b.views.Log, std::vector<std::string>{kSendFailure});
    EXPECT_TRUE(b.views.Hex.empty());
}

TEST(SearchCommand, WithoutEndpointsSendsAndLogsNothing) {
    Bench b(Addresses({}));
    b.net().HandleDatagram(Reply(0x1, "10.0.0.1"), From("10.0.0.1"));
    b.views.Hex.clear();
    EXPECT_TRUE(b.presenter.SearchCommand());
    EXPECT_TRUE(b.records().empty());
    EXPECT_EQ(b.devices.RowCount(), 0);
    EXPECT_TRUE(b.net().PeerIpList.empty());
    EXPECT_TRUE(b.views.Hex.empty());
    ASSERT_EQ(b.views.Log.size(), 1u);
    EXPECT_EQ(b.views.Log[0].rfind("did not search module?", 0), 0u);
}

}  // namespace
}  // namespace brenik
