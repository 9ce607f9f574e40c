// A plan carried out over the LAN. One search (the whole wait) finds every module; each row is
// checked against what its module reported, the rows are ordered so that no row takes an IP
// that a module moved later still holds, and the modules are set in batches that grow while
// every module of the previous batch was verified: the first module alone, then 16, then 256
// (`parallel` at most) at once (a canary: a wrong set code costs one module); a row that waits
// for a module of the batch to leave its IP joins the batch once that module was verified,
// while the batch has places, and otherwise starts the next batch. Each set is verified with the
// searches sent meanwhile. The dry run goes through the same checks, in the same order, and stops
// short of sending. Results are values per row; progress reaches the caller as events. No texts of
// its own, no printing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ops/fleet_session.h"
#include "ops/plan.h"

namespace brenik {

struct ApplyOptions {
    bool dryRun = false;
    bool verify = true;
    bool keepGoing = false;  // go on after a module did not take its set
    bool anyBaud = false;
    int waitMs = 1000;    // the search before the writes
    int verifyMs = 8000;  // how long verifying one module may take
    std::string setCode;
    std::size_t parallel = 256;  // the most modules of one batch
    static constexpr std::size_t kMostParallel = 256;
    static constexpr std::size_t kGrowth = 16;
};

// Where a row stands. Waiting: not sent yet (in a dry run: would be sent). Sent: the frame
// went out and was not verified (--no-verify, or interrupted). Verified: the module reports
// every value of the row (or already did: nothing to change). NotTaken: the frame went out
// and the module does not report the values. NotTried: no frame went out for it.
enum class RowState { Waiting, Sent, Verified, NotTaken, NotTried };

enum class RowReason {
    None,
    NothingToChange,  // Verified without a set
    WouldChange,      // Waiting: a dry run's row that the run would send
    NotVerified,      // Sent, as asked
    // Not tried: found by the checks before anything is sent.
    NoModule,       // no module with the MAC answered
    Twins,          // two modules answer for the MAC (`twins`)
    ExpectIp,       // the plan's ip column says another IP than the module answers with
    ExpectVersion,  // the same for the version column
    Address,        // the new addresses are refused (`detail`: the rule broken)
    IpTaken,        // a heard module keeps the new IP (`otherMac`, `through`, `holder`)
    IpInUse,        // the new IP answers from another host (`detail`, from the probe)
    Blocked,        // the row's IP is still held by a row that failed (`holder`)
    BadSetCode,     // no frame can be made with the set code
    SetNotSent,     // the frame could not be sent through the address that heard it
    Stopped,        // a module before it did not take its set
    Interrupted,    // cancelled (Sent: its frame went out; NotTried: it did not)
    // Not taken: the verification after the set.
    Split,          // two modules answer with the MAC and different values
    TwinsTookSet,   // two modules took the set
    OldValues,      // the module keeps its old values (a wrong set code, usually)
    OldValuesLate,  // the same, seen only at the end of the verification time
    OtherValues,    // the module reports other values (`reported`)
    Silent,         // no answer within the verification time
};

struct FleetRow {
    const PlanRow* plan = nullptr;
    std::optional<HeardModule> module;  // as the search heard it
    TModuleParams before{}, want{};     // the old and the new values
    std::vector<std::string> changes;   // "field: old -> new", one per field that differs
    std::uint32_t from = 0, to = 0;     // module IP now and the one the row gives (0: kept)
    RowState state = RowState::Waiting;
    RowReason reason = RowReason::None;
    bool ended = false;  // has its verdict
    int batch = 0;       // the batch it was (dry run: would be) sent in, from 1; 0: none

    // The details of the reason.
    TwinEvidence twins;
    std::string detail;
    std::string otherMac, through;
    int holder = -1;  // IpTaken/Blocked: the plan row of the module holding the IP, -1: none
    bool holderFailed = false;          // ... and that row had failed then (not: left at its IP, or
                                        // not tried)
    std::vector<std::string> warnings;  // about the new addresses (the row still goes)
    std::vector<std::uint8_t> frame;    // the set frame (WouldChange, and once sent)
    TModuleParams reported{};           // OtherValues
    std::chrono::steady_clock::time_point sentAt{};

