// The verdicts on new module IPs, over a stand-in for the link probe, in a private namespace
// whose one local address is 10.61.0.1/24: which rows are probed (all in one call), what
// an answer means, and what a probe that could not run or not ask says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ops/new_ip_probe.h"
#include "tests/support/net_lab.h"

namespace brenik {
namespace {

using test::PrivateLoopbackNet;

// MAC of the module being written. One case has the link answer with this MAC in colon-separated
// lower-case form and still expects Free, so the match works across that formatting.
constexpr const char* kModule = "024254007A01";
// The namespace's only address. Every row names it as its local address, and every probe request
// is expected to go out through it.
constexpr const char* kLocal = "10.61.0.1";

TEST(NewIpVerdicts, EachRowGetsTheVerdictOfItsAddress) {
    PrivateLoopbackNet net({"10.61.0.1/24"});
    if (!net.Failure().empty()) GTEST_SKIP() << net.Failure();
    struct Case {
        const char* name;
        std::string newIp;
        AddressProbeAnswer answer;  // what the link says, for a probed address
        bool probed;
        NewIpVerdict verdict;
        std::string refusal;  // NewIpRefusal, empty when the row goes ahead
    };
    const Case cases[] = {
        {"held by a host whose MAC is known",
         "10.61.0.77",
         {true, "52:54:00:12:34:56", ""},
         true,
         NewIpVerdict::InUse,
         "10.61.0.77 is in use by another host (MAC 52:54:00:12:34:56)"},
        {"held, only an echo answered",
         "10.61.0.78",
         {true, "", ""},
         true,
         NewIpVerdict::InUse,
         "10.61.0.78 is in use by another host"},
        {"the module being written answers for it",
         "10.61.0.79",
         {true, "02:42:54:00:7a:01", ""},
         true,
         NewIpVerdict::Free,
         ""},
        {"nobody answers", "10.61.0.80", {}, true, NewIpVerdict::Free, ""},
        {"could not be asked: not probed, not free",
         "10.61.0.81",
         {false, "", "No buffer space"},
         true,
         NewIpVerdict::NotProbed,
         ""},
        {"the IP it holds", "10.61.0.100", {}, false, NewIpVerdict::Unchanged, ""},
        {"outside every local subnet", "10.99.0.5", {}, false, NewIpVerdict::OutsideSubnets, ""},
        {"held by a module the search heard",
         "10.61.0.50",
         {},
         false,
         NewIpVerdict::HeldByModule,
         ""},
        {"an address of this computer",
         kLocal,
         {},
         false,
         NewIpVerdict::ThisComputer,
         "10.61.0.1 is an address of this computer"},
    };
    std::vector<NewIpRow> rows;
    for (const Case& c : cases) rows.push_back({kModule, "10.61.0.100", c.newIp, kLocal});
    int calls = 0;
    std::vector<AddressProbeRequest> asked;
    // Answers are returned in request order by finding each target's case. The answers of unprobed
    // cases are never handed out. The call count and the last requests are kept for the checks
    // below.
    auto fake = [&](const std::vector<AddressProbeRequest>& requests, int) {
        ++calls;
        asked = requests;
        AddressProbeRun run;
        for (const AddressProbeRequest& r : requests)
            for (const Case& c : cases)
                if (c.newIp == r.target) run.answers.push_back(c.answer);
        return run;
    };
    const NewIpProbe out = ProbeNewIps(rows, {"10.61.0.100", "10.61.0.50"}, 300, fake);

    EXPECT_EQ(calls, 1);  // every row at once
    std::vector<std::string> probedIps;
    for (const AddressProbeRequest& r : asked) {
        probedIps.push_back(r.target);
        EXPECT_EQ(r.localIp, kLocal);
    }
    ASSERT_EQ(out.rows.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Probed addresses appear exactly once in the single request list, and unprobed ones never
        // appear.
        EXPECT_EQ(std::count(probedIps.begin(), probedIps.end(), c.newIp), c.probed ? 1 : 0);
        EXPECT_EQ(out.rows[i].verdict, c.verdict);
        EXPECT_EQ(NewIpRefusalText(rows[i], out.rows[i]), c.refusal);
    }
    EXPECT_EQ(out.cannotRun, "for 10.61.0.81: No buffer space");
}

TEST(NewIpVerdicts, AProbeThatCannotRunBlocksNothingAndSaysWhy) {
    PrivateLoopbackNet net({"10.61.0.1/24"});
    if (!net.Failure().empty()) GTEST_SKIP() << net.Failure();
    const std::vector<NewIpRow> rows = {{kModule, "10.61.0.100", "10.61.0.77", kLocal},
                                        {kModule, "10.61.0.100", "10.61.0.100", kLocal}};
    // A run marked as not ran has no answers at all, only a reason.
    auto cannot = [](const std::vector<AddressProbeRequest>&, int) {
        AddressProbeRun run;
        run.ran = false;
        run.why = "SendARP: not supported (50)";
        return run;
    };
    const NewIpProbe out = ProbeNewIps(rows, {}, 300, cannot);
    // When the probe cannot run, a changed address becomes NotProbed and is not refused. The
    // unchanged row is still decided without the probe.
    EXPECT_EQ(out.rows[0].verdict, NewIpVerdict::NotProbed);
    EXPECT_EQ(NewIpRefusalText(rows[0], out.rows[0]), "");
    EXPECT_EQ(out.rows[1].verdict, NewIpVerdict::Unchanged);
    // The stored reason is wrapped in a warning saying the write proceeds unchecked.
    EXPECT_EQ(NewIpCannotRunText(out.cannotRun),
              "warning: cannot check whether new module IPs are in use by another host "
              "(SendARP: not supported (50)); writing without that check");
}

// The probe started with the search: addresses on a local link are asked once, ahead; the check
// after the search takes those answers and asks only what was not asked (another address).
TEST(NewIpVerdicts, AddressesAskedAheadAreNotAskedAgain) {
    PrivateLoopbackNet net({"10.61.0.1/24"});
    if (!net.Failure().empty()) GTEST_SKIP() << net.Failure();
    std::vector<std::vector<std::string>> calls;
    auto link = [&](const std::vector<AddressProbeRequest>& requests, int) {
        AddressProbeRun run;
        calls.emplace_back();
        for (const AddressProbeRequest& r : requests) {
            calls.back().push_back(r.target + " via " + r.localIp);
            run.answers.push_back({r.target == "10.61.0.77", "", ""});
        }
        return run;
    };
    AddressProbeAhead ahead({"10.61.0.77", "10.61.0.80", "10.99.0.5", "10.61.0.1", "bad"}, 300,
                            link);
    const std::vector<NewIpRow> rows = {{kModule, "10.61.0.100", "10.61.0.77", kLocal},
                                        {kModule, "10.61.0.100", "10.61.0.80", kLocal},
                                        {kModule, "10.61.0.100", "10.61.0.90", kLocal}};
    // The ahead object serves as the probe function. It returns the answers it already holds and
    // forwards only the remaining targets to the link.
    const NewIpProbe out = ProbeNewIps(
        rows, {}, 300,
        [&](const std::vector<AddressProbeRequest>& r, int ms) { return ahead(r, ms); });
    EXPECT_EQ(out.rows[0].verdict, NewIpVerdict::InUse);
    EXPECT_EQ(out.rows[1].verdict, NewIpVerdict::Free);
    EXPECT_EQ(out.rows[2].verdict, NewIpVerdict::Free);
    const std::vector<std::vector<std::string>> want = {
        {"10.61.0.77 via 10.61.0.1", "10.61.0.80 via 10.61.0.1"},  // ahead: on the link only
        {"10.61.0.90 via 10.61.0.1"}};                             // after: what was not asked
    EXPECT_EQ(calls, want);
}

}  // namespace
}  // namespace brenik
