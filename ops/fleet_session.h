// The fleet session: the network session on a plain event loop, a summary of the modules heard
// (one entry per MAC, with the local addresses that heard it), searches that are sent again
// until they are answered, the search before writes with its twin counting, and the set with
// its verification. Everything it reports is a value; what it meets on the way (datagrams in
// and out, a search's running count) reaches the caller as events, so a command line can print
// them and a window can show them. No texts, no printing.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/event_loop.h"
#include "ops/net_session.h"

namespace brenik {

// One module heard in this search, by its MAC.
struct HeardModule {
    static constexpr std::size_t kMostVariants = 16;

    FoundDevice Last;                  // its latest reply
    std::vector<std::string> HeardOn;  // local addresses that heard it, first first
    std::vector<std::string> From;     // the addresses its replies came from
    // The different parameters its replies carried, first first: one, unless two modules
    // answer with this MAC (a copied configuration) or it changed during the search.
    std::vector<TModuleParams> Variants;
    int Replies = 0;
    std::string Mac() const { return Last.Decoded.MacText(); }
    std::string Ip() const { return Last.Decoded.IpText(); }
    bool AnswersDiffer() const { return Variants.size() > 1; }
    // The module IPs its variants answered with, each once, first first.
    std::vector<std::string> VariantIps() const;
    // The first local address that heard both this module and `other`, "" when none did:
    // modules heard only through different local networks never meet, so an IP they share
    // is no conflict.
    std::string SharedLocalIp(const HeardModule& other) const;
};

// How long a search goes on: until `done` says so, the quiet gap `idleMs` after the last
// reply (0: none), or `waitMs`; the request is sent again every `resendMs` (0: once).
struct SearchPlan {
    int waitMs = 1000;
    int idleMs = 0;
    int resendMs = 0;
    std::function<bool()> done;
};

// What the session meets, for a caller that shows it. Every member may be empty.
struct FleetEvents {
    std::function<void(const NetReceived&)> received;  // every datagram taken in
    std::function<void(const std::string& localIp)> searchSent;
    std::function<void(const std::string& localIp, ByteView frame)> setSent;
    // While a search listens, at least every 200 ms: the modules heard so far; `ended` once
    // when it stops listening.
    std::function<void(std::size_t modules, bool ended)> searching;
};

// The endpoints could not be opened.
struct FleetOpenFailure {
    enum class Kind { None, PortBusy, Other, NoAddress } kind = Kind::None;
    int port = 0;
    std::string where;   // PortBusy: the local address whose port is held, if known
    std::string detail;  // Other: the endpoint's error
    explicit operator bool() const { return kind != Kind::None; }
};

// A search request could not be sent from every local address (an address went away).
struct FleetSearchNotSent : std::exception {
    const char* what() const noexcept override { return "search request not sent"; }
};

// Why a MAC cannot be written safely: its answers carry different values, or more answers
// came for it on one local address than searches could have drawn from one module.
struct TwinEvidence {
    enum class Kind { None, AnswersDiffer, MoreAnswers } kind = Kind::None;
    explicit operator bool() const { return kind != Kind::None; }
};

// The module a read or a single write names, after the search before writes.
struct ModuleChoice {
    std::string mac;  // 12 upper-case hex digits, or
    std::string ip;
};
struct ChoiceResult {
    enum class Kind { Found, NoMac, NoIp, IpShared, Twins } kind = Kind::Found;
    const HeardModule* module = nullptr;  // Found and Twins
    std::vector<std::string> macs;        // IpShared: the modules using the IP
    TwinEvidence twins;
};

// Why a set frame did not go out.
enum class SetSendResult { Sent, BadSetCode, NotSent };

class FleetSession {
  public:
    static constexpr int kResendMs = 300;
    // The searches before and after a write send more often: a second module with the same
    // MAC that answers late is counted sooner.
    static constexpr int kWriteResendMs = 150;
    // How much longer the search before a write listens when one answer more than requests
    // came for a MAC: time for two more requests, which a second module would answer.
    static constexpr int kTellTwinsMs = 250;

    explicit FleetSession(FleetEvents events = {});
    ~FleetSession();
    FleetSession(const FleetSession&) = delete;
    FleetSession& operator=(const FleetSession&) = delete;

    // Opens one endpoint per local address; what failed, if anything.
    FleetOpenFailure Open();

    // The local addresses searched from, in order.
    std::vector<std::string> LocalAddresses() const;

    // Forgets what was heard, then searches as `plan` says. FleetSearchNotSent when a request
    // could not go out.
    void Search(const SearchPlan& plan);

