// The LAN side end to end, inside private network namespaces only: the search object against
// simulated modules (brenik-sim), the delivery rules of the endpoints, and brenikctl.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "net/local_ips.h"
#include "sim/sim_state.h"
#include "tests/net/net_test_util.h"
#include "tests/support/net_lab.h"

namespace brenik {
namespace {

using namespace brenik::test;

const std::string kA1 = "024254000A01", kA2 = "024254000A02", kB1 = "024254000B01",
                  kC1 = "024254000C01";
const std::vector<std::string> kSimA = {"--count", "2",         "--mac-base",
                                        kA1,       "--ip-base", "10.71.1.100"};
const std::vector<std::string> kSimB = {"--count", "1",         "--mac-base",
                                        kB1,       "--ip-base", "10.79.0.100"};
const std::vector<std::string> kSimC = {"--count", "1",         "--mac-base",
                                        kC1,       "--ip-base", "10.72.1.100"};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// (MAC, local address) -> number of rows.
std::map<std::pair<std::string, std::string>, int> RowsByMacAndLocal(const Bench& b) {
    std::map<std::pair<std::string, std::string>, int> m;
    for (std::size_t i = 0; i < b.records().size(); ++i)
        ++m[{b.devices.Rows[i].Mac, b.records()[i].LocalIp}];
    return m;
}

int RowOf(const Bench& b, const std::string& mac) {
    for (int i = 0; i < b.devices.RowCount(); ++i)
        if (b.devices.RowMac(i) == mac) return i;
    return -1;
}

std::optional<sim::ModuleState> SimModule(const std::string& stateFile, const std::string& mac) {
    return sim::ReadStateModule(stateFile, mac);
}

// ---- a namespace with loopback only --------------------------------------------------------

TEST(LoopbackNamespace, SearchWritesOneSendTextPerAddressAndOwnBroadcastsComeBack) {
    SKIP_WITHOUT_LAB();
    PrivateLoopbackNet net;
    ASSERT_EQ(net.Failure(), "");
    std::vector<std::string> ips;
    ASSERT_EQ(GetLocalIpList(ips), 2);
    EXPECT_EQ(ips, (std::vector<std::string>{"127.0.0.1", "127.0.0.2"}));

    Bench b;
    ASSERT_EQ(b.net().Endpoints().size(), 2u);
    EXPECT_TRUE(b.presenter.SearchCommand());
    ASSERT_EQ(b.views.Hex.size(), 2u);
    EXPECT_EQ(b.views.Hex[0], SendText("127.0.0.1", kSearchHex));
    EXPECT_EQ(b.views.Hex[1], SendText("127.0.0.2", kSearchHex));

    // Both requests come back on lo as 40-byte datagrams: shown with the left arrow, no row.
    ASSERT_TRUE(b.loop.RunUntil([&] { return b.views.Hex.size() >= 4; }, 3000));
    b.loop.RunFor(100);
    std::set<std::string> peers;
    for (std::size_t i = 2; i < b.views.Hex.size(); ++i) {
        const std::string& h = b.views.Hex[i];
        bool known = false;
        for (std::string local : {"127.0.0.1", "127.0.0.2"})
            for (std::string peer : {"127.0.0.1", "127.0.0.2"})
                if (h == ReceiveText(local, peer, kSearchHex)) {
                    known = true;
                    peers.insert(peer);
                }
        EXPECT_TRUE(known) << h;
    }
    EXPECT_EQ(peers, (std::set<std::string>{"127.0.0.1", "127.0.0.2"}));  // source = endpoint
    EXPECT_EQ(b.devices.RowCount(), 0);
    EXPECT_EQ(b.net().PeerIpList.size(), b.views.Hex.size() - 2);
    ASSERT_EQ(b.views.Log.size(), 1u);
    EXPECT_EQ(b.views.Log[0].rfind("did not search module?", 0), 0u);
}

TEST(LoopbackNamespace, SetLeavesThroughTheEndpointThatHeardTheModule) {
    SKIP_WITHOUT_LAB();
    PrivateLoopbackNet net;
    ASSERT_EQ(net.Failure(), "");
    Bench b;
    // The module was heard by the second endpoint.
    b.net().HandleDatagram(Reply(0x001122334455, "10.0.0.9"), {"127.0.0.2", "10.0.0.9", 1500});
    b.views.HexSet("");
    EXPECT_EQ(b.presenter.NetSet(), NetSetOutcome::Sent);
    auto frame = BuildNetSetFrame(*MacBytesFromText("001122334455"),
                                  *ReadParamsFromControls(b.form.Form).params, kDefaultSetCode);
    ASSERT_TRUE(frame);
    const std::string hex = BytesToHexText(*frame);
    ASSERT_EQ(b.views.Hex.size(), 1u);
    EXPECT_EQ(b.views.Hex[0], SendText("127.0.0.2", hex));
    EXPECT_EQ(b.views.Log,
              std::vector<std::string>{"The param of Device which MAC is 001122334455set OK,You "
                                       "can search for new setting later."});
    // It went out with the second endpoint's address as source.
    ASSERT_TRUE(b.loop.RunUntil([&] { return b.views.Hex.size() >= 2; }, 3000));
    EXPECT_EQ(b.views.Hex[1].find("\xE2\x86\x90"
                                  "127.0.0.2\r\n" +
                                  hex) != std::string::npos,
              true)
        << b.views.Hex[1];
}

// After a set, the record of the module holds what was sent: selecting its row again shows the
// values written, and a second set of another field does not bring back the first one's old
// value. The row texts stay until the next search.
TEST(LoopbackNamespace, ASetIsWhatTheRecordHoldsAfterwards) {
    SKIP_WITHOUT_LAB();
    PrivateLoopbackNet net;
    ASSERT_EQ(net.Failure(), "");
    Bench b;
    b.net().HandleDatagram(Reply(0x001122334455, "10.0.0.9"), {"127.0.0.1", "10.0.0.9", 1500});
    b.net().HandleDatagram(Reply(0xA0B0C0D0E0F0, "10.0.0.10"), {"127.0.0.1", "10.0.0.10", 1500});
    b.net().HandleDatagram(Reply(0x001122334455, "10.0.0.9"), {"127.0.0.2", "10.0.0.9", 1500});
    b.devices.SelectRow(0);
    ASSERT_TRUE(b.presenter.NetReadCommand());
    const std::string before = b.form.Form.DePort;
    b.form.Form.DePort = "4050";
    ASSERT_EQ(b.presenter.NetSet(), NetSetOutcome::Sent);
    // Another row, then this one again: the form shows what was written.
    b.devices.SelectRow(1);
    ASSERT_TRUE(b.presenter.NetReadCommand());
    EXPECT_EQ(b.form.Form.DePort, before);
    for (int row : {0, 2}) {  // both rows of the module heard twice
        b.devices.SelectRow(row);
        ASSERT_TRUE(b.presenter.NetReadCommand());
        EXPECT_EQ(b.form.Form.DePort, "4050") << row;
    }
    // Only the module IP changes now; the destination port stays as written.
    b.form.Form.ModuleIP = "10.0.0.99";
    b.views.HexSet("");
    ASSERT_EQ(b.presenter.NetSet(), NetSetOutcome::Sent);
    TModuleParams want = *ReadParamsFromControls(b.form.Form).params;
    EXPECT_EQ(want.DePort, 4050);
    EXPECT_EQ(
        b.views.Hex[0],
        SendText("127.0.0.1", BytesToHexText(*BuildNetSetFrame(*MacBytesFromText("001122334455"),
                                                               want, kDefaultSetCode))));
    EXPECT_EQ(b.devices.Rows[0].Ip, "10.0.0.9");  // the row text until the next search
}

TEST(LoopbackNamespace, AddressListKeepsTheFirstTen) {
    SKIP_WITHOUT_LAB();
    std::vector<std::string> extra;
    for (int i = 3; i <= 12; ++i) extra.push_back("127.0.0." + std::to_string(i) + "/8");
    PrivateLoopbackNet net(extra);
    ASSERT_EQ(net.Failure(), "");
    std::vector<std::string> ips;
    ASSERT_EQ(GetLocalIpList(ips), 10);
    EXPECT_EQ(ips.front(), "127.0.0.1");
    EXPECT_EQ(ips.back(), "127.0.0.10");
}

// ---- the lab: tool host with three addresses, module hosts behind bridges ------------------

TEST(Lab, SearchHearsEveryModuleOnTheEndpointsOfItsInterface) {
    SKIP_WITHOUT_LAB();
    NetLab lab;
    lab.StartSim('a', kSimA);
    lab.StartSim('b', kSimB);  // a subnet no tool address is in
    lab.StartSim('c', kSimC);
    lab.EnterTool();
    std::vector<std::string> ips;
    GetLocalIpList(ips);
    ASSERT_EQ(ips, (std::vector<std::string>{"127.0.0.1", "10.71.1.1", "10.71.2.1", "10.72.1.1"}));

    Bench b;
    ASSERT_TRUE(b.presenter.SearchCommand());
    ASSERT_GE(b.views.Hex.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(b.views.Hex[i], SendText(ips[i], kSearchHex));

    // br0 carries the requests of 10.71.1.1 and 10.71.2.1; each broadcast reply there is heard
    // by both endpoints of t0. br1 carries one request and one endpoint.
    b.loop.RunUntil([&] { return b.devices.RowCount() >= 13; }, 5000);
    b.loop.RunFor(300);
    std::map<std::pair<std::string, std::string>, int> expected;
    for (const auto& mac : {kA1, kA2, kB1}) {
        expected[{mac, "10.71.1.1"}] = 2;
        expected[{mac, "10.71.2.1"}] = 2;
    }
    expected[{kC1, "10.72.1.1"}] = 1;
    EXPECT_EQ(RowsByMacAndLocal(b), expected);

    // The first reply filled the form and its row is selected.
    EXPECT_EQ(b.devices.SelectedRow(), 0);
    EXPECT_EQ(b.form.Form.ModuleIP, b.devices.Rows[0].Ip);
    EXPECT_EQ(b.views.Log, std::vector<std::string>{kParamShown});
    EXPECT_EQ(b.net().PeerIpValue("10.79.0.100").rfind("10.7", 0), 0u);

    // Each request left with its endpoint's address and port 1500, on the right interface.
    const std::string logA = lab.SimLog('a'), logC = lab.SimLog('c');
    EXPECT_NE(logA.find("from 10.71.1.1:1500 on a0"), std::string::npos) << logA;
    EXPECT_NE(logA.find("from 10.71.2.1:1500 on a0"), std::string::npos) << logA;
    EXPECT_EQ(logA.find("10.72.1.1"), std::string::npos) << logA;
    EXPECT_NE(logC.find("from 10.72.1.1:1500 on c0"), std::string::npos) << logC;
}

TEST(Lab, UnicastReplyReachesOnlyTheEndpointOfItsDestination) {
    SKIP_WITHOUT_LAB();
    NetLab lab;
    lab.StartSim('b', With(kSimB, {"--reply", "unicast"}));
    lab.EnterTool();
    Bench b;
    ASSERT_TRUE(b.presenter.SearchCommand());
    b.loop.RunUntil([&] { return b.devices.RowCount() >= 2; }, 5000);
    b.loop.RunFor(300);
    std::map<std::pair<std::string, std::string>, int> expected = {{{kB1, "10.71.1.1"}, 1},
                                                                   {{kB1, "10.71.2.1"}, 1}};
    EXPECT_EQ(RowsByMacAndLocal(b), expected);
    for (const auto& r : b.records()) EXPECT_EQ(r.PeerIp, "10.79.0.100");
}

TEST(Lab, SetChangesOnlyTheAddressedModuleWithTheRightSetCode) {
    SKIP_WITHOUT_LAB();
    NetLab lab;
    const std::string state = lab.StartSim('a', With(kSimA, {"--restart-ms", "300"}));
    lab.EnterTool();
    Bench b;
    ASSERT_TRUE(b.presenter.SearchCommand());
    ASSERT_TRUE(b.loop.RunUntil([&] { return RowOf(b, kA2) >= 0; }, 5000));
    const int row = RowOf(b, kA2);
    b.devices.SelectRow(row);
    ASSERT_TRUE(b.presenter.NetReadCommand());
    b.form.Form.DePort = "4321";

    // A wrong set code is sent but the module ignores it.
    b.views.HexSet("");
    EXPECT_EQ(b.presenter.NetSet("999999"), NetSetOutcome::Sent);
    b.loop.RunFor(200);
    EXPECT_EQ(SimModule(state, kA2)->Params.DePort, 8234);

    b.views.HexSet("");
    EXPECT_EQ(b.presenter.NetSet(), NetSetOutcome::Sent);
    const std::string via = b.net().PeerIpValue("10.71.1.101");
    ASSERT_FALSE(via.empty());
    ASSERT_GE(b.views.Hex.size(), 1u);
    EXPECT_EQ(b.views.Hex[0].find(via + "\xE2\x86\x92"), b.views.Hex[0].find("\r\n") + 2);
    EXPECT_EQ(
        std::count_if(b.views.Hex.begin(), b.views.Hex.end(),
                      [](const std::string& h) { return h.rfind("\xE3\x80\x90UDP B", 0) == 0; }),
        1);
    ASSERT_TRUE(
        b.loop.RunUntil([&] { return SimModule(state, kA2)->Params.DePort == 4321; }, 3000));
    EXPECT_EQ(SimModule(state, kA1)->Params.DePort, 8234);
    const std::string log = lab.SimLog('a');
    EXPECT_NE(log.find("wrong set code"), std::string::npos);
    EXPECT_NE(log.find("set frame for " + kA2 + " (40 bytes) from " + via + ":1500"),
              std::string::npos)
        << log;

    // After its restart the module answers with the new value.
    b.loop.RunFor(400);
    ASSERT_TRUE(b.presenter.SearchCommand());
    ASSERT_TRUE(b.loop.RunUntil([&] { return RowOf(b, kA2) >= 0; }, 5000));
    auto reply = DecodeSearchReply(b.records()[static_cast<std::size_t>(RowOf(b, kA2))].Reply);
    EXPECT_EQ(reply->Params.DePort, 4321);
}

TEST(Lab, PortTakenOnOneAddressStopsTheSetUpThere) {
    SKIP_WITHOUT_LAB();
    NetLab lab;
    lab.StartSim('a', kSimA);
    lab.EnterTool();
    int blocker = BoundSocket("10.71.2.1", ConfigPort);
    ASSERT_GE(blocker, 0);
    {
        try {
            Bench created;
            FAIL() << "creation should fail";
        } catch (const ESocketError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Could not bind socket. Address and port are already in use.");
        }
    }

    bool real = false;
    EndpointSetOptions o;
    o.LocalIps = [&real] {
        std::vector<std::string> ips;
        if (real) GetLocalIpList(ips);
        return ips;
    };
    Bench b(o);
    real = true;
    EXPECT_THROW(b.net().OpenEndpoints(), ESocketError);
    const auto& eps = b.net().Endpoints();
    ASSERT_EQ(eps.size(), 4u);
    EXPECT_TRUE(eps[0]->Bound());
    EXPECT_TRUE(eps[1]->Bound());
    EXPECT_FALSE(eps[2]->Bound());
    EXPECT_FALSE(eps[3]);

    // The search goes out from the endpoints before the failed one, then stops.
    EXPECT_FALSE(b.presenter.SearchCommand());
    EXPECT_EQ(b.views.Hex, (std::vector<std::string>{SendText("127.0.0.1", kSearchHex),
                                                     SendText("10.71.1.1", kSearchHex)}));
    EXPECT_EQ(b.views.Log, std::vector<std::string>{kSendFailure});
    // The endpoints opened before keep working: the modules' replies arrive.
    ASSERT_TRUE(b.loop.RunUntil([&] { return b.devices.RowCount() >= 2; }, 5000));
    for (const auto& r : b.records()) EXPECT_EQ(r.LocalIp, "10.71.1.1");

    // Port free again: a refresh, and one more with unchanged addresses, bind without error.
    close(blocker);
    EXPECT_NO_THROW(b.net().OpenEndpoints());
    EXPECT_NO_THROW(b.net().OpenEndpoints());
    ASSERT_TRUE(b.presenter.SearchCommand());
    b.loop.RunUntil([&] { return b.devices.RowCount() >= 8; }, 5000);
    EXPECT_EQ(RowsByMacAndLocal(b).size(), 4u);  // 2 modules x 2 endpoints of t0
}

// ---- brenikctl ------------------------------------------------------------------------------

TEST(Lab, CtlSearchSetVerifyReadAndReset) {
    SKIP_WITHOUT_LAB();
    NetLab lab;
    const std::string stateA = lab.StartSim('a', kSimA);
    lab.StartSim('c', kSimC);
    const std::string ctl = BinDir() + "cli/brenikctl";
    std::string out, err;

    ASSERT_EQ(lab.Run(lab.ToolNs(), {ctl, "search", "--wait", "700", "--json"}, &out, &err), 0)
        << err;
    for (const auto& mac : {kA1, kA2, kC1})
        EXPECT_NE(out.find("\"mac\":\"" + mac + "\""), std::string::npos) << out;
    // One entry per module, with every local address that heard it.
    EXPECT_NE(out.find("\"local_ips\":[\"10.71."), std::string::npos) << out;
    EXPECT_NE(out.find("\"10.71.2.1\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"local_ip\":\"10.72.1.1\""), std::string::npos);
    EXPECT_NE(out.find("\"modules\":3,"), std::string::npos) << out;

    // Only the given option changes; the rest keep the values the module reported.
    ASSERT_EQ(lab.Run(lab.ToolNs(),
                      {ctl, "set", "--mac", "02:42:54:00:0a:02", "--dest-port", "4321", "--verify"},
                      &out, &err),
              0)
        << out << err;
    EXPECT_NE(out.find("Verified"), std::string::npos) << out;
    TModuleParams want = DefaultModuleParams();
    want.ModuleIP = *IpTextToBytes("10.71.1.101");
    want.DePort = 4321;
    EXPECT_EQ(SimModule(stateA, kA2)->Params, want);
    EXPECT_EQ(SimModule(stateA, kA1)->Params.DePort, 8234);

    ASSERT_EQ(lab.Run(lab.ToolNs(), {ctl, "read", "--mac", kA2, "--json"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("\"dest_port\":4321"), std::string::npos) << out;

    // Refused before anything is sent: a bad value is a usage error.
    EXPECT_EQ(lab.Run(lab.ToolNs(), {ctl, "set", "--mac", kA2, "--dest-port", "70000"}, &out, &err),
              2);
    EXPECT_NE(err.find("--dest-port"), std::string::npos) << err;
    EXPECT_EQ(
        lab.Run(lab.ToolNs(), {ctl, "set", "--mac", "0000000000FF", "--wait", "300", "--id", "1"},
                &out, &err),
        1);
    EXPECT_NE(err.find("no module with MAC 0000000000FF"), std::string::npos) << err;
    EXPECT_EQ(lab.Run(lab.ToolNs(), {ctl, "set", "--dest-port", "1"}, &out, &err), 2);

    ASSERT_EQ(lab.Run(lab.ToolNs(), {ctl, "reset", "--mac", kA2, "--verify"}, &out, &err), 0)
        << out << err;
    EXPECT_EQ(SimModule(stateA, kA2)->Params, DefaultModuleParams());
}

}  // namespace
}  // namespace brenik
