/*
 * Turns the fleet engine's rows into what the plan window shows: one view row per plan row with
 * its state, reason and verdict text, the progress count, the status line, the log lines and the
 * results CSV. Load or LoadFailed reset the whole model. TakeDryRun then fills the view from the
 * dry run's rows and can refuse the whole plan. ApplyStarted, then RowsChanged, Progress and
 * RowsEnded update it while an apply runs, and ApplyEnded gives the final rows. Close and
 * CancelNow share the closing flag and deadline that decide when a running apply is cancelled.
 */
#include "window/plan_model.h"

#include <algorithm>
#include <exception>

#include "lang/lang.h"
#include "ops/module_list_csv.h"
#include "ops/param_values.h"
#include "window/fill_text.h"

namespace brenik {

namespace {

// Shorthand for the language table's text of a key.
std::string T(std::string_view key) {
    return LangText(key);
}

// Looks up the key's template and fills its placeholders with the values, in the order given.
std::string Fill(std::string_view key, std::initializer_list<std::string> values) {
    return FillText(LangText(key), values);
}

// The reasons the engine's checks give a row before any frame is sent. On a row still NotTried,
// StateOf refuses the row in a dry run.
bool IsCheckReason(RowReason r) {
    switch (r) {
        case RowReason::NoModule:
        case RowReason::Twins:
        case RowReason::ExpectIp:
        case RowReason::ExpectVersion:
        case RowReason::Address:
        case RowReason::IpTaken:
        case RowReason::IpInUse:
        case RowReason::Blocked:
        case RowReason::BadSetCode:
            return true;
        default:
            return false;
    }
}

// The order of the tests matters. Check reasons come first, then NothingToChange, so that a row
// with nothing to change shows Nothing in both modes. For example, NotTried with IpTaken is
// Refused in a dry run and NotTried in an apply. In a dry run every other row is WouldChange or
// Waiting; in an apply the engine's state maps one to one.
PlanRowState StateOf(const FleetRow& r, bool dryRun) {
    if (r.state == RowState::NotTried && IsCheckReason(r.reason))
        return dryRun ? PlanRowState::Refused : PlanRowState::NotTried;
    if (r.reason == RowReason::NothingToChange) return PlanRowState::Nothing;
    if (dryRun)
        return r.reason == RowReason::WouldChange ? PlanRowState::WouldChange
                                                  : PlanRowState::Waiting;
    switch (r.state) {
        case RowState::Waiting:
            return PlanRowState::Waiting;
        case RowState::Sent:
            return PlanRowState::Sent;
        case RowState::Verified:
            return PlanRowState::Verified;
        case RowState::NotTaken:
            return PlanRowState::NotTaken;
        case RowState::NotTried:
            return PlanRowState::NotTried;
    }
    // Reached only by a state value outside the listed enumerators.
    return PlanRowState::Waiting;
}

// "MAC (IP)", or the MAC alone when no IP was heard.
std::string Label(const PlanViewRow& r) {
    return r.mac + (r.ip.empty() ? std::string() : " (" + r.ip + ")");
}

}  // namespace

// Decodes the bytes to UTF-8 text, then parses them. A plan with no rows is reported as unreadable
// too. The catch clears the rows, so rows is empty whenever problem is set.
PlanFileRead ReadPlanFile(std::string_view bytes, const std::string& path) {
    PlanFileRead out;
    try {
        out.rows = ParsePlan(PlanTextAsUtf8(bytes, path), path);
        if (out.rows.empty()) out.problem = Fill("lang_Plan_CannotRead", {T("lang_Plan_Empty")});
    } catch (const std::exception& e) {
        out.rows.clear();
        out.problem = Fill("lang_Plan_CannotRead", {e.what()});
    }
    return out;
}

std::string ChangeWithArrow(std::string_view change) {
    std::string s(change);
    if (auto at = s.find(" -> "); at != std::string::npos) s.replace(at, 4, " → ");
    return s;
}

// Unlisted values give "".
std::string PlanStateText(PlanRowState state) {
    switch (state) {
        case PlanRowState::Refused:
            return T("lang_Plan_State_Refused");
        case PlanRowState::WouldChange:
            return T("lang_Plan_State_WouldChange");
        case PlanRowState::Nothing:
            return T("lang_Plan_State_Nothing");
        case PlanRowState::Waiting:
            return T("lang_Plan_State_Waiting");
        case PlanRowState::Sent:
            return T("lang_Plan_State_Sent");
        case PlanRowState::Verified:
            return T("lang_Plan_State_Verified");
        case PlanRowState::NotTaken:
            return T("lang_Plan_State_NotTaken");
        case PlanRowState::NotTried:
            return T("lang_Plan_State_NotTried");
    }
    return {};
}

// via is the local address that heard the module, or "" without one. holder is the plan row named
// by r.holder, kept only when the index is within the plan, so a negative index or one too large
// gives no MAC in the Blocked text.
std::string PlanReasonText(const FleetRow& r, const std::vector<PlanRow>& plan,
                           const ApplyOptions& options) {
    const std::string via = r.module ? r.module->Last.LocalIp : std::string();
    const PlanRow* holder = r.holder >= 0 && static_cast<std::size_t>(r.holder) < plan.size()
                                ? &plan[static_cast<std::size_t>(r.holder)]
                                : nullptr;
    switch (r.reason) {
        case RowReason::None:
        case RowReason::NothingToChange:
        case RowReason::WouldChange:
            return {};
        case RowReason::NotVerified:
            return T("lang_Plan_Why_NotVerified");
        case RowReason::NoModule:
            return T("lang_Plan_Why_NoModule");
        case RowReason::Twins:
            return T("lang_Plan_Why_Twins");
        case RowReason::ExpectIp:
            // The plan's expected IP against the IP the module answered with ("" when none
            // answered).
            return Fill("lang_Plan_Why_ExpectIp",
                        {r.plan->expectIp, r.module ? r.module->Ip() : std::string()});
        case RowReason::ExpectVersion:
            return Fill("lang_Plan_Why_ExpectVersion",
                        {r.plan->expectVersion,
                         r.module ? r.module->Last.Decoded.VersionText() : std::string()});
        case RowReason::Address:
            return Fill("lang_Plan_Why_Address", {r.detail});
        case RowReason::IpTaken:
            return Fill("lang_Plan_Why_IpTaken", {DottedIp(r.to), r.otherMac, r.through});
        case RowReason::IpInUse:
            return Fill("lang_Plan_Why_IpInUse", {r.detail});
        case RowReason::Blocked:
            return Fill("lang_Plan_Why_Blocked",
                        {DottedIp(r.to), holder != nullptr ? holder->mac : std::string()});
        case RowReason::BadSetCode:
            return T("lang_Plan_Why_BadSetCode");
        case RowReason::SetNotSent:
            return Fill("lang_Plan_Why_SetNotSent", {via});
        case RowReason::Stopped:
            return T("lang_Plan_Why_Stopped");
        case RowReason::Interrupted:
            return T("lang_Plan_Why_Interrupted");
        case RowReason::Split:
            return T("lang_Plan_Why_Split");
        case RowReason::TwinsTookSet:
            return T("lang_Plan_Why_TwinsTookSet");
        case RowReason::OldValues:
        case RowReason::OldValuesLate:
            return T("lang_Plan_Why_OldValues");
        // Every described difference between the wanted and the reported values, each with its
        // arrow, joined by "; ".
        case RowReason::OtherValues: {
            std::string diff;
            for (const auto& c : DescribeChanges(r.want, r.reported))
                diff += (diff.empty() ? "" : "; ") + ChangeWithArrow(c);
            return Fill("lang_Plan_Why_OtherValues", {diff});
        }
        case RowReason::Silent:
            // The verification time, in milliseconds, that the module stayed silent for.
            return Fill("lang_Plan_Why_Silent", {std::to_string(options.verifyMs)});
    }
    return {};
}

// Resetting every field first means that no verdict, flag, deadline or problem from an earlier
// plan survives. Until the dry run, the view rows carry only their MAC, and the progress total is
// the plan's size.
void PlanWindowModel::Load(std::vector<PlanRow> rows) {
    *this = PlanWindowModel{};
    plan_ = std::move(rows);
    view_.resize(plan_.size());
    for (std::size_t i = 0; i < plan_.size(); ++i) view_[i].mac = plan_[i].mac;
    progress_.total = plan_.size();
}

// The reset leaves the plan empty and problem_ set, so ApplyEnabled stays false.
void PlanWindowModel::LoadFailed(std::string problem) {
    *this = PlanWindowModel{};
    problem_ = std::move(problem);
}

// Rebuilds view row i from engine row i. Without a module, ip and heardOn keep their earlier
// values rather than being cleared. The verdict is the state's text, then ": " and the reason when
// there is one.
void PlanWindowModel::ViewRow(std::size_t i, bool dryRun) {
    const FleetRow& r = rows_[i];
    PlanViewRow& v = view_[i];
    v.mac = r.plan != nullptr ? r.plan->mac : std::string();
    if (r.module) {
        v.ip = r.module->Ip();
        v.heardOn = r.module->Last.LocalIp;
    }
    v.changes.clear();
    for (const auto& c : r.changes) v.changes.push_back(ChangeWithArrow(c));
    v.state = StateOf(r, dryRun);
    v.why = PlanReasonText(r, plan_, options_);
    v.verdict = PlanStateText(v.state) + (v.why.empty() ? "" : ": " + v.why);
}

// done counts the rows whose ended flag is set (each true adds 1) out of all engine rows.
void PlanWindowModel::CountEnded() {
    progress_ = {0, rows_.size()};
    for (const FleetRow& r : rows_) progress_.done += r.ended;
}

// In a dry run no row ends, so the progress restarts at 0 of the row count.
void PlanWindowModel::Rebuild(bool dryRun) {
    view_.resize(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) ViewRow(i, dryRun);
    if (dryRun)
        progress_ = {0, rows_.size()};
    else
        CountEnded();
}

// Copies the rows and builds every view row before the whole-plan refusals below override the rows
// they name; indices past the view are skipped. A Ring result naming no rows sets problem_, which
// disables Apply. A search cancelled during the dry run leaves dryRunDone_ false, so Apply stays
// disabled until another dry run.
void PlanWindowModel::TakeDryRun(const ApplyResult& result, const std::vector<FleetRow>& rows) {
    rows_ = rows;
    Rebuild(true);
    dryRunDone_ = true;
    // A plan no order can carry out is refused as a whole, naming its rows.
    if (result.kind == ApplyResult::Kind::IpColumnEdited ||
        result.kind == ApplyResult::Kind::Ring) {
        for (std::size_t i : result.rows) {
            if (i >= view_.size()) continue;
            const FleetRow& r = rows[i];
            PlanViewRow& v = view_[i];
            v.state = PlanRowState::Refused;
            v.why = result.kind == ApplyResult::Kind::Ring
                        ? T("lang_Plan_Why_Ring")
                        : Fill("lang_Plan_Why_IpColumn", {r.plan->expectIp, v.ip});
            v.verdict = PlanStateText(v.state) + ": " + v.why;
        }
        if (result.rows.empty()) problem_ = T("lang_Plan_Why_Ring");
    }
    if (result.kind == ApplyResult::Kind::CancelledInSearch) dryRunDone_ = false;
}

// True when any view row is Refused; this alone keeps Apply disabled.
bool PlanWindowModel::AnyRefused() const {
    return std::any_of(view_.begin(), view_.end(),
                       [](const PlanViewRow& v) { return v.state == PlanRowState::Refused; });
}

// applied_ is cleared only by Load or LoadFailed, so each loaded plan can be applied once.
bool PlanWindowModel::ApplyEnabled() const {
    return problem_.empty() && dryRunDone_ && !plan_.empty() && !AnyRefused() && !applying_ &&
           !applied_;
}

// Rows the dry run would send are shown as Waiting, and the engine rows restart from Waiting with
// no reason and not ended. Later RowsChanged and CountEnded calls then count from zero. Stop,
// closing and the interrupted text start fresh.
void PlanWindowModel::ApplyStarted() {
    applying_ = true;
    stopAsked_ = closing_ = false;
    closeDeadline_.reset();
    interrupted_.clear();
    for (PlanViewRow& v : view_) {
        if (v.state == PlanRowState::WouldChange) v.state = PlanRowState::Waiting;
        v.verdict = PlanStateText(v.state) + (v.why.empty() ? "" : ": " + v.why);
    }
    // The apply reports every row again.
    for (FleetRow& r : rows_) {
        r.state = RowState::Waiting;
        r.reason = RowReason::None;
        r.ended = false;
    }
    progress_ = {0, view_.size()};
}

// A full copy of the engine's rows replaces the model's, and every view row is rebuilt.
void PlanWindowModel::RowsEnded(const std::vector<FleetRow>& rows) {
    rows_ = rows;
    Rebuild(false);
}

// Only the rows the engine changed, by index; indices past the rows are ignored. The progress is
// then recounted over all rows.
void PlanWindowModel::RowsChanged(const std::vector<std::pair<std::size_t, FleetRow>>& changed) {
    for (const auto& [i, row] : changed) {
        if (i >= rows_.size()) continue;
        rows_[i] = row;
        ViewRow(i, false);
    }
    CountEnded();
}

// Clamped so the bar never passes the total; the in-flight count is not used.
void PlanWindowModel::Progress(std::size_t ended, std::size_t /*inFlight*/) {
    progress_.done = std::min(ended, progress_.total);
}

void PlanWindowModel::ApplyEnded(const ApplyResult& result, const std::vector<FleetRow>& rows) {
    rows_ = rows;
    Rebuild(false);
    applying_ = false;
    applied_ = true;
    if (result.cancelled && !result.inFlight.empty()) {
        std::string names;
        for (std::size_t i : result.inFlight)
            if (i < view_.size()) names += (names.empty() ? "" : ", ") + Label(view_[i]);
        interrupted_ = Fill("lang_Plan_Interrupted", {names});
    }
}

// Outside an apply this returns closeNow true and sets no deadline. During one, the deadline is
// the latest sentAt plus verifyMs plus kVerdictGraceMs over the sent rows that have not ended, and
// never earlier than now. Example: verifyMs 3000 and a frame sent 1 s ago give a deadline of now +
// 2.5 s.
PlanWindowModel::CloseStep PlanWindowModel::Close(std::chrono::steady_clock::time_point now) {
    CloseStep step;
    if (!applying_) return step;
    closing_ = true;
    auto deadline = now;
    for (const FleetRow& r : rows_) {
        if (r.ended || r.state != RowState::Sent) continue;
        step.inFlight.push_back(r.plan->mac + (r.module ? " (" + r.module->Ip() + ")" : ""));
        // The engine judges a module at the end of a search round: a little past its time.
        deadline = std::max(deadline, r.sentAt + std::chrono::milliseconds(options_.verifyMs) +
                                          std::chrono::milliseconds(kVerdictGraceMs));
    }
    closeDeadline_ = deadline;
    // With nothing in flight the deadline is now, so CancelNow is already true and the window
    // closes at once.
    if (step.inFlight.empty()) return step;
    step.closeNow = false;
    std::string names;
    for (const auto& n : step.inFlight) names += (names.empty() ? "" : ", ") + n;
    // Adding 999 ms rounds up to whole seconds: 2500 ms becomes 3499 ms, which truncates to 3.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             deadline - now + std::chrono::milliseconds(999))
                             .count();
    step.message = Fill("lang_Plan_ClosingWait", {std::to_string(seconds), names});
    return step;
}

// The closing wait ends only when Close has set a deadline and now has reached it.
bool PlanWindowModel::CancelNow(std::chrono::steady_clock::time_point now) const {
    return stopAsked_ || (closing_ && closeDeadline_ && now >= *closeDeadline_);
}

// One "label: verdict" line per row, then the interrupted rows when an apply was cut short.
std::vector<std::string> PlanWindowModel::LogLines() const {
    std::vector<std::string> out;
    for (const PlanViewRow& v : view_) out.push_back(Label(v) + ": " + v.verdict);
    if (!interrupted_.empty()) out.push_back(interrupted_);
    return out;
}

// n holds one count per PlanRowState, indexed by the enumerator's position. Before any apply the
// dry-run summary is given; during and after an apply, the apply summary.
std::string PlanWindowModel::Summary() const {
    if (!problem_.empty()) return problem_;
    std::size_t n[8] = {};
    for (const PlanViewRow& v : view_) ++n[static_cast<int>(v.state)];
    const auto c = [&](PlanRowState s) { return std::to_string(n[static_cast<int>(s)]); };
    if (!applied_ && !applying_)
        return Fill("lang_Plan_DrySummary",
                    {std::to_string(view_.size()), c(PlanRowState::WouldChange),
                     c(PlanRowState::Nothing), c(PlanRowState::Refused)});
    return Fill("lang_Plan_Summary",
                {std::to_string(view_.size()), c(PlanRowState::Verified), c(PlanRowState::Nothing),
                 c(PlanRowState::NotTaken), c(PlanRowState::NotTried)});
}

// The refusal notice shows only before an apply; the unreadable-plan problem always comes first.
std::string PlanWindowModel::StatusText() const {
    if (!problem_.empty()) return problem_;
    if (AnyRefused() && !applying_ && !applied_) return T("lang_Plan_ApplyDisabled");
    return Summary();
}

// A row's changes are joined by "; ". The changes, state and reason pass through CsvCell, while
// the MAC is written in colon form and the IP and local address as they are.
std::string PlanWindowModel::ResultsCsv() const {
    std::string out = "mac,ip,heard_on,changes,state,reason\n";
    for (const PlanViewRow& v : view_) {
        std::string changes;
        for (const auto& c : v.changes) changes += (changes.empty() ? "" : "; ") + c;
        out += ColonMac(v.mac) + "," + v.ip + "," + v.heardOn + "," + CsvCell(changes) + "," +
               CsvCell(PlanStateText(v.state)) + "," + CsvCell(v.why) + "\n";
    }
    return out;
}

}  // namespace brenik
