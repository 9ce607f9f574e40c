// Search object and endpoint tests that need no private network: datagram handling called
// directly, the network set without sending, and endpoints on 127.0.0.1 exchanging unicast
// datagrams with test sockets (nothing is broadcast here).
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "net/local_ips.h"
#include "tests/net/net_test_util.h"

namespace brenik {
namespace {

using namespace brenik::test;

UdpBinding From(const std::string& peer, const std::string& local = "192.168.0.2") {
    return {local, peer, 1500};
}

// ---- receive handling ----------------------------------------------------------------------

TEST(UdpSvrRead, DatagramLengthsDecideWhatHappens) {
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

TEST(UdpSvrRead, FirstReplyFillsTheFormAndIsSelectedLaterOnesOnlyAddRows) {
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

TEST(UdpSvrRead, ReplyWithUnknownWorkModeStillAddsARow) {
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
TEST(UdpSvrRead, PeerListStopsGrowingUnderAFloodButKeepsNewSenders) {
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

TEST(NetRead, DecodesTheSelectedStoredReplyAndNeedsASelection) {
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

TEST(NetSearch, WithoutEndpointsSendsAndLogsNothing) {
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

// ---- endpoints on 127.0.0.1 ----------------------------------------------------------------

struct Received {
    std::vector<Bytes> data;
    std::vector<UdpBinding> from;
};

class LoopbackEndpoint : public ::testing::Test {
  protected:
    void SetUp() override {
        port = FreeLoopbackPort();
        ep = std::make_unique<UdpEndpoint>(
            "127.0.0.1", loop,
            [this](ByteView d, const UdpBinding& b) {
                if (d.size() == 1 && d[0] == 0xEE) throw std::runtime_error("handler refused");
                got.data.emplace_back(d.begin(), d.end());
                got.from.push_back(b);
            },
            port);
        ep->Open();
        peer = BoundSocket("127.0.0.1", 0);
    }
    void TearDown() override { close(peer); }

    bool WaitFor(std::size_t n, int ms = 3000) {
        return loop.RunUntil([&] { return got.data.size() >= n; }, ms);
    }

    EventLoop loop;
    std::uint16_t port = 0;
    std::unique_ptr<UdpEndpoint> ep;
    Received got;
    int peer = -1;
};

TEST_F(LoopbackEndpoint, DeliversEachDatagramWholeInOrderAndDropsOversized) {
    const std::size_t sizes[] = {0, 1, 35, 8192, 8193, 40};
    for (std::size_t s : sizes)
        SendTo(peer, "127.0.0.1", port, Bytes(s, static_cast<std::uint8_t>(s)));
    ASSERT_TRUE(WaitFor(5));
    loop.RunFor(50);
    ASSERT_EQ(got.data.size(), 5u);  // 8193 bytes dropped
    const std::size_t expected[] = {0, 1, 35, 8192, 40};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(got.data[i], Bytes(expected[i], static_cast<std::uint8_t>(expected[i])));
        EXPECT_EQ(got.from[i].LocalIp, "127.0.0.1");
        EXPECT_EQ(got.from[i].PeerIp, "127.0.0.1");
        EXPECT_EQ(got.from[i].PeerPort, PortOf(peer));
    }
    EXPECT_EQ(ep->Dropped(), 1u);
}

TEST_F(LoopbackEndpoint, SendsFromItsAddressAndPort) {
    ep->Send("127.0.0.1", PortOf(peer), Bytes{1, 2, 3});
    ep->Send("127.0.0.1", PortOf(peer), Bytes{});  // empty: nothing sent
    std::uint8_t buf[16];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(peer, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(ntohs(from.sin_port), port);
    EXPECT_EQ(ntohl(from.sin_addr.s_addr), 0x7F000001u);
    EXPECT_EQ(recv(peer, buf, sizeof buf, MSG_DONTWAIT), -1);
    EXPECT_THROW(ep->Send("not-an-address", 1, Bytes{1}), ESocketError);
}

// An error of the read handler is kept, not dropped, and the endpoint goes on delivering.
TEST_F(LoopbackEndpoint, HandlerErrorIsKeptAndDeliveryGoesOn) {
    EXPECT_EQ(ep->LastHandlerError(), "");
    SendTo(peer, "127.0.0.1", port, Bytes{0xEE});
    SendTo(peer, "127.0.0.1", port, Bytes{1});
    ASSERT_TRUE(WaitFor(1));
    EXPECT_EQ(got.data[0], Bytes{1});
    EXPECT_EQ(ep->LastHandlerError(), "handler refused");
}

// A burst while the main thread is busy is kept and handed over whole, in order.
TEST_F(LoopbackEndpoint, BurstSurvivesABusyMainThread) {
    constexpr int kCount = 5000;
    for (int i = 0; i < kCount; ++i) {
        Bytes d = Reply(static_cast<std::uint64_t>(i), "10.0.0.1");
        SendTo(peer, "127.0.0.1", port, d);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // main thread "busy"
    ASSERT_TRUE(WaitFor(kCount, 10000)) << got.data.size();
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(got.data[static_cast<std::size_t>(i)][5], static_cast<std::uint8_t>(i));
    EXPECT_EQ(ep->Dropped(), 0u);
}

// Closing while datagrams wait for the main thread neither hangs nor runs them later.
TEST_F(LoopbackEndpoint, CloseWithPendingDeliveryNeverHangsAndDropsIt) {
    SendTo(peer, "127.0.0.1", port, Bytes{7});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // posted, not yet run
    auto t0 = std::chrono::steady_clock::now();
    ep.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    loop.RunFor(50);  // the stale task finds its endpoint gone
    EXPECT_TRUE(got.data.empty());
}

// A refresh of the endpoints ("Refresh Local IP") still delivers the replies already received;
// a session that is gone gets none.
TEST(SetupUdpSvrs, RefreshDeliversWhatWasReceivedAndAClosedSessionNothing) {
    for (const bool refresh : {true, false}) {
        SCOPED_TRACE(refresh ? "refresh" : "session closed");
        const std::uint16_t port = FreeLoopbackPort();
        Bench b(Addresses({"127.0.0.1"}, port));
        const int peer = BoundSocket("127.0.0.1", 0);
        SendTo(peer, "127.0.0.1", port, Reply(0x0242540000A1, "10.0.0.5"));
        SendTo(peer, "127.0.0.1", port, Reply(0x0242540000A2, "10.0.0.6"));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));  // handed over, not run
        if (refresh) {
            b.net().OpenEndpoints();
        } else {
            b.presenter.CloseNetSession();
        }
        b.loop.RunFor(100);
        EXPECT_EQ(b.devices.RowCount(), refresh ? 2 : 0);
        close(peer);
    }
}

TEST_F(LoopbackEndpoint, TakenPortGivesTheBindErrorAndRetriesOnUse) {
    UdpEndpoint second(
        "127.0.0.1", loop, [](ByteView, const UdpBinding&) {}, port);
    try {
        second.Open();
        FAIL() << "bind should fail";
    } catch (const ESocketError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Could not bind socket. Address and port are already in use.");
    }
    EXPECT_FALSE(second.Bound());
    EXPECT_THROW(second.LocalIp(), ESocketError);
    EXPECT_THROW(second.Send("127.0.0.1", port, Bytes{1}), ESocketError);
    ep->Close();
    EXPECT_FALSE(ep->Bound());
    EXPECT_EQ(second.LocalIp(), "127.0.0.1");  // opens now
    EXPECT_TRUE(second.Bound());
}

// ---- set-up of the endpoint list -----------------------------------------------------------

TEST(SetupUdpSvrs, TakenPortStopsTheSetUpAndKeepsEarlierEndpoints) {
    const std::uint16_t port = FreeLoopbackPort();
    int blocker = BoundSocket("127.0.0.2", port);
    ASSERT_GE(blocker, 0);
    const std::vector<std::string> ips = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};

    // Creation fails and leaves nothing bound.
    {
        try {
            Bench created(Addresses(ips, port));
            FAIL() << "creation should fail";
        } catch (const ESocketError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Could not bind socket. Address and port are already in use.");
        }
        int probe = BoundSocket("127.0.0.1", port);
        EXPECT_GE(probe, 0) << "127.0.0.1 still bound after the failed creation";
        close(probe);
    }

    // A refresh stops at the taken address: earlier endpoints open, that one unbound in its
    // place, the later address without an endpoint.
    std::vector<std::string> current;
    EndpointSetOptions o;
    o.Port = port;
    o.LocalIps = [&current] { return current; };
    Bench b(o);
    current = ips;
    EXPECT_THROW(b.net().OpenEndpoints(), ESocketError);
    const auto& eps = b.net().Endpoints();
    ASSERT_EQ(eps.size(), 3u);
    ASSERT_TRUE(eps[0] && eps[1]);
    EXPECT_TRUE(eps[0]->Bound());
    EXPECT_FALSE(eps[1]->Bound());
    EXPECT_FALSE(eps[2]);

    // A set through the failed endpoint reports the send failure and sends nothing.
    b.net().HandleDatagram(Reply(0x001122334455, "10.0.0.9"), From("10.0.0.9", "127.0.0.2"));
    b.views.HexSet("");
    // Reading the unbound endpoint's address retries its open; the first endpoint is
    // 127.0.0.1 and does not match, so nothing is sent before the failure.
    EXPECT_EQ(b.presenter.NetSet(), NetSetOutcome::SendFailure);
    EXPECT_EQ(b.views.Log, std::vector<std::string>{kSendFailure});
    EXPECT_TRUE(b.views.Hex.empty());

    // Once the port is free, the same refresh works, and again with unchanged addresses.
    close(blocker);
    current = {"127.0.0.1", "127.0.0.2"};
    EXPECT_NO_THROW(b.net().OpenEndpoints());
    EXPECT_NO_THROW(b.net().OpenEndpoints());
    ASSERT_EQ(b.net().Endpoints().size(), 2u);
    EXPECT_TRUE(b.net().Endpoints()[1]->Bound());
}

TEST(GetLocalIpList, GivesAtMostTenDottedAddresses) {
    std::vector<std::string> list = {"unchanged"};
    int n = GetLocalIpList(list);
    EXPECT_EQ(n, static_cast<int>(list.size()));
    EXPECT_LE(n, kMaxLocalIps);
    for (const auto& ip : list) EXPECT_TRUE(IpTextToBytes(ip).has_value()) << ip;
}

}  // namespace
}  // namespace brenik
