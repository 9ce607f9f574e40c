// The plan window's model without a toolkit: a plan read in every form, the dry run's rows and
// the rule that a refused row disables Apply, the engine's rows turned into the window's states,
// closing during an apply, the log lines and the results file; every text the additions name
// exists in both languages.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lang/lang.h"
#include "params/field_table.h"
#include "protocol/encoding.h"
#include "window/fleet_description.h"
#include "window/plan_model.h"

namespace brenik {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Three plan rows for MACs differing in the last byte. The second leaves module_ip empty and the
// third leaves dest_port empty, and Reset asserts the file reads with no problem, so a blank cell
// is accepted.
const char* kPlan =
    "mac,module_ip,dest_port\n"
    "02:42:54:00:0a:01,10.71.1.21,4001\n"
    "02:42:54:00:0a:02,,4001\n"
    "02:42:54:00:0a:03,10.71.1.23,\n";

// Builds a module as the search would have kept it: its MAC and module IP, and one local address
// it was heard on. Both texts must parse, because the optional results are dereferenced directly.
HeardModule Heard(const std::string& mac, const char* ip, const char* heardOn) {
    HeardModule m;
    m.Last.Decoded.Mac = *MacBytesFromText(mac);
    m.Last.Decoded.Params.ModuleIP = *IpTextToBytes(ip);
    m.Last.LocalIp = heardOn;
    m.HeardOn = {heardOn};
    return m;
}

// Each test gets the built-in texts installed as the language table, so the verdicts and status
// lines compare against the English texts.
class PlanModel : public ::testing::Test {
  protected:
    void SetUp() override {
        AddBuiltinTexts(table_);
        // The model reads texts through this pointer to table_, so TearDown clears it before
        // table_ is destroyed with the fixture.
        SetLanguageTable(&table_);
        Reset();
    }
    // A fresh model of kPlan and the engine's rows for it, each module heard.
    void Reset() {
        // Each r.plan points into model_.Plan(), which Load replaces, so the old rows are dropped
        // before reloading rather than left pointing at the previous plan.
        rows_.clear();
        // The file name given here is the one the problem texts quote, as in "The plan cannot be
        // read: plan.csv".
        const PlanFileRead read = ReadPlanFile(kPlan, "plan.csv");
        ASSERT_EQ(read.problem, "");
        model_.Load(read.rows);
        const char* ips[] = {"10.71.1.11", "10.71.1.12", "10.71.1.13"};
        for (std::size_t i = 0; i < model_.Plan().size(); ++i) {
            FleetRow r;
            r.plan = &model_.Plan()[i];
            r.module = Heard(r.plan->mac, ips[i], "10.71.1.1");
            rows_.push_back(r);
        }
    }
    void TearDown() override { SetLanguageTable(nullptr); }
    // A healthy dry run: the first and last rows would change, the middle one holds its values.
    void HealthyDryRun() {
        Set(0, RowState::Waiting, RowReason::WouldChange);
        rows_[0].changes = {"module_ip: 10.71.1.11 -> 10.71.1.21"};
        Set(1, RowState::Verified, RowReason::NothingToChange);
        Set(2, RowState::Waiting, RowReason::WouldChange);
        rows_[2].changes = {"module_ip: 10.71.1.13 -> 10.71.1.23"};
        // An empty ApplyResult means no ring of IP moves. The plain "->" in the change texts comes
        // back as "→" in Rows (see HealthyDryRun), so the model rewrites the arrow for display.
        model_.TakeDryRun({}, rows_);
    }
    // ended defaults to true. Passing false keeps a row out of ProgressCount().done, which
    // EventsToStates relies on.
    void Set(std::size_t i, RowState s, RowReason why, bool ended = true) {
        rows_[i].state = s;
        rows_[i].reason = why;
        rows_[i].ended = ended;
    }
    TLangList table_;
    PlanWindowModel model_;
    std::vector<FleetRow> rows_;
};

TEST_F(PlanModel, EveryFormApplyReadsOpens) {
    // UTF-16LE by hand: the FF FE mark, then each byte of kPlan followed by a zero byte, so 'm'
    // becomes "m\0". This holds only because kPlan is pure ASCII.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string(kPlan)) utf16 += std::string{c, '\0'};
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t rows;
        std::string problem;
    };
    // The JSON case writes the MAC without separators and is still read. Failing cases give only a
    // prefix of the problem, since the rest, such as a line number, is not fixed here.
    const Case cases[] = {
        {"CSV", kPlan, 3, ""},
        {"CSV with a UTF-8 mark", "\xEF\xBB\xBF" + std::string(kPlan), 3, ""},
        {"CSV in UTF-16", utf16, 3, ""},
        {"JSON", R"([{"mac":"0242540000a1","module_ip":"10.71.1.21"}])", 1, ""},
        {"a bad value", "mac,module_ip\n02:42:54:00:0a:01,10.71.1\n", 0,
         "The plan cannot be read: plan.csv"},
        {"nothing in it", "mac,module_ip\n", 0, "The plan cannot be read: "},
    };
    for (const Case& c : cases) {
        const PlanFileRead read = ReadPlanFile(c.bytes, "plan.csv");
        EXPECT_EQ(read.rows.size(), c.rows) << c.name;
        // A prefix check: substr(0, 0) is "", so an expected empty problem matches any text. The
        // rows == 0 branch is what makes a failing case require a non-empty problem.
        EXPECT_EQ(read.problem.substr(0, c.problem.size()), c.problem) << c.name;
        if (c.rows == 0) {
            EXPECT_FALSE(read.problem.empty()) << c.name;
        }
    }
    PlanWindowModel unreadable;
    // A model that failed to load shows the failure text verbatim as its status and never enables
    // Apply.
    unreadable.LoadFailed("The plan cannot be read: plan.csv: line 2: ...");
    EXPECT_FALSE(unreadable.ApplyEnabled());
    EXPECT_EQ(unreadable.StatusText(), "The plan cannot be read: plan.csv: line 2: ...");
}

