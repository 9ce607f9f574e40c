#include "ops/fleet_apply.h"

#include <algorithm>

#include "ops/param_values.h"

namespace brenik {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kUnchangedMs = 2500;  // old values this long after a set: not taken
// A verification round: one search, its answers taken together. As often as the search before
// writes sends, so that a batch is verified soon after its modules restart; the answers are
// judged this long after the search went out (modules on a LAN answer within milliseconds;
// a later answer counts in the next round).
constexpr int kRoundMs = FleetSession::kWriteResendMs;
constexpr int kAnswersMs = 50;
// A small fleet is searched more often while it is verified, so that a module is seen soon
// after its restart: the rounds are as short as keeps every module's answers together under
// about kMostAnswersPerSecond, 25 ms at the least.
constexpr int kShortestRoundMs = 25;
constexpr long kMostAnswersPerSecond = 2700;

int RoundMs(std::size_t modules) {
    const long ms = static_cast<long>(modules) * 1000 / kMostAnswersPerSecond;
    return static_cast<int>(std::clamp<long>(ms, kShortestRoundMs, kRoundMs));
}

int MsSince(Clock::time_point t) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Ended well: verified, sent as asked, or (a dry run) would be sent.
bool Good(const FleetRow& r) {
    return r.state == RowState::Verified ||
           (r.state == RowState::Sent && r.reason != RowReason::Interrupted) ||
           (r.state == RowState::Waiting && r.reason == RowReason::WouldChange);
}

}  // namespace

bool RowFailed(const FleetRow& r) {
    switch (r.state) {
        case RowState::NotTaken:
            return true;
        case RowState::Sent:
            return r.reason == RowReason::Interrupted;
        case RowState::NotTried:
            return r.reason != RowReason::Stopped && r.reason != RowReason::Interrupted;
        case RowState::Waiting:
        case RowState::Verified:
            return false;
    }
    return false;
}

std::size_t PlanRun::NextBatch(std::size_t last, std::size_t cap) {
    cap = std::max<std::size_t>(1, std::min(cap, ApplyOptions::kMostParallel));
    return last == 0 ? 1 : std::min(last * ApplyOptions::kGrowth, cap);
}

PlanRun::PlanRun(FleetSession& session, const std::vector<PlanRow>& plan, ApplyOptions options,
                 ApplyEvents events)
    : session_(session), options_(std::move(options)), events_(std::move(events)) {
    for (const PlanRow& p : plan) {
        FleetRow r;
        r.plan = &p;
        rows_.push_back(std::move(r));
    }
}

ApplyResult PlanRun::Run() {
    auto cancelled = [this] { return events_.cancelled && events_.cancelled(); };
    // The whole wait (a second module on one MAC must be heard), unless cancelled.
    session_.SearchBeforeWrites(options_.waitMs, cancelled);
    if (cancelled()) {
        result_.kind = ApplyResult::Kind::CancelledInSearch;
        result_.cancelled = true;
        return result_;
    }
    if (!Check()) return result_;
    RefuseInsaneValues();
    if (!OrderRows()) return result_;
    // After every check, before anything is sent: the new IPs on the link.
    CheckNewIps();
    if (options_.dryRun)
        DryRun();
    else
        Carry();
    return result_;
}

void PlanRun::NotTried(FleetRow& r, RowReason reason) {
    r.state = RowState::NotTried;
    r.reason = reason;
    r.ended = true;
}