    std::string Mac() const { return plan->mac; }
};

// The rows of a plan that give a module a new IP, asked of a check of the addresses on the
// link after every other check and before anything is sent (dry runs too). The check answers
// with the rows to refuse and why (RowReason::IpInUse with its text); with no check, nothing.
struct NewIpQuery {
    std::size_t row;
    std::string mac;
    std::string newIp;
    std::string localIp;  // the local address that heard the module
};
struct NewIpRefusal {
    std::size_t row;
    std::string why;
};
using NewIpCheck = std::function<std::vector<NewIpRefusal>(const std::vector<NewIpQuery>&)>;

struct ApplyEvents {
    // A row's warnings are known (during the checks, before the rows are carried out).
    std::function<void(const FleetRow&)> warned;
    // Rows reached their verdict: FleetRow::ended; called in the order the rows are carried out.
    std::function<void()> ended;
    // While sets are in flight, at each turn: how many rows ended, how many are in flight.
    std::function<void(std::size_t ended, std::size_t inFlight)> progress;
    // Cancellation, looked at during the search and at every turn (Ctrl-C, a window's Stop).
    std::function<bool()> cancelled;
    NewIpCheck checkNewIps;
};

struct ApplyResult {
    enum class Kind {
        Carried,            // every row has its verdict
        CancelledInSearch,  // nothing was sent
        IpColumnEdited,     // the plan moves nobody where its ip column was edited: refused
        Ring,               // the rows take each other's IPs in a ring: refused
    } kind = Kind::Carried;
    std::vector<std::size_t> rows;  // IpColumnEdited, Ring: the rows concerned, in plan order
    bool stopped = false;           // a module did not take its set; no new batch went out
    std::string stoppedBy;          // its MAC
    bool cancelled = false;
    std::vector<std::size_t> inFlight;  // cancelled: rows whose frames went out, not verified
};

class PlanRun {
  public:
    PlanRun(FleetSession& session, const std::vector<PlanRow>& plan, ApplyOptions options,
            ApplyEvents events);

    // The search, the checks and the sets. UsageError from the value checks (a value no module
    // should be given refuses the whole plan); FleetSearchNotSent from the search.
    ApplyResult Run();

    const std::vector<FleetRow>& Rows() const { return rows_; }
    // The order the rows are carried out in (valid after Run, unless refused).
    const std::vector<std::size_t>& Order() const { return order_.order; }
    // How many modules the search before the writes heard.
    std::size_t ModulesHeard() const { return heard_; }
    // The batch sizes in turn: 1, then x16 up to the cap.
    static std::size_t NextBatch(std::size_t last, std::size_t cap);

  private:
    bool Check();
    void RefuseInsaneValues() const;
    bool OrderRows();
    void CheckNewIps();
    void DryRun();
    void Carry();
    void FillOrder();
    void NewBatch();
    std::vector<std::size_t> Fill(bool dry);
    void Start(FleetRow& r);
    void Finish(FleetRow& r, RowState state, RowReason reason);
    void EndRound();
    void Cancelled();
    const FleetRow* RowOf(const std::string& mac) const;
    int IndexOf(const FleetRow* r) const;
    const FleetRow* FailedDependency(std::size_t i) const;
    bool DependenciesDone(std::size_t i) const;
    void NotTried(FleetRow& r, RowReason reason);
    void Ended();

    struct Flight {
        bool inRound = false;  // the current search round was sent after the set
        std::vector<TModuleParams> round;
        int split = 0, sameAsBefore = 0;
        std::optional<TModuleParams> different;
    };

    FleetSession& session_;
    ApplyOptions options_;
    ApplyEvents events_;
    std::vector<FleetRow> rows_;
    PlanOrder order_;
    std::map<std::string, std::size_t> inFlight_;  // by MAC
    std::map<std::string, Flight> flights_;
    std::vector<std::size_t> fillOrder_;  // the order rows take places in batches
    std::vector<std::size_t> batch_;      // the rows of the batch under way or last ended
    std::size_t batchSize_ = 0, batchStarted_ = 0;
    std::size_t heard_ = 0;
    int batches_ = 0;
    ApplyResult result_;
};

// A row that failed: refused by a check, not taken, or cut short after its frame went out.
bool RowFailed(const FleetRow& r);

}  // namespace brenik