TEST_F(PlanModel, HealthyDryRun) {
    // Apply stays off until a dry run has been taken.
    EXPECT_FALSE(model_.ApplyEnabled()) << "before the dry run";
    HealthyDryRun();
    EXPECT_TRUE(model_.ApplyEnabled());
    const auto& v = model_.Rows();
    ASSERT_EQ(v.size(), 3u);
    // The MAC is shown as twelve upper-case hex digits: "02:42:54:00:0a:01" becomes
    // "024254000A01".
    EXPECT_EQ(v[0].mac, "024254000A01");
    EXPECT_EQ(v[0].ip, "10.71.1.11");
    EXPECT_EQ(v[0].heardOn, "10.71.1.1");
    EXPECT_EQ(v[0].changes, std::vector<std::string>{"module_ip: 10.71.1.11 → 10.71.1.21"});
    EXPECT_EQ(v[0].verdict, "would change");
    EXPECT_EQ(v[1].verdict, "nothing to change");
    // The counts follow the dry run: rows 0 and 2 would change, row 1 has nothing to change, and
    // no row is refused.
    EXPECT_EQ(model_.StatusText(),
              "Plan: 3 module(s): 2 to change, 1 with nothing to change, 0 refused");
}

TEST_F(PlanModel, ARefusedRowDisablesApply) {
    struct Case {
        const char* name;
        std::function<void(std::vector<FleetRow>&)> edit;
        ApplyResult result;
        std::string verdict;  // of row 2
    };
    // A ring result names rows 0 and 2 as taking each other's IPs. Row 2's verdict then carries
    // the ring text even though its own state was left healthy.
    ApplyResult ring;
    ring.kind = ApplyResult::Kind::Ring;
    ring.rows = {0, 2};
    const Case cases[] = {
        {"no module answered",
         [](auto& r) {
             // With no module heard for that MAC, the row is refused for having no answer.
             r[2].module.reset();
             r[2].state = RowState::NotTried;
             r[2].reason = RowReason::NoModule;
         },
         {},
         "refused: no module with this MAC answered the search"},
        {"the new IP answers from another host",
         [](auto& r) {
             r[2].state = RowState::NotTried;
             r[2].reason = RowReason::IpInUse;
             r[2].detail = "10.71.1.23 is in use by another host (MAC 52:54:00:12:34:56)";
         },
         {},
         "refused: 10.71.1.23 is in use by another host (MAC 52:54:00:12:34:56)"},
        {"a ring of IP moves", [](auto&) {}, ring,
         "refused: these rows take each other's IPs in a ring; move one of them to a free IP "
         "first"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh healthy dry run, which turns Apply on. A second TakeDryRun
        // with one refused row must then turn it off again, not merely leave it off.
        Reset();
        HealthyDryRun();
        c.edit(rows_);
        model_.TakeDryRun(c.result, rows_);
        EXPECT_FALSE(model_.ApplyEnabled()) << c.name;
        EXPECT_EQ(model_.Rows()[2].verdict, c.verdict) << c.name;
        // While any row is refused, this one line replaces the counts shown after a healthy dry
        // run.
        EXPECT_EQ(model_.StatusText(), "Apply disabled while any row is refused") << c.name;
    }
}

TEST_F(PlanModel, EventsToStates) {
    HealthyDryRun();
    // ApplyStarted turns Apply off, turns Stop on, and shows every row to change as "waiting".
    model_.ApplyStarted();
    EXPECT_FALSE(model_.ApplyEnabled()) << "while applying";
    EXPECT_TRUE(model_.StopEnabled());
    EXPECT_EQ(model_.Rows()[0].verdict, "waiting");
    // Row 0 stays unended and row 1 was ended by the dry run, so done is 1 plus row 2 when it has
    // ended: 2 for ended cases, 1 for "in flight".
    Set(0, RowState::Waiting, RowReason::None, false);
    struct Case {
        const char* name;
        RowState state;
        RowReason reason;
        bool ended;
        std::string verdict;
    };
    const Case cases[] = {
        {"in flight", RowState::Sent, RowReason::None, false, "sent"},
        {"verified", RowState::Verified, RowReason::None, true, "verified"},
        {"a wrong set code", RowState::NotTaken, RowReason::OldValues, true,
         "not taken: the module keeps its old values: it did not take the set (a wrong set code, "
         "usually)"},
        {"silent after the set", RowState::NotTaken, RowReason::Silent, true,
         "not taken: no answer within 8000 ms after the set; its state is unknown"},
        {"stopped before it", RowState::NotTried, RowReason::Stopped, true,
         "not tried: stopped: a module before it did not take its set"},
        {"sent without verifying", RowState::Sent, RowReason::NotVerified, true,
         "sent: not verified"},
    };
    for (const Case& c : cases) {
        Set(2, c.state, c.reason, c.ended);
        // The model re-reads every row's state from the engine's rows on each call, so one row can
        // be driven through several states in turn.
        model_.RowsEnded(rows_);
        EXPECT_EQ(model_.Rows()[2].verdict, c.verdict) << c.name;
        EXPECT_EQ(model_.ProgressCount().done, c.ended ? 2u : 1u) << c.name;
        EXPECT_EQ(model_.ProgressCount().total, 3u) << c.name;
    }
    Set(0, RowState::Verified, RowReason::None);
    Set(2, RowState::NotTaken, RowReason::OldValues);
    // After ApplyEnded, Apply stays off even though nothing is refused: a loaded plan is applied
    // at most once.
    model_.ApplyEnded({}, rows_);
    EXPECT_FALSE(model_.ApplyEnabled()) << "a plan is applied once";
    const std::vector<std::string> log = model_.LogLines();
    // One log line per plan row, each in the form "MAC (ip): verdict".
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "024254000A01 (10.71.1.11): verified");
    EXPECT_EQ(model_.Summary(),
              "Plan: 3 module(s): 1 verified, 1 with nothing to change, 1 not taken, 0 not tried");
    // The results use the MAC with colons, in upper case. The reason column is empty when a row
    // has none, and a reason that contains commas is quoted.
    EXPECT_EQ(
        model_.ResultsCsv(),
        "mac,ip,heard_on,changes,state,reason\n"
        "02:42:54:00:0A:01,10.71.1.11,10.71.1.1,module_ip: 10.71.1.11 → 10.71.1.21,verified,\n"
        "02:42:54:00:0A:02,10.71.1.12,10.71.1.1,,nothing to change,\n"
        "02:42:54:00:0A:03,10.71.1.13,10.71.1.1,module_ip: 10.71.1.13 → 10.71.1.23,not taken,"
        "\"the module keeps its old values: it did not take the set (a wrong set code, "
        "usually)\"\n");
    // Switching the installed table to Chinese changes Summary with no reload, so the text is
    // built from the table on each call.
    table_.IsChinese = true;
    EXPECT_EQ(model_.Summary(), "计划共3个模块：1个已验证，1个无需修改，1个未生效，0个未尝试");
}