    // The search before writes to one or many modules: listens for the whole `waitMs` unless
    // `stop` says so, the request sent again every kWriteResendMs, however early modules
    // answer (a second module with the same MAC or IP may answer late); from here on the
    // answers are counted against the requests for Twins().
    void SearchBeforeWrites(int waitMs, std::function<bool()> stop = nullptr);
    // The same search, then the module chosen by `which`.
    ChoiceResult SearchBeforeWrite(const ModuleChoice& which, int waitMs);

    // Why `module` cannot be told apart from another module with its MAC (None when nothing
    // says so).
    TwinEvidence Twins(const HeardModule& module) const;
    // More answers for `mac` than searches sent.
    bool MoreAnswersThanSearches(const std::string& mac) const;
    // How far the answers for `mac` on one local address went past the requests sent and the
    // leftovers allowed, at most: above 0 for two modules; 0 where one more answer would say
    // so; below 0 otherwise.
    long ExcessAnswers(const std::string& mac) const;

    const HeardModule* ByMac(const std::string& mac) const;
    // Counts the modules for which `counts` holds, each when it is first heard (Counted()).
    void CountModules(std::function<bool(const HeardModule&)> counts) {
        counts_ = std::move(counts);
    }
    std::size_t Counted() const { return counted_; }
    // Every module heard, sorted by IP (numerically), then MAC.
    std::vector<const HeardModule*> Sorted() const;
    // The IPs the heard modules answer with, in the order of Sorted().
    std::vector<std::string> HeardIps() const;
    std::size_t Replies() const { return replies_; }
    std::size_t ModulesHeard() const { return modules_.size(); }

    // Another module heard on one of the local networks of `module` that holds the module IP
    // `want` gives it (none when the IP stays): its MAC and the local address both were heard
    // through. A module behind another local card never meets this one.
    struct IpClash {
        std::string mac, through;
    };
    std::optional<IpClash> NewIpHeld(const HeardModule& module, const TModuleParams& want) const;

    // Sends a set frame through the local address that heard the module: the block the module
    // reported with the fields of `want` that differ written in (PatchParamBlock).
    SetSendResult SendSet(const HeardModule& module, const TModuleParams& want,
                          const std::string& setCode);

    // Split: replies with this MAC carry different values (two modules share the MAC).
    // Twins: more answers for the MAC than searches sent: two modules answer with it.
    enum class Verdict { Confirmed, Unchanged, Different, Split, Twins, Silent };
    struct Verification {
        Verdict verdict = Verdict::Silent;
        TModuleParams reported;                 // what the module reported last (not with Silent)
        std::vector<std::string> answeredFrom;  // with Split and Twins: VariantIps()
        std::size_t answeredVariants = 0;       // ... and how many variants answered
    };
    // After a set: searches again (after the module's restart), each search for the whole
    // `waitMs`, until one ends with the module with `mac` reporting `want`, or `timeoutMs`
    // passed. Unchanged when it keeps reporting `before`; Twins as soon as the answers
    // counted since the session began outnumber the searches.
    Verification Verify(const std::string& mac, const TModuleParams& before,
                        const TModuleParams& want, int timeoutMs, int waitMs);

    EventLoop& Loop() { return loop_; }

    // Sends one search request from every local address, keeping what was heard
    // (FleetSearchNotSent when it could not be sent); with the hook below, a caller verifies
    // many modules with the same searches.
    void SendSearchOnce() { SendSearch(); }
    // Called with every decoded reply, after the summary took it in.
    void SetReplyHook(std::function<void(const FoundDevice&)> hook) { hook_ = std::move(hook); }

  private:
    void Listen(const SearchPlan& plan);
    void SendSearch();
    void OnDatagram(const NetReceived& r);
    void Tally(const std::string& mac, const std::string& localIp);

    FleetEvents events_;
    EventLoop loop_;
    NetSession net_;
    std::unordered_map<std::string, HeardModule> modules_;
    std::size_t replies_ = 0;
    std::function<bool(const HeardModule&)> counts_;
    std::function<void(const FoundDevice&)> hook_;
    std::size_t counted_ = 0;
    std::chrono::steady_clock::time_point lastReply_{};
    // For telling two modules with one MAC apart by counting: every search request sent in
    // this session (when, from which local address), and per MAC the replies (when, on
    // which local address). Kept only once SearchBeforeWrites ran (not for plain searches,
    // which a flood may answer).
    bool tallying_ = false;
    using Event = std::pair<std::chrono::steady_clock::time_point, std::string>;
    std::vector<Event> searchesSent_;
    std::unordered_map<std::string, std::vector<Event>> answers_;
    static constexpr std::size_t kMostAnswersKept = 4096;
};

// An address as a number, first part highest (the field keeps the last part first).
std::uint32_t IpNumberOf(const IpField& field);

}  // namespace brenik
