// The plan window's engine run: the fleet engine's dry run or apply of a PlanWindowModel's plan
// on a worker thread (PlanRun::Run blocks on its own event loop), its events handed to the
// window's thread through `post` as copies of the rows that changed, so the window stays
// responsive and the model is only ever touched on the window's thread. Stop and closing reach
// the engine through its cancellation, looked at on every turn.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "window/plan_model.h"

namespace brenik {

class PlanRunner {
  public:
    // Runs `task` on the window's thread, soon (a toolkit posts it to its event loop).
    using Post = std::function<void(std::function<void()>)>;
    // Posted at the end: "" or why the run could not be made (the endpoints, the search, a
    // value no module should be given), in the current language where the text is ours.
    using Done = std::function<void(const std::string& problem)>;

    explicit PlanRunner(Post post) : post_(std::move(post)) {}
    // Cancels a run under way and waits for it.
    ~PlanRunner();
    PlanRunner(const PlanRunner&) = delete;
    PlanRunner& operator=(const PlanRunner&) = delete;

    // Starts the dry run (the model's options with dryRun) or the apply of the model's plan. The
    // model must stay, with its plan unchanged, until `done` ran. The model's options (the set
    // code among them) are taken now.
    void Start(PlanWindowModel& model, bool dryRun, Done done);
    bool Running() const { return running_; }
    // The check of new module IPs on the link (the engine's probe), for the runs that follow;
    // called on the worker thread.
    void SetNewIpCheck(NewIpCheck check) { checkNewIps_ = std::move(check); }
    // Stop: the engine is cancelled at its next turn.
    void Stop() { stop_ = true; }
    // Closing (PlanWindowModel::Close, CloseDeadline): no new batch starts; the engine is
    // cancelled once no row is in flight, or at `deadline`.
    void CancelAt(std::chrono::steady_clock::time_point deadline);
    // Waits for the worker (the window's thread must keep running what was posted meanwhile
    // only when it needs those events).
    void Join();

  private:
    Post post_;
    NewIpCheck checkNewIps_;
    std::thread worker_;
    std::atomic<bool> running_{false}, stop_{false};
    std::atomic<std::chrono::steady_clock::rep> cancelAt_{0};  // 0: none
};

}  // namespace brenik
