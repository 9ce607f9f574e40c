// The plan window's model, for every toolkit: the rows of a plan (read from a file, or built in
// the window by Change selected modules… and Move into this network…) with the dry run's
// verdicts, the rule that Apply is disabled while any row is refused, the engine's events
// during an apply turned into each row's state and the progress, Stop and Keep going, what
// closing during an apply does, the main window's log lines, and the content of Save results….
// Everything is a value a window shows; the texts come from the language table (LangText).
//
// The engine runs its plan on its own event loop (PlanRun::Run blocks): a window runs it on a
// worker thread and hands each event's copy of the rows to the model on its own thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ops/fleet_apply.h"
#include "ops/plan.h"

namespace brenik {

// Where a row of the plan window stands.
enum class PlanRowState {
    Refused,      // the dry run refuses it; Apply stays disabled
    WouldChange,  // the dry run would send it
    Nothing,      // nothing to change
    Waiting,      // an apply is under way and has not reached it
    Sent,         // its frame went out, not verified yet
    Verified,
    NotTaken,  // the frame went out and the module does not report the values (why: `why`)
    NotTried,  // no frame went out for it (why: `why`)
};

struct PlanViewRow {
    std::string mac;                   // 12 upper-case hex digits
    std::string ip;                    // as the search heard it ("" when no module answered)
    std::string heardOn;               // the local address that heard it
    std::vector<std::string> changes;  // "module_ip: 10.0.0.5 → 10.0.0.9"
    PlanRowState state = PlanRowState::Waiting;
    std::string verdict;  // the verdict column: the state's text, then the reason
    std::string why;      // the reason alone ("" when there is none)
};

// The plan of a file: its rows, or why it cannot be read (in the current language).
struct PlanFileRead {
    std::vector<PlanRow> rows;
    std::string problem;  // "": read
};
// Reads every form `brenikctl apply` reads (CSV or JSON; UTF-8 with or without a mark, UTF-16,
// CRLF, ';').
PlanFileRead ReadPlanFile(std::string_view bytes, const std::string& path);

// The text of a row's state and reason, in the current language.
std::string PlanStateText(PlanRowState state);
std::string PlanReasonText(const FleetRow& row, const std::vector<PlanRow>& plan,
                           const ApplyOptions& options);
// "field: old -> new" as the window shows it: with an arrow.
std::string ChangeWithArrow(std::string_view change);

class PlanWindowModel {
  public:
    // The plan's rows (the model keeps them: the engine's rows point into them).
    void Load(std::vector<PlanRow> rows);
    // A plan that cannot be read: no rows, the problem shown, Apply disabled.
    void LoadFailed(std::string problem);
    const std::vector<PlanRow>& Plan() const { return plan_; }
    const std::string& Problem() const { return problem_; }

    ApplyOptions& Options() { return options_; }
    // Keep going: go on after a module did not take its set.
    void SetKeepGoing(bool on) { options_.keepGoing = on; }

    // The dry run's outcome (PlanRun with dryRun, on these rows).
    void TakeDryRun(const ApplyResult& result, const std::vector<FleetRow>& rows);
    // Refused rows exist, the plan could not be read, or an apply is under way / done.
    bool ApplyEnabled() const;
    bool AnyRefused() const;

    // The apply: started, the engine's `ended` and `progress` events (with a copy of its rows,
    // or of the rows that changed, by index), and its result.
    void ApplyStarted();
    void RowsEnded(const std::vector<FleetRow>& rows);
    void RowsChanged(const std::vector<std::pair<std::size_t, FleetRow>>& changed);
    void Progress(std::size_t ended, std::size_t inFlight);
    void ApplyEnded(const ApplyResult& result, const std::vector<FleetRow>& rows);
    bool Applying() const { return applying_; }
    bool Applied() const { return applied_; }
    // Stop: enabled while applying; the engine's `cancelled` answers CancelNow.
    bool StopEnabled() const { return applying_ && !stopAsked_; }
    void Stop() { stopAsked_ = true; }

    // Closing the plan window (or the main window) during an apply: no new rows start, the
    // rows in flight get at most their verification time from when their frames went out;
    // after that the engine is cancelled. Outside an apply the window just closes.
    struct CloseStep {
        bool closeNow = true;
        std::vector<std::string> inFlight;  // MAC (IP) of the rows whose frames went out
        std::string message;                // what the window says while it waits
    };
    CloseStep Close(std::chrono::steady_clock::time_point now);
    static constexpr int kVerdictGraceMs = 500;
    // The deadline Close set: the engine is cancelled once it passed.
    std::optional<std::chrono::steady_clock::time_point> CloseDeadline() const {
        return closeDeadline_;
    }
    // Whether no new row may start (Stop or closing).
    bool HoldNewRows() const { return stopAsked_ || closing_; }
    // The engine's `cancelled`: Stop asked, or the closing wait is over.
    bool CancelNow(std::chrono::steady_clock::time_point now) const;

    const std::vector<PlanViewRow>& Rows() const { return view_; }
    struct Count {
        std::size_t done = 0, total = 0;
    };
    // The progress bar: rows that reached their verdict of all the rows.
    Count ProgressCount() const { return progress_; }

    // The status line under the list: why the plan cannot be read, why Apply is disabled, or
    // the summary.
    std::string StatusText() const;

    // One line per row for the main window's log, and the summary after them.
    std::vector<std::string> LogLines() const;
    std::string Summary() const;
    // The cut-short rows named after an interrupted apply ("" when none).
    std::string InterruptedText() const { return interrupted_; }
    // Save results…: a CSV of the rows (UTF-8, LF).
    std::string ResultsCsv() const;

  private:
    void Rebuild(bool dryRun);
    void ViewRow(std::size_t i, bool dryRun);
    void CountEnded();

    std::vector<PlanRow> plan_;
    std::vector<FleetRow> rows_;  // the engine's rows as last reported
    std::string problem_;
    ApplyOptions options_;
    std::vector<PlanViewRow> view_;
    bool dryRunDone_ = false, applying_ = false, applied_ = false;
    bool stopAsked_ = false, closing_ = false;
    std::optional<std::chrono::steady_clock::time_point> closeDeadline_;
    Count progress_;
    std::string interrupted_;
};

}  // namespace brenik
