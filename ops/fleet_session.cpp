#include "ops/fleet_session.h"

#include <algorithm>

#include "net/udp_endpoint.h"

namespace brenik {

namespace {

using Clock = std::chrono::steady_clock;

int MsSince(Clock::time_point t) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

}  // namespace

std::vector<std::string> HeardModule::VariantIps() const {
    std::vector<std::string> ips;
    for (const TModuleParams& p : Variants) {
        std::string ip = IpBytesToText(p.ModuleIP);
        if (std::find(ips.begin(), ips.end(), ip) == ips.end()) ips.push_back(ip);
    }
    return ips;
}

std::string HeardModule::SharedLocalIp(const HeardModule& other) const {
    for (const std::string& local : HeardOn)
        if (std::find(other.HeardOn.begin(), other.HeardOn.end(), local) != other.HeardOn.end())
            return local;
    return "";
}

std::uint32_t IpNumberOf(const IpField& b) {
    return (std::uint32_t{b[3]} << 24) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[1]} << 8) |
           b[0];
}

FleetSession::FleetSession(FleetEvents events) : events_(std::move(events)), net_(loop_) {
    net_.SetRecording(false);  // the summary below is all the fleet work keeps
    net_.SetListener([this](const NetReceived& r) { OnDatagram(r); });
}

FleetSession::~FleetSession() = default;

FleetOpenFailure FleetSession::Open() {
    FleetOpenFailure f;
    try {
        net_.OpenEndpoints();
    } catch (const ESocketError& e) {
        for (const auto& ep : net_.Endpoints())
            if (ep && !ep->Bound()) f.where = ep->Address();
        f.port = net_.Port();
        f.kind = e.Kind() == ErrorKind::Busy ? FleetOpenFailure::Kind::PortBusy
                                             : FleetOpenFailure::Kind::Other;
        f.detail = e.what();
        return f;
    }
    if (net_.Endpoints().empty()) f.kind = FleetOpenFailure::Kind::NoAddress;
    return f;
}

std::vector<std::string> FleetSession::LocalAddresses() const {
    std::vector<std::string> out;
    for (const auto& ep : net_.Endpoints())
        if (ep) out.push_back(ep->Address());
    return out;
}

void FleetSession::OnDatagram(const NetReceived& r) {
    if (events_.received) events_.received(r);
    if (r.Device == nullptr) return;
    ++replies_;
    lastReply_ = Clock::now();
    auto [it, fresh] = modules_.try_emplace(r.Device->Decoded.MacText());
    HeardModule& m = it->second;
    m.Last = *r.Device;
    ++m.Replies;
    const TModuleParams& params = r.Device->Decoded.Params;
    if (m.Variants.size() < HeardModule::kMostVariants &&
        std::find(m.Variants.begin(), m.Variants.end(), params) == m.Variants.end())
        m.Variants.push_back(params);
    if (fresh && counts_ && counts_(m)) ++counted_;
    auto addOnce = [](std::vector<std::string>& list, const std::string& s) {
        if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
    };
    addOnce(m.HeardOn, r.Device->LocalIp);
    addOnce(m.From, r.Device->PeerIp);
    if (hook_) hook_(*r.Device);
    if (tallying_) Tally(it->first, r.Device->LocalIp);
}

void FleetSession::Tally(const std::string& mac, const std::string& localIp) {
    // A reply that comes before this session sent a request answers another one (an earlier
    // run, another program): it says nothing about how many modules answer ours.
    if (searchesSent_.empty()) return;
    std::vector<Event>& list = answers_[mac];
    if (list.size() < kMostAnswersKept) list.emplace_back(Clock::now(), localIp);
}

bool FleetSession::MoreAnswersThanSearches(const std::string& mac) const {
    return ExcessAnswers(mac) > 0;
}