// Every check that needs no set: the verdicts a dry run and a real run share.
bool PlanRun::Check() {
    const auto heard = session_.Sorted();
    heard_ = heard.size();
    const auto local = LocalSubnets();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        FleetRow& r = rows_[i];
        const HeardModule* m = session_.ByMac(r.plan->mac);
        if (m == nullptr) {
            NotTried(r, RowReason::NoModule);
            continue;
        }
        r.module = *m;
        r.before = m->Last.Decoded.Params;
        r.from = IpNumberOf(r.before.ModuleIP);
        // A set frame names the MAC: every module answering with it would take the set.
        if (TwinEvidence twins = session_.Twins(*m)) {
            r.twins = twins;
            NotTried(r, RowReason::Twins);
            continue;
        }
        // The frame is the block the module reported, with the row's fields changed.
        r.want = ApplyEdits(r.plan->edits, r.before);
        // The ip column edited in place of module_ip: the row keeps the module where it
        // is, while the plan meant to move it. A mistake in the plan, not in the module.
        if (!r.plan->expectIp.empty() && r.plan->expectIp != m->Ip() &&
            r.want.ModuleIP == r.before.ModuleIP)
            result_.rows.push_back(i);
        r.changes = DescribeChanges(r.before, r.want);
        if (r.changes.empty()) {
            r.state = RowState::Verified;
            r.reason = RowReason::NothingToChange;
            r.ended = true;
            continue;
        }
        // Columns a plan cannot set: the plan was made from another state of the module
        // (a plan already carried out has nothing to change, above).
        if (!r.plan->expectIp.empty() && r.plan->expectIp != m->Ip()) {
            NotTried(r, RowReason::ExpectIp);
            continue;
        }
        if (!r.plan->expectVersion.empty() &&
            r.plan->expectVersion != m->Last.Decoded.VersionText()) {
            NotTried(r, RowReason::ExpectVersion);
            continue;
        }
        const AddressCheck a = CheckAddresses(r.plan->edits, r.want, local);
        if (!a.error.empty()) {
            r.detail = a.error;
            NotTried(r, RowReason::Address);
            continue;
        }
        r.warnings = a.warnings;
        if (!r.warnings.empty() && events_.warned) events_.warned(r);
        const std::uint32_t to = IpNumberOf(r.want.ModuleIP);
        if (to != r.from) r.to = to;
    }
    if (!result_.rows.empty()) {
        result_.kind = ApplyResult::Kind::IpColumnEdited;
        return false;
    }
    // A row takes an IP that a heard module keeps: refused. A module keeps its IP when no
    // row moves it, or its row failed; that can make further rows fail.
    for (bool changed = true; changed;) {
        changed = false;
        for (FleetRow& r : rows_) {
            if (r.ended || r.to == 0) continue;
            for (const HeardModule* other : heard) {
                if (other->Mac() == r.plan->mac ||
                    IpNumberOf(other->Last.Decoded.Params.ModuleIP) != r.to)
                    continue;
                // A module behind another local card never meets this one.
                const std::string through = r.module->SharedLocalIp(*other);
                if (through.empty()) continue;
                const FleetRow* holder = RowOf(other->Mac());
                if (holder != nullptr && !holder->ended && holder->to != 0)
                    continue;  // it moves away first
                r.otherMac = other->Mac();
                r.through = through;
                r.holder = IndexOf(holder);
                r.holderFailed = holder != nullptr && RowFailed(*holder);
                NotTried(r, RowReason::IpTaken);
                changed = true;
                break;
            }
        }
    }
    return true;
}

// A value no module should be given, in any row, refuses the whole plan before anything is
// sent; a value the module already holds (an exported plan repeats it) does not count.
void PlanRun::RefuseInsaneValues() const {
    for (const FleetRow& r : rows_)
        if (r.module) RefuseInsaneEdits(r.plan->edits, options_.anyBaud, r.plan->where, &r.before);
}

bool PlanRun::OrderRows() {
    std::vector<PlanMove> moves;
    for (const FleetRow& r : rows_)
        moves.push_back(!r.ended ? PlanMove{r.from, r.to} : PlanMove{r.from, 0});
    order_ = OrderPlan(moves, [this](std::size_t i, std::size_t j) {
        const FleetRow &a = rows_[i], &b = rows_[j];
        return !a.module || !b.module || !a.module->SharedLocalIp(*b.module).empty();
    });
    if (order_.cycle.empty()) return true;
    result_.kind = ApplyResult::Kind::Ring;
    result_.rows = order_.cycle;
    return false;
}

void PlanRun::CheckNewIps() {
    if (!events_.checkNewIps) return;
    std::vector<NewIpQuery> queries;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const FleetRow& r = rows_[i];
        if (r.ended || r.to == 0) continue;
        queries.push_back({i, r.Mac(), IpBytesToText(r.want.ModuleIP), r.module->Last.LocalIp});
    }
    if (queries.empty()) return;
    for (const NewIpRefusal& refusal : events_.checkNewIps(queries)) {
        if (refusal.row >= rows_.size() || rows_[refusal.row].ended) continue;
        rows_[refusal.row].detail = refusal.why;
        NotTried(rows_[refusal.row], RowReason::IpInUse);
    }
}

const FleetRow* PlanRun::RowOf(const std::string& mac) const {
    for (const FleetRow& r : rows_)
        if (r.plan->mac == mac) return &r;
    return nullptr;
}

int PlanRun::IndexOf(const FleetRow* r) const {
    return r == nullptr ? -1 : static_cast<int>(r - rows_.data());
}

// The row it waits for that did not end well, if any; nullptr when all did.
const FleetRow* PlanRun::FailedDependency(std::size_t i) const {
    for (std::size_t j : order_.waitsFor[i]) {
        const FleetRow& d = rows_[j];
        if (d.ended && !Good(d)) return &d;
    }
    return nullptr;
}

bool PlanRun::DependenciesDone(std::size_t i) const {
    for (std::size_t j : order_.waitsFor[i])
        if (!(rows_[j].ended && Good(rows_[j]))) return false;
    return true;
}

void PlanRun::Ended() {
    if (events_.ended) events_.ended();
}

