// The fleet engine carrying out plans on simulated modules in private network namespaces,
// without printing: the batches grow from one module while every module took its set, a module
// that does not take its set stops new batches, a module that falls silent keeps the batches
// from growing, a second module on one MAC is refused, a cancel names the frames that went out,
// and the dry run gives the real run's order and verdicts (the check of new IPs included).
#include <gtest/gtest.h>

#include <thread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ops/fleet_apply.h"
#include "tests/support/net_lab.h"
#include "tests/support/text_checks.h"

namespace brenik {
namespace {

using namespace brenik::test;
using Clock = std::chrono::steady_clock;

// "mac,dest_port" rows for modules 1..n of a simulator whose first MAC is `base` + "01".
std::string PortsPlan(const std::string& base, int n, int port = 4001) {
    std::string text = "mac,dest_port\n";
    for (int i = 1; i <= n; ++i) {
        char row[48];
        std::snprintf(row, sizeof row, "%s%02X,%d\n", base.c_str(), i, port);
        text += row;
    }
    return text;
}

// A simulator of `count` modules restarting 300 ms after a set (or as `more` says).
std::vector<std::string> Sim(const std::string& mac, const std::string& ip, int count,
                             std::vector<std::string> more = {}) {
    std::vector<std::string> a = {"--count", std::to_string(count), "--mac-base",
                                  mac,       "--ip-base",           ip};
    if (std::find(more.begin(), more.end(), "--restart-ms") == more.end())
        more.insert(more.end(), {"--restart-ms", "300"});
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

struct Outcome {
    ApplyResult result;
    std::vector<FleetRow> rows;
    std::vector<std::size_t> order;
};

// Carries out `planText` from the lab's tool namespace.
Outcome Carry(NetLab& lab, const std::string& planText, ApplyOptions options,
              ApplyEvents events = {}) {
    const std::vector<PlanRow> plan = ParsePlan(planText, "plan.csv");
    lab.EnterTool();
    Outcome out;
    {
        FleetSession session;
        EXPECT_FALSE(session.Open());
        options.setCode = options.setCode.empty() ? "482913" : options.setCode;
        options.waitMs = 600;
        PlanRun run(session, plan, options, std::move(events));
        out.result = run.Run();
        out.rows = run.Rows();
        out.order = run.Order();
    }
    lab.Leave();
    for (FleetRow& r : out.rows) r.plan = nullptr;  // the plan ends here
    return out;
}

TEST(FleetRamp, BatchesGrowSixteenfoldUpToTheCap) {
    struct Case {
        const char* name;
        std::size_t cap;
        std::vector<std::size_t> sizes;
    } cases[] = {
        {"default cap", 256, {1, 16, 256, 256}},
        {"one at a time", 1, {1, 1, 1}},
        {"a cap between the steps", 10, {1, 10, 10}},
        {"four at a time", 4, {1, 4, 4}},
        {"a cap past the most", 100000, {1, 16, 256, 256}},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> sizes;
        for (std::size_t last = 0; sizes.size() < c.sizes.size();)
            sizes.push_back(last = PlanRun::NextBatch(last, c.cap));
        EXPECT_EQ(sizes, c.sizes) << c.name;
    }
}

// Every row as the run left it, by the kind of verdict.
struct RowWant {
    RowState state;
    RowReason reason;
    int batch;
};

TEST(FleetApply, BatchesOnAFleet) {
    SKIP_WITHOUT_LAB();
    const auto V = RowState::Verified, N = RowState::NotTaken, T = RowState::NotTried,
               S = RowState::Sent;
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> simA, simB;  // simulators on hosts a and b
        std::string plan;
        ApplyOptions options;
        // Rows by plan position that the case names; every other row ends as `others`.
        std::vector<std::pair<std::size_t, RowWant>> rows;
        RowWant others;
        int framesSent;  // set frames that went out
        bool stopped;
    };
    const RowWant verified = {V, RowReason::None, -1};
    ApplyOptions plain;
    ApplyOptions noVerify;
    noVerify.verify = false;
    ApplyOptions shortVerify;
    shortVerify.verifyMs = 1500;
    const std::string a = "024254008A", b = "024254008B";
    const Case cases[] = {
        {"healthy fleet: 1, 16, then the rest",
         {Sim(a + "01", "10.71.1.21", 20)},
         {},
         PortsPlan(a, 20),
         plain,
         {{0, {V, RowReason::None, 1}},
          {1, {V, RowReason::None, 2}},
          {16, {V, RowReason::None, 2}},
          {17, {V, RowReason::None, 3}},
          {19, {V, RowReason::None, 3}}},
         verified,
         20,
         false},
        {"no verification: every batch goes out at once after the last",
         {Sim(a + "01", "10.71.1.21", 20)},
         {},
         PortsPlan(a, 20),
         noVerify,
         {{0, {S, RowReason::NotVerified, 1}},
          {16, {S, RowReason::NotVerified, 2}},
          {17, {S, RowReason::NotVerified, 3}}},
         {S, RowReason::NotVerified, -1},
         20,
         false},
        {"wrong set code: one module is sent a frame, the rest are not tried",
         {Sim(a + "01", "10.71.1.21", 8, {"--set-code", "111111"})},
         {},
         PortsPlan(a, 8),
         plain,
         {{0, {N, RowReason::OldValues, 1}},
          {1, {T, RowReason::Stopped, 0}},
          {7, {T, RowReason::Stopped, 0}}},
         {T, RowReason::Stopped, 0},
         1,
         true},
        {"one module down in the second batch: the next batch stays at 16",
         {Sim(a + "01", "10.71.1.21", 40)},
         {Sim(b + "01", "10.71.1.80", 1, {"--restart-ms", "60000"})},
         [&] {
             std::string text = PortsPlan(a, 40);
             text.insert(text.find('\n', text.find(a + "0A")) + 1, b + "01,4001\n");
             return text;
         }(),
         shortVerify,
         {{0, {V, RowReason::None, 1}},
          {10, {N, RowReason::Silent, 2}},
          {16, {V, RowReason::None, 2}},
          {17, {V, RowReason::None, 3}},  // 16 again, not 256
          {32, {V, RowReason::None, 3}},
          {33, {V, RowReason::None, 4}},
          {40, {V, RowReason::None, 4}}},
         verified,
         41,
         false},
        {"one module down in the third batch: the rest of the batch goes on",
         {Sim(a + "01", "10.71.1.21", 24)},
         {Sim(b + "01", "10.71.1.80", 1, {"--restart-ms", "60000"})},
         [&] {
             std::string text = PortsPlan(a, 24);
             text.insert(text.find('\n', text.find(a + "14")) + 1, b + "01,4001\n");
             return text;
         }(),
         shortVerify,
         {{0, {V, RowReason::None, 1}},
          {16, {V, RowReason::None, 2}},
          {17, {V, RowReason::None, 3}},
          {20, {N, RowReason::Silent, 3}},
          {24, {V, RowReason::None, 3}}},
         verified,
         25,
         false},
        {"a twin in a batch is refused before anything is sent; the others go on",
         {Sim(a + "01", "10.71.1.21", 6)},
         {Sim(a + "03", "10.71.1.90", 1)},
         PortsPlan(a, 6),
         plain,
         {{0, {V, RowReason::None, 1}},
          {2, {T, RowReason::Twins, 0}},
          {3, {V, RowReason::None, 2}},
          {5, {V, RowReason::None, 2}}},
         verified,
         5,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}, {'b', 0, "10.71.1.11/24"}});
        for (const auto& args : c.simA) lab.StartSim('a', args);
        for (const auto& args : c.simB) lab.StartSim('b', args);
        const Outcome out = Carry(lab, c.plan, c.options);
        ASSERT_EQ(out.result.kind, ApplyResult::Kind::Carried);
        EXPECT_EQ(out.result.stopped, c.stopped);
        std::vector<bool> named(out.rows.size(), false);
        for (const auto& [i, want] : c.rows) {
            ASSERT_LT(i, out.rows.size());
            named[i] = true;
            const FleetRow& r = out.rows[i];
            EXPECT_EQ(r.state, want.state) << "row " << i;
            EXPECT_EQ(r.reason, want.reason) << "row " << i;
            EXPECT_EQ(r.batch, want.batch) << "row " << i;
        }
        for (std::size_t i = 0; i < out.rows.size(); ++i) {
            if (named[i]) continue;
            EXPECT_EQ(out.rows[i].state, c.others.state) << "row " << i;
            EXPECT_EQ(out.rows[i].reason, c.others.reason) << "row " << i;
        }
        // Every frame reaches the simulator on host a (host b's module shares its segment).
        // (Without verification the run ends as the last frames leave: their lines may follow.)
        for (int i = 0; i < 100 && Count(lab.SimLog('a'), "received set frame") < c.framesSent; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(Count(lab.SimLog('a'), "received set frame"), c.framesSent) << lab.SimLog('a');
        for (const FleetRow& r : out.rows) EXPECT_TRUE(r.ended);
    }
}

// A cancel while a module restarts: the run ends at once, naming the module whose frame went
// out; the rows after it were not sent.
TEST(FleetApply, CancellationNamesTheFramesThatWentOut) {
    SKIP_WITHOUT_LAB();
    NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}});
    lab.StartSim('a', Sim("024254008C01", "10.71.1.21", 3, {"--restart-ms", "5000"}));
    Clock::time_point firstSent{};
    ApplyEvents events;
    events.progress = [&](std::size_t, std::size_t inFlight) {
        if (inFlight > 0 && firstSent == Clock::time_point{}) firstSent = Clock::now();
    };
    events.cancelled = [&] {
        return firstSent != Clock::time_point{} &&
               Clock::now() - firstSent > std::chrono::milliseconds(800);
    };
    const Outcome out = Carry(lab, PortsPlan("024254008C", 3), ApplyOptions{}, events);
    EXPECT_TRUE(out.result.cancelled);
    EXPECT_EQ(out.result.inFlight, std::vector<std::size_t>{0});
    EXPECT_EQ(out.rows[0].state, RowState::Sent);
    EXPECT_EQ(out.rows[0].reason, RowReason::Interrupted);
    for (std::size_t i : {1, 2}) {
        EXPECT_EQ(out.rows[i].state, RowState::NotTried) << i;
        EXPECT_EQ(out.rows[i].reason, RowReason::Interrupted) << i;
    }
    EXPECT_EQ(Count(lab.SimLog('a'), "received set frame"), 1) << lab.SimLog('a');
}

