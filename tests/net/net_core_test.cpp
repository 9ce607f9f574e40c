// Endpoint tests that need no private network: endpoints on 127.0.0.1 exchanging unicast
// datagrams with test sockets, and opening the endpoint list (nothing is broadcast here).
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
TEST(OpenEndpoints, RefreshDeliversWhatWasReceivedAndAClosedSessionNothing) {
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

TEST(OpenEndpoints, TakenPortStopsTheSetUpAndKeepsEarlierEndpoints) {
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