// The batches of the real run when every module takes its set: the same rows in the same
// batches, none sent. The rows a fill starts are taken as verified together, as one round of
// the real run verifies them; the next fill is the next batch.
void PlanRun::DryRun() {
    for (;;) {
        NewBatch();
        std::vector<std::size_t> started = Fill(true);
        for (std::size_t i : started) {
            FleetRow& r = rows_[i];
            r.reason = RowReason::WouldChange;
            r.ended = true;
            // The frame the real run sends: the reported block, the row's fields written in
            // (bits the parameters do not model stay).
            if (auto frame = BuildNetSetFrame(r.module->Last.Decoded.Mac,
                                              PatchParamBlock(r.module->Last.Decoded.Block, r.want),
                                              options_.setCode))
                r.frame.assign(frame->begin(), frame->end());
        }
        Ended();
        if (started.empty()) break;
    }
}

void PlanRun::Start(FleetRow& r) {
    auto frame =
        BuildNetSetFrame(r.module->Last.Decoded.Mac,
                         PatchParamBlock(r.module->Last.Decoded.Block, r.want), options_.setCode);
    if (frame) r.frame.assign(frame->begin(), frame->end());
    switch (session_.SendSet(*r.module, r.want, options_.setCode)) {
        case SetSendResult::Sent:
            break;
        case SetSendResult::BadSetCode:
            return NotTried(r, RowReason::BadSetCode);
        case SetSendResult::NotSent:
            return NotTried(r, RowReason::SetNotSent);
    }
    r.sentAt = Clock::now();
    if (!options_.verify) {
        r.state = RowState::Sent;
        r.reason = RowReason::NotVerified;
        r.ended = true;
        return;
    }
    r.state = RowState::Sent;
    inFlight_[r.plan->mac] = IndexOf(&r);
    flights_[r.plan->mac] = Flight{};
}

void PlanRun::Finish(FleetRow& r, RowState state, RowReason reason) {
    r.state = state;
    r.reason = reason;
    r.ended = true;
    inFlight_.erase(r.plan->mac);
    flights_.erase(r.plan->mac);
    const bool notTaken = reason == RowReason::OldValues || reason == RowReason::OldValuesLate;
    if (notTaken && !options_.keepGoing && !result_.stopped) {
        result_.stopped = true;
        result_.stoppedBy = r.plan->mac;
    }
}

// The replies of the round that ended, for every module being verified.
void PlanRun::EndRound() {
    std::vector<std::size_t> rows;
    for (const auto& [mac, i] : inFlight_) rows.push_back(i);
    for (std::size_t i : rows) {
        FleetRow& r = rows_[i];
        Flight& f = flights_[r.plan->mac];
        if (!f.inRound) continue;
        const auto variants = f.round;
        f.round.clear();
        const int elapsed = MsSince(r.sentAt);
        if (variants.size() > 1) {
            // Two modules with this MAC, at least one not as written; or the module
            // restarting within the round: the next round tells.
            if (++f.split >= 2) {
                Finish(r, RowState::NotTaken, RowReason::Split);
                continue;
            }
        } else if (variants.size() == 1) {
            f.split = 0;
            if (variants[0] == r.want && session_.MoreAnswersThanSearches(r.plan->mac)) {
                Finish(r, RowState::NotTaken, RowReason::TwinsTookSet);
                continue;
            }
            if (variants[0] == r.want) {
                Finish(r, RowState::Verified, RowReason::None);
                continue;
            }
            if (variants[0] == r.before) {
                if (++f.sameAsBefore >= 2 && elapsed >= kUnchangedMs) {
                    Finish(r, RowState::NotTaken, RowReason::OldValues);
                    continue;
                }
            } else {
                f.different = variants[0];
            }
        }
        if (elapsed < options_.verifyMs) continue;
        if (f.different) {
            r.reported = *f.different;
            Finish(r, RowState::NotTaken, RowReason::OtherValues);
        } else if (f.sameAsBefore > 0) {
            Finish(r, RowState::NotTaken, RowReason::OldValuesLate);
        } else {
            Finish(r, RowState::NotTaken, RowReason::Silent);
        }
    }
}

// The rows in the order they take places in batches: first those that the longest chains of
// rows wait for (a row waiting for a module to leave its IP comes after it, and so do the rows
// waiting for that row), so that the chains of IP moves finish together; then the plan's order.
// A row comes after every row it waits for, as in the plan's order.
void PlanRun::FillOrder() {
    std::vector<std::size_t> height(rows_.size(), 1), position(rows_.size(), 0);
    for (std::size_t k = order_.order.size(); k-- > 0;) {
        const std::size_t i = order_.order[k];
        position[i] = k;
        for (std::size_t j : order_.waitsFor[i]) height[j] = std::max(height[j], height[i] + 1);
    }
    fillOrder_ = order_.order;
    std::stable_sort(fillOrder_.begin(), fillOrder_.end(), [&](std::size_t a, std::size_t b) {
        return height[a] != height[b] ? height[a] > height[b] : position[a] < position[b];
    });
}

