// The command line's LAN session: the network session on a plain event loop, a summary of the
// modules heard (one entry per MAC, with the local addresses that heard it), searches that are
// sent again until they are answered, and the set with its verification.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/args.h"
#include "core/event_loop.h"
#include "ops/net_session.h"
#include "present/texts.h"

namespace brenik::cli {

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
    // Where the variants answered from, e.g. "module IPs 10.9.0.102, 10.9.0.233", or "both
    // with module IP 10.9.0.102" when they differ in other fields only.
    std::string VariantIpsText() const;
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

class LanSession {
  public:
    static constexpr int kResendMs = 300;
    // The searches before and after a write send more often: a second module with the same
    // MAC that answers late is counted sooner.
    static constexpr int kWriteResendMs = 150;
    // How much longer the search before a write listens when one answer more than requests
    // came for a MAC: time for two more requests, which a second module would answer.
    static constexpr int kTellTwinsMs = 250;

    // Opens one endpoint per local address; CommandError saying who holds the port when it
    // is taken. `verbose`: the window's data-stream texts on stderr at the end. `progress`:
    // a running count on stderr while searching (only when stderr is a terminal).
    LanSession(bool verbose, bool progress);
    ~LanSession();
    LanSession(const LanSession&) = delete;
    LanSession& operator=(const LanSession&) = delete;

    // The local addresses searched from, in order.
    std::vector<std::string> LocalAddresses() const;
    std::string LocalAddressesText() const;

    // Forgets what was heard, then searches as `plan` says.
    void Search(const SearchPlan& plan);

    // The search that precedes every read and write of one module (read, set, reset, apply):
    // listens for the whole `waitMs`, the request sent again every kWriteResendMs, however early
    // the module answers (a second module with the same MAC or IP may answer late); nothing
    // shortens it. Then the module chosen by `which` (a MAC of 12 upper-case hex digits, or
    // an IP). CommandError when none answered, when two modules use the IP, or when two
    // modules answer for the MAC (TwinsText): a set frame names only the MAC, so every module
    // with it would take the set.
    struct ModuleChoice {
        std::string mac;  // or
        std::string ip;
    };
    const HeardModule& SearchBeforeWrite(const ModuleChoice& which, int waitMs);
    // The same search before writes to many modules (a plan), without choosing one: the whole
    // `waitMs` unless `stop` says so (Ctrl-C); the answers counted for TwinsText from here on.
    void SearchBeforeWrites(int waitMs, std::function<bool()> stop = nullptr);
    // Why `module` cannot be told apart from another module with its MAC: its replies carry
    // different values, or more replies came for its MAC on one local address than search
    // requests that could have reached it were sent in this session (each module answers each
    // request once), beyond what answers left by an earlier command explain. "" when nothing
    // says so.
    std::string TwinsText(const HeardModule& module) const;
    // The counting part of TwinsText: more answers for `mac` than searches sent.
    bool MoreAnswersThanSearches(const std::string& mac) const;
    // How far the answers for `mac` on one local address went past the requests sent
    // and the leftovers allowed, at most: above 0 for two modules; 0 where one more answer
    // would say so; below 0 otherwise.
    long ExcessAnswers(const std::string& mac) const;

    const HeardModule* ByMac(const std::string& mac) const;
    // Counts the modules for which `counts` holds, each when it is first heard (Counted()).
    void CountModules(std::function<bool(const HeardModule&)> counts) {
        counts_ = std::move(counts);
    }
    std::size_t Counted() const { return counted_; }
    // Every module heard, sorted by IP (numerically), then MAC.
    std::vector<const HeardModule*> Sorted() const;
    std::size_t Replies() const { return replies_; }

    // Sends a set frame through the local address that heard the module: the block the module
    // reported with the fields of `want` that differ written in (PatchParamBlock). CommandError
    // when nothing went out.
    void SendSet(const HeardModule& module, const TModuleParams& want, const std::string& setCode);

    // Split: replies with this MAC carry different values (two modules share the MAC).
    // Twins: more answers for the MAC than searches sent: two modules answer with it.
    enum class Verdict { Confirmed, Unchanged, Different, Split, Twins, Silent };
    struct Verification {
        Verdict verdict = Verdict::Silent;
        TModuleParams reported;    // what the module reported last (not with Silent)
        std::string answeredFrom;  // with Split: the module IPs of the different answers
    };
    // After a set: searches again (after the module's restart), each search for the whole
    // `waitMs`, until one ends with the module with `mac` reporting `want`, or `timeoutMs`
    // passed. Unchanged when it keeps reporting `before`; Twins as soon as the answers
    // counted since the session began outnumber the searches.
    Verification Verify(const std::string& mac, const TModuleParams& before,
                        const TModuleParams& want, int timeoutMs, int waitMs);

    EventLoop& Loop() { return loop_; }

    // Sends one search request from every local address, keeping what was heard (CommandError
    // when it could not be sent); with the hook below, a caller verifies many modules with
    // the same searches.
    void SendSearchOnce() { SendSearch(); }
    // Called with every decoded reply, after the summary took it in.
    void SetReplyHook(std::function<void(const FoundDevice&)> hook) { hook_ = std::move(hook); }

  private:
    // The search loop of Search, keeping what was heard before.
    void Listen(const SearchPlan& plan);
    void SendSearch();
    void OnDatagram(const NetReceived& r);
    void Tally(const std::string& mac, const std::string& localIp);
    void Progress(bool final);

    bool verbose_, progress_;
    TLangList lang_;
    Texts texts_;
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
    // which local address). Kept only once SearchBeforeWrite ran (not for plain searches,
    // which a flood may answer).
    bool tallying_ = false;
    using Event = std::pair<std::chrono::steady_clock::time_point, std::string>;
    std::vector<Event> searchesSent_;
    std::unordered_map<std::string, std::vector<Event>> answers_;
    static constexpr std::size_t kMostAnswersKept = 4096;
    std::vector<std::string> stream_;  // --verbose only
    bool progressShown_ = false;
};

// An address as a number, first part highest (the field keeps the last part first).
std::uint32_t IpNumberOf(const IpField& field);

// The set code of network set frames: --set-code, --set-code-file, or [System] SetCode of the
// settings file (--settings FILE, or the one the window uses). At most one of the three may be
// given, and a file given must hold a valid code (UsageError naming the file); only the
// window's own file falls back to the factory code, as the window does.
std::string ResolveSetCode(const Args& args);
// The window's settings file as the command line finds it.
std::string WindowSettingsPath();

}  // namespace brenik::cli