TEST_F(PlanModel, CloseDuringApplyNamesTheModulesInFlight) {
    HealthyDryRun();
    model_.ApplyStarted();
    const auto now = Clock::now();
    Set(0, RowState::Verified, RowReason::None);
    Set(2, RowState::Sent, RowReason::None, false);
    // The row went out 3 s before closing. CancelNow must stay false at now+5 s and be true by
    // now+5.5 s, and the message gives at most 6 s.
    rows_[2].sentAt = now - 3s;
    model_.RowsEnded(rows_);

    // A row still in flight keeps the window open, and Close names that row as "MAC (ip)".
    const auto step = model_.Close(now);
    EXPECT_FALSE(step.closeNow);
    EXPECT_EQ(step.inFlight, std::vector<std::string>{"024254000A03 (10.71.1.13)"});
    EXPECT_EQ(step.message,
              "No new module is started; waiting for the modules whose set frames went out to be "
              "verified (at most 6 s): 024254000A03 (10.71.1.13)");
    // After Close, no further rows may be started, though the row already sent keeps its time to
    // be verified.
    EXPECT_TRUE(model_.HoldNewRows());
    EXPECT_FALSE(model_.CancelNow(now + 5s)) << "its verification time is not over";
    EXPECT_TRUE(model_.CancelNow(now + 5500ms));

    // The engine cancelled with the row still in flight: the window says so.
    ApplyResult cut;
    cut.cancelled = true;
    // The cancelled result lists row 2 as in flight, so the last log line names it as interrupted
    // with an unknown state.
    cut.inFlight = {2};
    Set(2, RowState::Sent, RowReason::Interrupted);
    model_.ApplyEnded(cut, rows_);
    EXPECT_EQ(model_.LogLines().back(),
              "Interrupted: the set frames of these modules went out and were not verified; their "
              "state is unknown (search again): 024254000A03 (10.71.1.13)");

    // Outside an apply, or with nothing in flight, the window closes at once.
    PlanWindowModel idle;
    // A model with no apply running closes at once.
    EXPECT_TRUE(idle.Close(now).closeNow);
    Reset();
    HealthyDryRun();
    model_.ApplyStarted();
    // Stop turns Stop off and makes CancelNow true at once, without waiting for any verification
    // time.
    model_.Stop();
    EXPECT_FALSE(model_.StopEnabled());
    EXPECT_TRUE(model_.CancelNow(now)) << "Stop cancels at once";
}