// A new batch once the last one has ended: it grows while every module of the last one took its
// set (a last one that started nothing leaves it as it was); --keep-going grows it whatever
// happened.
void PlanRun::NewBatch() {
    bool allGood = true;
    for (std::size_t i : batch_) allGood &= Good(rows_[i]);
    if (batchSize_ == 0 || (!batch_.empty() && (allGood || options_.keepGoing)))
        batchSize_ = NextBatch(batchSize_, options_.parallel);
    batch_.clear();
    batchStarted_ = 0;
    ++batches_;
}

// Starts the rows that may start, in the plan's order, while the batch has places: a row whose
// IP a module of this batch held joins it once that module was verified. Rows whose IP stays
// held by a row that failed end here. `dry`: nothing is sent; the rows are only counted in.
std::vector<std::size_t> PlanRun::Fill(bool dry) {
    std::vector<std::size_t> started;
    if (result_.stopped) return started;
    if (fillOrder_.size() != order_.order.size()) FillOrder();
    for (std::size_t i : fillOrder_) {
        if (batchStarted_ >= batchSize_) break;
        FleetRow& r = rows_[i];
        if (r.ended || r.batch != 0) continue;
        if (const FleetRow* by = FailedDependency(i)) {
            r.holder = IndexOf(by);
            r.holderFailed = RowFailed(*by);
            NotTried(r, RowReason::Blocked);
            continue;
        }
        if (!DependenciesDone(i)) continue;
        r.batch = batches_;
        if (!dry) Start(r);
        batch_.push_back(i);
        started.push_back(i);
        ++batchStarted_;
    }
    return started;
}

void PlanRun::Carry() {
    session_.SetReplyHook([this](const FoundDevice& d) {
        auto it = flights_.find(d.Decoded.MacText());
        if (it == flights_.end() || !it->second.inRound) return;
        auto& round = it->second.round;
        if (std::find(round.begin(), round.end(), d.Decoded.Params) == round.end())
            round.push_back(d.Decoded.Params);
    });
    auto nextSearch = Clock::now(), nextRoundEnd = nextSearch;
    bool roundOpen = false;
    const int roundMs = RoundMs(session_.ModulesHeard());
    for (;;) {
        if (events_.cancelled && events_.cancelled()) return Cancelled();
        // Every module of the last batch ended: the next batch (the rows that waited for them
        // start in it, not in free places of the last one, which would hold them a batch back).
        if (inFlight_.empty()) {
            Ended();
            if (result_.stopped) break;
            NewBatch();
        }
        Fill(false);
        if (inFlight_.empty()) {
            if (batchStarted_ == 0) break;
            continue;  // none of its frames waits for a verification: the next batch
        }
        auto now = Clock::now();
        // A round ends before the next one's search goes out (when the answers are judged as
        // the next search is due, a search first would keep the round from ever ending).
        if (roundOpen && now >= nextRoundEnd) {
            roundOpen = false;
            EndRound();
            Ended();
            continue;
        }
        if (now >= nextSearch) {
            try {
                session_.SendSearchOnce();
            } catch (const FleetSearchNotSent&) {
                // An address went away: the next round tries again; the rows time out.
            }
            now = Clock::now();
            for (auto& [mac, i] : inFlight_) flights_[mac].inRound = rows_[i].sentAt < now;
            nextSearch = now + std::chrono::milliseconds(roundMs);
            nextRoundEnd = now + std::chrono::milliseconds(std::min(kAnswersMs, roundMs));
            roundOpen = true;
        }
        if (events_.progress) {
            std::size_t ended = 0;
            for (const FleetRow& r : rows_) ended += r.ended;
            events_.progress(ended, inFlight_.size());
        }
        const auto next = roundOpen ? std::min(nextSearch, nextRoundEnd) : nextSearch;
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count());
        session_.Loop().RunFor(std::max(1, std::min(left, 50)));
    }
    session_.SetReplyHook(nullptr);
    for (FleetRow& r : rows_)
        if (!r.ended) NotTried(r, RowReason::Stopped);
    Ended();
}

void PlanRun::Cancelled() {
    session_.SetReplyHook(nullptr);
    result_.cancelled = true;
    for (const auto& [mac, i] : inFlight_) result_.inFlight.push_back(i);
    for (FleetRow& r : rows_) {
        if (r.ended) continue;
        r.ended = true;
        r.reason = RowReason::Interrupted;
        if (r.state == RowState::Waiting) r.state = RowState::NotTried;
    }
    inFlight_.clear();
    flights_.clear();
}

}  // namespace brenik