// The dry run and the run of one plan: the same order, the same refusals, the same batches; the
// check of new IPs is asked only for rows every other check let through, in both.
TEST(FleetApply, DryRunGivesTheVerdictsOfTheRun) {
    SKIP_WITHOUT_LAB();
    const std::string m = "024254008D";
    // Six modules at .21-.26: .26 moves to .27 first (alone), then .25 to .26, then .24 to .25
    // (in the third batch, once .25 left .25); .23 takes .22, which .22 leaves for .40, but
    // the check of new IPs refuses .40, so .23's row is blocked; .21's dest_port is what it
    // holds; an absent MAC.
    const std::string plan = "mac,module_ip,dest_port\n" + m + "04,10.71.1.25,\n" + m +
                             "05,10.71.1.26,\n" + m + "06,10.71.1.27,\n" + m + "03,10.71.1.22,\n" +
                             m + "01,,8234\n0242540099FF,,4001\n" + m + "02,10.71.1.40,\n";
    std::vector<std::vector<NewIpQuery>> asked;
    ApplyEvents events;
    events.checkNewIps = [&](const std::vector<NewIpQuery>& q) {
        asked.push_back(q);
        std::vector<NewIpRefusal> out;
        for (const NewIpQuery& x : q)
            if (x.newIp == "10.71.1.40") out.push_back({x.row, "10.71.1.40 is in use"});
        return out;
    };
    std::vector<Outcome> outs;
    for (bool dry : {true, false}) {
        NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}});
        lab.StartSim('a', Sim(m + "01", "10.71.1.21", 6));
        ApplyOptions options;
        options.dryRun = dry;
        outs.push_back(Carry(lab, plan, options, events));
        if (dry) {
            EXPECT_EQ(Count(lab.SimLog('a'), "received set frame"), 0);
        }
    }
    const Outcome &dry = outs[0], &run = outs[1];
    EXPECT_EQ(dry.order, run.order);
    ASSERT_EQ(dry.rows.size(), run.rows.size());
    for (std::size_t i = 0; i < dry.rows.size(); ++i) {
        const FleetRow &d = dry.rows[i], &r = run.rows[i];
        if (d.reason == RowReason::WouldChange) {
            EXPECT_EQ(r.state, RowState::Verified) << i;
            EXPECT_EQ(r.reason, RowReason::None) << i;
            EXPECT_EQ(d.batch, r.batch) << i;
        } else {
            EXPECT_EQ(d.state, r.state) << i;
            EXPECT_EQ(d.reason, r.reason) << i;
        }
    }
    const RowReason expected[] = {RowReason::WouldChange,     RowReason::WouldChange,
                                  RowReason::WouldChange,     RowReason::Blocked,
                                  RowReason::NothingToChange, RowReason::NoModule,
                                  RowReason::IpInUse};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(dry.rows[i].reason, expected[i]) << i;
    // .26 before .25 before .24: each row after the one leaving its new IP.
    auto pos = [&](std::size_t row) {
        return std::find(run.order.begin(), run.order.end(), row) - run.order.begin();
    };
    EXPECT_LT(pos(2), pos(1));
    EXPECT_LT(pos(1), pos(0));
    EXPECT_EQ(run.rows[2].batch, 1);
    EXPECT_EQ(run.rows[1].batch, 2);
    EXPECT_EQ(run.rows[0].batch, 3);  // starts the batch after the one of the row it waited for
    // Asked once per run, for the rows that move and passed every other check.
    ASSERT_EQ(asked.size(), 2u);
    for (const auto& q : asked) {
        std::vector<std::string> ips;
        for (const NewIpQuery& x : q) ips.push_back(x.newIp);
        EXPECT_EQ(ips, (std::vector<std::string>{"10.71.1.25", "10.71.1.26", "10.71.1.27",
                                                 "10.71.1.22", "10.71.1.40"}));
        EXPECT_EQ(q.front().localIp, "10.71.1.1");
    }
}

}  // namespace
}  // namespace brenik