long FleetSession::ExcessAnswers(const std::string& mac) const {
    constexpr long kNone = -1000000;
    auto it = answers_.find(mac);
    if (it == answers_.end()) return kNone;
    const std::vector<Event>& answers = it->second;
    // The local addresses that heard the MAC: the requests that can reach the module are
    // those sent from them (on one network a module answers every endpoint there, and with
    // broadcast replies each of them hears every answer).
    std::vector<std::string> heardOn;
    for (const Event& a : answers)
        if (std::find(heardOn.begin(), heardOn.end(), a.second) == heardOn.end())
            heardOn.push_back(a.second);
    auto reaching = [&](const std::string& local) {
        return std::find(heardOn.begin(), heardOn.end(), local) != heardOn.end();
    };
    // One module answers each request at most once, and only after it was sent: at no moment
    // can one local address have heard more of its answers than requests had gone out. A
    // command run just before this one may leave answers on their way (a slow module): with
    // requests sent as often as here they make at most one more per round of requests, so
    // that many are allowed; a second module answering every request soon passes it.
    long most = kNone;
    for (const std::string& local : heardOn) {
        long heard = 0, sent = 0;
        std::size_t next = 0;
        for (const Event& a : answers) {
            if (a.second != local) continue;
            ++heard;
            for (; next < searchesSent_.size() && searchesSent_[next].first <= a.first; ++next)
                if (reaching(searchesSent_[next].second)) ++sent;
            most = std::max(most, heard - sent - static_cast<long>(heardOn.size()));
            if (most > 0) return most;
        }
    }
    return most;
}

TwinEvidence FleetSession::Twins(const HeardModule& m) const {
    if (m.AnswersDiffer()) return {TwinEvidence::Kind::AnswersDiffer};
    if (MoreAnswersThanSearches(m.Mac())) return {TwinEvidence::Kind::MoreAnswers};
    return {};
}

void FleetSession::SendSearch() {
    NetSendResult r = net_.SendSearch();
    if (tallying_)
        for (const auto& ip : r.Through) searchesSent_.emplace_back(Clock::now(), ip);
    if (events_.searchSent)
        for (const auto& ip : r.Through) events_.searchSent(ip);
    if (!r.ok()) throw FleetSearchNotSent();
}

void FleetSession::Search(const SearchPlan& plan) {
    modules_.clear();
    replies_ = 0;
    counted_ = 0;
    Listen(plan);
}

void FleetSession::Listen(const SearchPlan& plan) {
    const auto start = Clock::now();
    lastReply_ = start;
    auto nextResend = start + std::chrono::milliseconds(plan.resendMs);
    SendSearch();
    for (;;) {
        if (plan.done && plan.done()) break;
        const int elapsed = MsSince(start);
        if (elapsed >= plan.waitMs) break;
        if (plan.idleMs > 0 && MsSince(lastReply_) >= plan.idleMs) break;
        // Wake for the deadline, the end of a quiet gap, the next resend or the progress line.
        int slice = plan.waitMs - elapsed;
        if (plan.idleMs > 0) slice = std::min(slice, plan.idleMs - MsSince(lastReply_));
        if (plan.resendMs > 0)
            slice = std::min(slice,
                             static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  nextResend - Clock::now())
                                                  .count()));
        if (events_.searching) slice = std::min(slice, 200);
        loop_.RunUntil([&] { return plan.done && plan.done(); }, std::max(slice, 1));
        if (events_.searching) events_.searching(modules_.size(), false);
        if (plan.resendMs > 0 && Clock::now() >= nextResend) {
            SendSearch();
            nextResend = Clock::now() + std::chrono::milliseconds(plan.resendMs);
        }
    }
    if (events_.searching) events_.searching(modules_.size(), true);
}

const HeardModule* FleetSession::ByMac(const std::string& mac) const {
    auto it = modules_.find(mac);
    return it == modules_.end() ? nullptr : &it->second;
}

void FleetSession::SearchBeforeWrites(int waitMs, std::function<bool()> stop) {
    tallying_ = true;
    Search({waitMs, 0, kWriteResendMs, stop});
    // Exactly one answer more than requests for a MAC is what an earlier command's answers
    // still on their way leave, but also the first answer of a second module that answers
    // late in the wait. Listening a little longer tells them apart: the second module answers
    // each further request, leftovers do not grow.
    for (const auto& [mac, m] : modules_)
        if (ExcessAnswers(mac) == 0) {
            if (!(stop && stop())) Listen({kTellTwinsMs, 0, kWriteResendMs, stop});
            break;
        }
}

ChoiceResult FleetSession::SearchBeforeWrite(const ModuleChoice& which, int waitMs) {
    SearchBeforeWrites(waitMs);
    ChoiceResult out;
    if (!which.mac.empty()) {
        out.module = ByMac(which.mac);
        if (out.module == nullptr) {
            out.kind = ChoiceResult::Kind::NoMac;
            return out;
        }
    } else {
        const auto wanted = IpTextToBytes(which.ip);
        std::vector<const HeardModule*> withIp;
        for (const HeardModule* m : Sorted())
            for (const TModuleParams& p : m->Variants)
                if (wanted && p.ModuleIP == *wanted) {
                    withIp.push_back(m);
                    break;
                }
        if (withIp.empty()) {
            out.kind = ChoiceResult::Kind::NoIp;
            return out;
        }
        if (withIp.size() > 1) {
            out.kind = ChoiceResult::Kind::IpShared;
            for (const HeardModule* m : withIp) out.macs.push_back(m->Mac());
            return out;
        }
        out.module = withIp.front();
    }
    out.twins = Twins(*out.module);
    if (out.twins) out.kind = ChoiceResult::Kind::Twins;
    return out;
}

