/*
 * Runs the fleet engine's dry run or apply of a PlanWindowModel's plan on a worker thread and
 * hands its outcome back through the posted tasks. During an apply, each engine event is compared
 * with what the window was last told, and only changed rows are posted to the model. At the end,
 * the model gets TakeDryRun or ApplyEnded and then the done callback gets "" or the problem. Stop
 * and CancelAt set atomics that the engine's cancelled callback reads on the worker thread.
 */
#include "window/plan_runner.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "lang/lang.h"
#include "ops/fleet_apply.h"
#include "window/fill_text.h"

namespace brenik {

namespace {

using Clock = std::chrono::steady_clock;

// "" when the session opened; otherwise the text of why its endpoints could not be opened.
std::string OpenFailureText(const FleetOpenFailure& f) {
    switch (f.kind) {
        case FleetOpenFailure::Kind::None:
            return {};
        case FleetOpenFailure::Kind::PortBusy:
            return FillText(LangText("lang_Plan_PortBusy"), {std::to_string(f.port)});
        case FleetOpenFailure::Kind::Other:
            return FillText(LangText("lang_Plan_CannotOpen"), {f.detail});
        case FleetOpenFailure::Kind::NoAddress:
            return LangText("lang_Ts_LocalIpF5_3");
    }
    return {};
}

}  // namespace

// Setting stop_ makes the engine's cancelled answer true at its next look, so the join can finish.
PlanRunner::~PlanRunner() {
    stop_ = true;
    Join();
}

void PlanRunner::Join() {
    if (worker_.joinable()) worker_.join();
}

// 0 in cancelAt_ means no deadline, so a deadline whose count is exactly 0 is stored as 1.
void PlanRunner::CancelAt(Clock::time_point deadline) {
    const auto rep = deadline.time_since_epoch().count();
    cancelAt_ = rep == 0 ? 1 : rep;
}

// Joins any earlier worker before reusing the thread and flags. The options are copied now, so
// later changes reach only the next run. ApplyStarted runs on the calling thread before the worker
// exists, so the model is applying before any event is posted to it. The worker keeps references
// to the model and its plan.
void PlanRunner::Start(PlanWindowModel& model, bool dryRun, Done done) {
    Join();
    stop_ = false;
    cancelAt_ = 0;
    running_ = true;
    ApplyOptions options = model.Options();
    options.dryRun = dryRun;
    if (!dryRun) model.ApplyStarted();
    const std::vector<PlanRow>* plan = &model.Plan();
    worker_ = std::thread([this, &model, plan, options, dryRun, check = checkNewIps_,
                           done = std::move(done)] {
        std::string problem;
        try {
            FleetSession session;
            problem = OpenFailureText(session.Open());
            if (problem.empty()) {
                // What the window was last told of each row: its state, and whether it ended.
                std::vector<std::pair<RowState, bool>> told(plan->size(),
                                                            {RowState::Waiting, false});
                PlanRun* run = nullptr;
                // Does nothing in a dry run or before the run exists. It posts only rows whose
                // state or ended flag differ from what was last told, and the shared vector keeps
                // them alive for the posted task.
                const auto report = [&] {
                    if (run == nullptr || dryRun) return;
                    auto changed =
                        std::make_shared<std::vector<std::pair<std::size_t, FleetRow>>>();
                    const std::vector<FleetRow>& rows = run->Rows();
                    for (std::size_t i = 0; i < rows.size() && i < told.size(); ++i) {
                        const std::pair<RowState, bool> now{rows[i].state, rows[i].ended};
                        if (now == told[i]) continue;
                        told[i] = now;
                        changed->emplace_back(i, rows[i]);
                    }
                    if (!changed->empty())
                        post_([&model, changed] { model.RowsChanged(*changed); });
                };
                ApplyEvents events;
                events.checkNewIps = check;
                events.ended = report;
                // Changed rows are posted before the count, so the model's rows are current when
                // the bar moves.
                events.progress = [&](std::size_t ended, std::size_t inFlight) {
                    report();
                    post_([&model, ended, inFlight] { model.Progress(ended, inFlight); });
                };
                // The engine looks at this before it starts rows: once closing, it ends as soon
                // as nothing is in flight, so no new batch goes out.
                events.cancelled = [this, &run] {
                    // Checked in this order: Stop, then no deadline, then a deadline reached or no
                    // run yet, then a cancel as soon as no sent row is still waiting for its
                    // verdict.
                    if (stop_) return true;
                    const auto at = cancelAt_.load();
                    if (at == 0) return false;
                    if (Clock::now().time_since_epoch().count() >= at || run == nullptr)
                        return true;
                    return std::none_of(
                        run->Rows().begin(), run->Rows().end(),
                        [](const FleetRow& r) { return !r.ended && r.state == RowState::Sent; });
                };
                // run is set only after construction; until then report does nothing, and
                // cancelled answers true once a deadline is set.
                PlanRun planRun(session, *plan, options, events);
                run = &planRun;
                const ApplyResult result = planRun.Run();
                // The final rows are copied into a shared vector so the posted task still has them
                // after planRun is gone.
                auto rows = std::make_shared<std::vector<FleetRow>>(planRun.Rows());
                if (dryRun)
                    post_([&model, result, rows] { model.TakeDryRun(result, *rows); });
                else
                    post_([&model, result, rows] { model.ApplyEnded(result, *rows); });
            }
        } catch (const FleetSearchNotSent&) {
            // Caught before std::exception so that this case gets its own language text.
            problem = LangText("lang_Plan_SearchNotSent");
        } catch (const std::exception& e) {
            problem = e.what();  // a value no module should be given refuses the whole plan
        }
        // Cleared before done is posted, so Running is already false when done runs.
        running_ = false;
        // Posted after every run, with "" on success or the problem.
        post_([done, problem] {
            if (done) done(problem);
        });
    });
}

}  // namespace brenik
