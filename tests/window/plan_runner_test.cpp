// The plan window's engine run on simulated modules in private network namespaces: the dry run
// and the apply reach the model through posted copies of the rows, a row the dry run refuses
// disables Apply, closing during an apply names the modules in flight and the run ends within
// their verification time; and the list's export equals what brenikctl search --format csv
// --long writes for the same modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lang/lang.h"
#include "tests/support/child_process.h"
#include "tests/support/net_lab.h"
#include "window/fleet_rules.h"
#include "window/plan_runner.h"

namespace brenik {
namespace {

using namespace brenik::test;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The window's thread: what the runner posts waits here until Pump runs it.
class WindowThread {
  public:
    PlanRunner::Post Post() {
        return [this](std::function<void()> task) {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        };
    }
    // Runs posted tasks until `until` holds (false when `limit` passed first).
    bool Pump(const std::function<bool()>& until, std::chrono::milliseconds limit = 20s) {
        const auto end = Clock::now() + limit;
        while (!until()) {
            if (Clock::now() > end) return false;
            std::deque<std::function<void()>> now;
            {
                std::lock_guard lock(mutex_);
                now.swap(tasks_);
            }
            for (auto& t : now) t();
            if (now.empty()) std::this_thread::sleep_for(5ms);
        }
        return true;
    }

