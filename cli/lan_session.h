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
    // The module IPs of the variants, e.g. "10.9.0.102, 10.9.0.233".
    std::string VariantIpsText() const;
};

// Why nothing is read from or written to a MAC that answers with different values.
std::string SplitMacText(const HeardModule& m);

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
    // How long a search for one module goes on after the first answer, to hear a second
    // module answering with the same MAC or IP.
    static constexpr int kSecondAnswerMs = 500;

    // Searches (sent again every kResendMs) until the module is heard, and kSecondAnswerMs
    // more, or until `waitMs` passed.
    const HeardModule* FindByMac(const std::string& mac, int waitMs);
    // Searches until a module with that IP is heard, and kSecondAnswerMs more; every module
    // heard with that IP.
    std::vector<const HeardModule*> FindByIp(const std::string& ip, int waitMs);

    const HeardModule* ByMac(const std::string& mac) const;
    // Counts the modules for which `counts` holds, each when it is first heard (Counted()).
    void CountModules(std::function<bool(const HeardModule&)> counts) {
        counts_ = std::move(counts);
    }
    std::size_t Counted() const { return counted_; }
    // Every module heard, sorted by IP (numerically), then MAC.
    std::vector<const HeardModule*> Sorted() const;
    std::size_t Replies() const { return replies_; }

    // Sends a set frame through the local address that heard the module. CommandError when
    // nothing went out.
    void SendSet(const HeardModule& module, const TModuleParams& want, const std::string& setCode);

    // Split: replies with this MAC carry different values (two modules share the MAC).
    enum class Verdict { Confirmed, Unchanged, Different, Split, Silent };
    struct Verification {
        Verdict verdict = Verdict::Silent;
        TModuleParams reported;    // what the module reported last (not with Silent)
        std::string answeredFrom;  // with Split: the module IPs of the different answers
    };
    // After a set: searches again (after the module's restart) until the module with `mac`
    // reports `want`, or `timeoutMs` passed. Unchanged when it keeps reporting `before`.
    Verification Verify(const std::string& mac, const TModuleParams& before,
                        const TModuleParams& want, int timeoutMs);

    EventLoop& Loop() { return loop_; }

    // Sends one search request from every local address, keeping what was heard (CommandError
    // when it could not be sent); with the hook below, a caller verifies many modules with
    // the same searches.
    void SendSearchOnce() { SendSearch(); }
    // Called with every decoded reply, after the summary took it in.
    void SetReplyHook(std::function<void(const FoundDevice&)> hook) { hook_ = std::move(hook); }

  private:
    void SendSearch();
    void OnDatagram(const NetReceived& r);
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