std::vector<std::string> FleetSession::HeardIps() const {
    std::vector<std::string> ips;
    for (const HeardModule* m : Sorted()) ips.push_back(m->Ip());
    return ips;
}

std::vector<const HeardModule*> FleetSession::Sorted() const {
    // The sort keys once per module (a flood can bring a hundred thousand of them).
    struct Keyed {
        std::uint32_t ip;
        const std::string* mac;
        const HeardModule* module;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(modules_.size());
    for (const auto& [mac, m] : modules_)
        keyed.push_back({IpNumberOf(m.Last.Decoded.Params.ModuleIP), &mac, &m});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.ip != b.ip ? a.ip < b.ip : *a.mac < *b.mac;
    });
    std::vector<const HeardModule*> out;
    out.reserve(keyed.size());
    for (const Keyed& k : keyed) out.push_back(k.module);
    return out;
}

std::optional<FleetSession::IpClash> FleetSession::NewIpHeld(const HeardModule& module,
                                                             const TModuleParams& want) const {
    if (want.ModuleIP == module.Last.Decoded.Params.ModuleIP) return std::nullopt;
    for (const HeardModule* other : Sorted()) {
        if (other->Mac() == module.Mac() || !(other->Last.Decoded.Params.ModuleIP == want.ModuleIP))
            continue;
        std::string through = module.SharedLocalIp(*other);
        if (!through.empty()) return IpClash{other->Mac(), std::move(through)};
    }
    return std::nullopt;
}

SetSendResult FleetSession::SendSet(const HeardModule& module, const TModuleParams& want,
                                    const std::string& setCode) {
    // Only what changes is written: bits the parameter set does not model stay as reported.
    auto frame = BuildNetSetFrame(module.Last.Decoded.Mac,
                                  PatchParamBlock(module.Last.Decoded.Block, want), setCode);
    if (!frame) return SetSendResult::BadSetCode;
    NetSendResult sent = net_.SendThrough(module.Last.LocalIp, *frame);
    if (events_.setSent)
        for (const auto& ip : sent.Through) events_.setSent(ip, *frame);
    return sent.ok() ? SetSendResult::Sent : SetSendResult::NotSent;
}

FleetSession::Verification FleetSession::Verify(const std::string& mac, const TModuleParams& before,
                                                const TModuleParams& want, int timeoutMs,
                                                int waitMs) {
    Verification v;
    const auto start = Clock::now();
    int sameAsBefore = 0, split = 0;
    loop_.RunFor(std::min(timeoutMs, 300));  // the module restarts after a set
    while (MsSince(start) < timeoutMs) {
        const int left = timeoutMs - MsSince(start);
        // Every search for the whole wait: a second module with this MAC that answers late
        // must be heard before the set is called done.
        Search({std::min(left, waitMs), 0, kWriteResendMs, nullptr});
        const HeardModule* m = ByMac(mac);
        if (MoreAnswersThanSearches(mac)) {
            v.verdict = Verdict::Twins;
            if (m != nullptr) {
                v.reported = m->Last.Decoded.Params;
                v.answeredFrom = m->VariantIps();
                v.answeredVariants = m->Variants.size();
            }
            return v;
        }
        if (m != nullptr) {
            v.reported = m->Last.Decoded.Params;
            if (m->AnswersDiffer()) {
                // Two modules with this MAC, at least one of them not as written; or the
                // module restarting during this search: a second search tells.
                v.verdict = Verdict::Split;
                v.answeredFrom = m->VariantIps();
                v.answeredVariants = m->Variants.size();
                if (++split >= 2) return v;
                continue;
            }
            split = 0;
            if (v.reported == want) {
                v.verdict = Verdict::Confirmed;
                return v;
            }
            if (v.reported == before) {
                // Still the old values well after its restart: the set was not taken.
                v.verdict = Verdict::Unchanged;
                if (++sameAsBefore >= 2 && MsSince(start) >= 2500) return v;
            } else {
                v.verdict = Verdict::Different;
            }
        }
    }
    return v;
}

}  // namespace brenik