  private:
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
};

std::vector<std::string> Sim(const std::string& mac, const std::string& ip, int count,
                             const std::string& restartMs = "300") {
    return {"--count", std::to_string(count), "--mac-base", mac, "--ip-base",
            ip,        "--restart-ms",        restartMs};
}

// The CSV with the addresses of each local_ips cell (the fourth) sorted.
std::string HeardOnSorted(const std::string& csv) {
    std::string out;
    std::size_t start = 0;
    while (start < csv.size()) {
        const std::size_t end = csv.find('\n', start);
        std::string line = csv.substr(start, end - start);
        start = end == std::string::npos ? csv.size() : end + 1;
        std::size_t a = 0;
        for (int i = 0; i < 3 && a != std::string::npos; ++i) a = line.find(',', a + 1);
        const std::size_t b = a == std::string::npos ? a : line.find(',', a + 1);
        if (b != std::string::npos) {
            std::vector<std::string> parts;
            std::string cell = line.substr(a + 1, b - a - 1), part;
            for (char c : cell + " ")
                if (c == ' ') {
                    parts.push_back(part);
                    part.clear();
                } else {
                    part += c;
                }
            std::sort(parts.begin(), parts.end());
            cell.clear();
            for (const auto& p : parts) cell += (cell.empty() ? "" : " ") + p;
            line = line.substr(0, a + 1) + cell + line.substr(b);
        }
        out += line + "\n";
    }
    return out;
}

class PlanRunnerLab : public ::testing::Test {
  protected:
    void SetUp() override {
        AddBuiltinTexts(table_);
        SetLanguageTable(&table_);
    }
    void TearDown() override { SetLanguageTable(nullptr); }
    void Load(const std::string& planText) {
        const PlanFileRead read = ReadPlanFile(planText, "plan.csv");
        ASSERT_EQ(read.problem, "");
        model_.Load(read.rows);
        model_.Options().setCode = "482913";
        model_.Options().waitMs = 600;
    }
    // Runs the dry run or the apply from the lab's tool namespace; the problem `done` gave.
    std::string Run(NetLab& lab, PlanRunner& runner, bool dryRun,
                    const std::function<void()>& meanwhile = nullptr) {
        bool finished = false;
        std::string problem;
        lab.EnterTool();
        runner.Start(model_, dryRun, [&](const std::string& p) {
            finished = true;
            problem = p;
        });
        lab.Leave();
        if (meanwhile) meanwhile();
        EXPECT_TRUE(window_.Pump([&] { return finished; }, 30s));
        runner.Join();
        return problem;
    }
    TLangList table_;
    PlanWindowModel model_;
    WindowThread window_;
};

TEST_F(PlanRunnerLab, HealthyDryRunThenApply) {
    SKIP_WITHOUT_LAB();
    NetLab lab;
    lab.StartSim('a', Sim("024254009A01", "10.71.1.21", 3));
    Load("mac,dest_port\n024254009A01,4001\n024254009A02,4001\n024254009A03,4001\n");
    PlanRunner runner(window_.Post());

    ASSERT_EQ(Run(lab, runner, true), "");
    ASSERT_EQ(model_.Rows().size(), 3u);
    for (const PlanViewRow& v : model_.Rows()) {
        EXPECT_EQ(v.state, PlanRowState::WouldChange) << v.mac;
        ASSERT_EQ(v.changes.size(), 1u) << v.mac;
        EXPECT_EQ(v.changes[0].substr(0, 10), "dest_port:") << v.mac;
        EXPECT_NE(v.changes[0].find(" → 4001"), std::string::npos) << v.changes[0];
        EXPECT_EQ(v.heardOn.substr(0, 6), "10.71.") << v.mac;
    }
    EXPECT_TRUE(model_.ApplyEnabled());

    ASSERT_EQ(Run(lab, runner, false), "");
    for (const PlanViewRow& v : model_.Rows()) EXPECT_EQ(v.verdict, "verified") << v.mac;
    EXPECT_EQ(model_.ProgressCount().done, 3u);
    EXPECT_EQ(model_.Summary(),
              "Plan: 3 module(s): 3 verified, 0 with nothing to change, 0 not taken, 0 not tried");
    EXPECT_EQ(model_.LogLines().size(), 3u);
}

TEST_F(PlanRunnerLab, ARefusedRowDisablesApply) {
    SKIP_WITHOUT_LAB();
    NetLab lab;
    lab.StartSim('a', Sim("024254009B01", "10.71.1.21", 2));
    struct Case {
        const char* name;
        std::string plan;
        NewIpCheck check;
        std::string verdict;  // of row 1
    };
    const Case cases[] = {
        {"no module with the MAC", "mac,dest_port\n024254009B01,4001\n024254009BFF,4001\n", nullptr,
         "refused: no module with this MAC answered the search"},
        {"the new IP answers from another host",
         "mac,module_ip\n024254009B01,10.71.1.98\n024254009B02,10.71.1.99\n",
         [](const std::vector<NewIpQuery>& q) {
             std::vector<NewIpRefusal> out;
             for (const NewIpQuery& one : q)
                 if (one.newIp == "10.71.1.99")
                     out.push_back({one.row, "10.71.1.99 is in use by another host"});
             return out;
         },
         "refused: 10.71.1.99 is in use by another host"},
    };
    for (const Case& c : cases) {
        Load(c.plan);
        PlanRunner runner(window_.Post());
        runner.SetNewIpCheck(c.check);
        ASSERT_EQ(Run(lab, runner, true), "") << c.name;
        EXPECT_EQ(model_.Rows()[0].state, PlanRowState::WouldChange) << c.name;
        EXPECT_EQ(model_.Rows()[1].verdict, c.verdict) << c.name;
        EXPECT_FALSE(model_.ApplyEnabled()) << c.name;
    }
}

TEST_F(PlanRunnerLab, CloseDuringApplyNamesTheModulesInFlight) {
    SKIP_WITHOUT_LAB();
    NetLab lab;
    // The modules restart long after the verification time: the first stays in flight until
    // then. With Keep going, the second would be sent in the next batch; closing stops that.
    lab.StartSim('a', Sim("024254009C01", "10.71.1.21", 2, "6000"));
    Load("mac,dest_port\n024254009C01,4001\n024254009C02,4001\n");
    model_.Options().verifyMs = 1500;
    model_.SetKeepGoing(true);
    PlanRunner runner(window_.Post());
    ASSERT_EQ(Run(lab, runner, true), "");
    ASSERT_TRUE(model_.ApplyEnabled());

    PlanWindowModel::CloseStep step;
    Clock::time_point closedAt{};
    ASSERT_EQ(Run(lab, runner, false,
                  [&] {
                      ASSERT_TRUE(window_.Pump(
                          [&] { return model_.Rows()[0].state == PlanRowState::Sent; }, 10s));
                      closedAt = Clock::now();
                      step = model_.Close(closedAt);
                      runner.CancelAt(*model_.CloseDeadline());
                  }),
              "");
    EXPECT_FALSE(step.closeNow);
    EXPECT_EQ(step.inFlight, std::vector<std::string>{"024254009C01 (10.71.1.21)"});
    EXPECT_LT(Clock::now() - closedAt, 1500ms + 500ms + 500ms) << "waits at most the verification";
    EXPECT_EQ(model_.Rows()[0].state, PlanRowState::NotTaken) << model_.Rows()[0].verdict;
    EXPECT_EQ(model_.Rows()[1].verdict, "not tried: interrupted") << "no new row after closing";
}

TEST_F(PlanRunnerLab, ExportEqualsWhatSearchCsvLongWrites) {
    SKIP_WITHOUT_LAB();
    NetLab lab;
    lab.StartSim('a', Sim("024254009D01", "10.71.1.21", 3));
    lab.StartSim('c', Sim("024254009E01", "10.72.1.5", 1));
    std::string cli, err;
    ASSERT_EQ(lab.Run(lab.ToolNs(),
                      {BinDir() + "cli/brenikctl", "search", "--wait", "1500", "--format", "csv",
                       "--long"},
                      &cli, &err),
              0)
        << err;

    // The window's list: a row per reply as the window's search keeps it.
    std::vector<FoundDevice> list;
    lab.EnterTool();
    {
        FleetSession session;
        ASSERT_FALSE(session.Open());
        SearchPlan plan;
        // Both listen the whole time, so that both hear each module on every card that can.
        plan.waitMs = 1500;
        plan.resendMs = FleetSession::kResendMs;
        session.Search(plan);
        for (const HeardModule* m : session.Sorted())
            for (const std::string& local : m->HeardOn) {
                FoundDevice d = m->Last;
                d.LocalIp = local;
                list.push_back(d);
            }
    }
    lab.Leave();
    // The list's order of modules does not matter (a module's rows keep theirs: first heard
    // first).
    std::stable_sort(list.begin(), list.end(), [](const FoundDevice& a, const FoundDevice& b) {
        return a.Decoded.MacText() > b.Decoded.MacText();
    });
    // Two searches may hear a module through its two cards in either order: that cell is
    // compared as a set; every other byte as it is.
    EXPECT_EQ(HeardOnSorted(ExportListCsv(list)), HeardOnSorted(cli));
}

}  // namespace
}  // namespace brenik