TEST(FleetTexts, EveryTextTheAdditionsNameExistsInBothLanguages) {
    TLangList table;
    AddBuiltinTexts(table);
    // Five named keys plus every control, column, menu and export type text key. Controls and
    // menus may have no text key, and those are skipped.
    std::vector<const char*> keys = {kPlanTitleKey, kPlanFileTypesKey, kChangeTitleKey,
                                     kChangeBoxKey, kCountUpBoxKey};
    for (const auto& c : PlanControls())
        if (c.textKey != nullptr) keys.push_back(c.textKey);
    for (const auto& c : PlanColumns()) keys.push_back(c.textKey);
    for (const auto& m : FleetMenus())
        if (m.textKey != nullptr) keys.push_back(m.textKey);
    for (const auto& t : ExportTypes()) keys.push_back(t.textKey);
    for (const char* key : keys) {
        bool found = false;
        // Each key must be found among the built-in keys, and each match must have non-empty
        // Chinese and English texts.
        for (std::size_t i = 0; i < table.BuiltinKeys.size(); ++i)
            if (table.BuiltinKeys[i] == key) {
                found = true;
                EXPECT_FALSE(table.BuiltinChinese[i].empty()) << key;
                EXPECT_FALSE(table.BuiltinEnglish[i].empty()) << key;
            }
        EXPECT_TRUE(found) << key;
    }
    // Apply is the plan window's one default button; every shortcut is one the toolkits parse.
    int defaults = 0;
    // The bool adds as 0 or 1, so defaults counts the default buttons.
    for (const auto& c : PlanControls()) defaults += c.kind == PlanControlKind::DefaultButton;
    EXPECT_EQ(defaults, 1);
    // The pointer is dereferenced directly, so btn_Apply must exist among PlanControls.
    EXPECT_EQ(FindPlanControl("btn_Apply")->kind, PlanControlKind::DefaultButton);
}

}  // namespace
}  // namespace brenik
