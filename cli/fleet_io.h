// brenikctl over the fleet engine (ops/fleet_session.h): the session opened with the command
// line's messages, the data stream of --verbose kept and printed on stderr at the end, a running
// count on stderr while searching (a terminal only), and the texts of what the engine reports.
#pragma once

#include <string>
#include <vector>

#include "core/args.h"
#include "ops/fleet_session.h"
#include "present/texts.h"

namespace brenik::cli {

class CtlFleet {
  public:
    // Opens one endpoint per local address; CommandError saying who holds the port when it is
    // taken. `verbose`: the window's data-stream texts on stderr at the end. `progress`: a
    // running count on stderr while searching (only when stderr is a terminal).
    CtlFleet(bool verbose, bool progress);
    ~CtlFleet();
    CtlFleet(const CtlFleet&) = delete;
    CtlFleet& operator=(const CtlFleet&) = delete;

    FleetSession& Session() { return session_; }
    std::string LocalAddressesText() const;

    // The engine's searches, a request that could not go out as CommandError.
    void Search(const SearchPlan& plan);
    // The search before a write, then the module `which` names; CommandError when none
    // answered, when two modules use the IP, or when two modules answer for the MAC.
    const HeardModule& SearchBeforeWrite(const ModuleChoice& which, int waitMs);
    FleetSession::Verification Verify(const std::string& mac, const TModuleParams& before,
                                      const TModuleParams& want, int timeoutMs, int waitMs);
    // Why `module` cannot be told apart from another module with its MAC; "" when nothing
    // says so.
    std::string TwinsText(const HeardModule& module) const;
    // The message of a search request that could not go out.
    std::string SearchNotSentText() const;

  private:
    bool verbose_, progress_;
    bool progressShown_ = false;
    TLangList lang_;
    Texts texts_;
    std::vector<std::string> stream_;  // --verbose only
    FleetSession session_;
};

// The text of the twin evidence about `module`; "" for none.
std::string TwinsText(const HeardModule& module, TwinEvidence evidence);

// Where the variants of a MAC answered from, e.g. "module IPs 10.9.0.102, 10.9.0.233", or
// "both with module IP 10.9.0.102" when they differ in other fields only.
std::string VariantIpsText(const HeardModule& module);
std::string VariantIpsText(const std::vector<std::string>& ips, std::size_t variants);

// The set code of network set frames: --set-code, --set-code-file, or [System] SetCode of the
// settings file (--settings FILE, or the one the window uses). At most one of the three may be
// given, and a file given must hold a valid code (UsageError naming the file); only the
// window's own file falls back to the factory code, as the window does.
std::string ResolveSetCode(const Args& args);
// The window's settings file as the command line finds it.
std::string WindowSettingsPath();

}  // namespace brenik::cli
