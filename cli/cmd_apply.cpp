// brenikctl apply: the fleet engine (ops/fleet_apply.h) carries out the plan; this prints its
// rows' verdicts in the order they are carried out, the summary, and turns the outcome into
// the exit code.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/fleet_io.h"
#include "cli/program_io.h"
#include "core/args.h"
#include "core/paths.h"
#include "ops/fleet_apply.h"
#include "ops/new_ip_probe.h"
#include "ops/param_values.h"
#include "ops/plan.h"

namespace brenik::cli {

namespace {

using Clock = std::chrono::steady_clock;

// The upper bound shared by --wait and --verify-timeout: 600000 ms, ten minutes. Values outside a
// range are handled by Args::GetInt, not here.
constexpr long kMaxWaitMs = 600000;
// The lower bound for --verify-timeout. --wait has its own lower bound of 1 ms, passed directly
// where it is read.
constexpr long kMinVerifyMs = 1000;

const char* kApplyHelp =
    "Usage: brenikctl apply PLAN [--dry-run] [--no-verify | --verify-timeout MS] [--wait MS]\n"
    "                       [--keep-going] [--parallel N] [--any-baud] [--allow-ip-in-use]\n"
    "                       [set code options] [--verbose]\n"
    "Carries out a plan of changes: one search for every module (the whole --wait), then\n"
    "the sets in batches, each module verified by the searches sent meanwhile: the first\n"
    "module alone, then 16, then up to 256 at once, a batch growing only while every\n"
    "module of the one before took its set; one result line per row, in the order the rows\n"
    "are carried out, then a summary.\n"
    "A plan is CSV or JSON, one row per MAC with the fields to change:\n"
    "  CSV:  what 'brenikctl search --format csv --long' writes, edited, is a plan: a header\n"
    "        line of 'mac' and fields (JSON keys or option names), one line per module; an\n"
    "        empty cell changes nothing; lines starting with # are skipped. The columns ip,\n"
    "        version and local_ips are not set: ip holds the address the module had when\n"
    "        exported (module_ip gives it a new one). A row that leaves its module at\n"
    "        another address than its ip is a plan error (exit 2, nothing sent), as is a\n"
    "        plan already carried out that moved modules (export again); a row with\n"
    "        something to change whose module answers with another ip or version than it\n"
    "        expects fails. UTF-8 (with or without byte-order mark), UTF-16, CRLF and ';'\n"
    "        as separator are read, as spreadsheet programs save them\n"
    "  JSON: [{\"mac\":\"0242540000a1\",\"module_ip\":\"10.71.1.21\"}, ...] with the values\n"
    "        typed as 'brenikctl read --json' prints them (\"dest_port\":4001, \"rs485\":true)\n"
    "Every row is checked before anything is sent: one row per MAC, no module_ip for two\n"
    "modules, every value sane, every CSV line as many cells as the header has columns.\n"
    "Rows that move module IPs among the plan's own modules are carried out in an order in\n"
    "which no row takes an IP still in use; when they take each other's IPs in a ring, the\n"
    "plan is refused and nothing is sent.\n"
    "  --dry-run      search and show each module's changes and frame, in the order and with\n"
    "                 the verdicts of the real run; send nothing. It cannot tell whether the\n"
    "                 modules take the set code\n"
    "  --no-verify    do not search again after the sets: rows count as sent, not confirmed\n"
    "  --verify-timeout MS  how long verifying one module may take (1000..600000, default 8000)\n"
    "  --wait MS      how long the search listens (default 1000)\n"
    "  --keep-going   go on after a module did not take its set (without it no new row is\n"
    "                 sent then: a wrong set code makes every write fail); the batches\n"
    "                 grow whatever happened\n"
    "  --parallel N   at most N modules at once (1..256, default 256; 1: one at a time)\n"
    "  --any-baud     take any baud rate above 0, not only the standard rates\n"
    "  --allow-ip-in-use  give rows their new module IPs even when another host on the link\n"
    "                 answers for them (without it, every new IP is probed first, all at once,\n"
    "                 ARP and echo for up to 300 ms, and a row whose IP is answered fails)\n"
    "  --set-code CODE | --set-code-file FILE | --settings FILE   as for 'brenikctl set'\n"
    "When standard output is not a terminal, the result lines go to standard error as well.\n"
    "Exit codes: 0 every row done (or nothing to change), 1 some failed or were not tried\n"
    "(named in the summary), 2 usage error, 4 every row done or sent, some sent and not\n"
    "confirmed (--no-verify), 130 interrupted (Ctrl-C; says which modules were in progress).\n\n"
    "Example (plan.csv):\n"
    "  mac,module_ip,dest_port\n"
    "  02:42:54:00:0a:01,10.71.1.21,4001\n"
    "  02:42:54:00:0a:02,10.71.1.22,4001\n"
    "  brenikctl apply plan.csv --dry-run && brenikctl apply plan.csv\n";

// Written only by OnInterrupt. It is read by the engine's cancelled callback and again after the
// run, so a Ctrl-C arriving after PlanRun::Run returned still makes the exit code 130.
volatile std::sig_atomic_t gInterrupted = 0;
// Only sets the flag, since a signal handler may do little else. It is registered in CmdApply
// through OnUserInterrupt, just before the run starts.
extern "C" void OnInterrupt(int) {
    gInterrupted = 1;
}

// Result lines on standard output; also on standard error when standard output is not a
// terminal (a log file) and standard error is another file. A progress line on standard
// error when it is a terminal.
class Report {
  public:
    // Both choices are fixed once at construction. Mirroring needs standard output to be a
    // non-terminal that is not the same file as standard error, so a shared log never gets each
    // line twice.
    Report() {
        mirror_ = !OutputIsTerminal() && !OutputAndErrorAreOneFile();
        progress_ = IsTerminal(StdStream::Err);
    }
    // Clear runs first so a progress line on the terminal is erased before a result line is
    // written. Standard output is flushed for each line, so a log file holds every result as soon
    // as it is printed.
    void Line(const std::string& text) {
        Clear();
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
        if (mirror_) std::fputs(text.c_str(), stderr);
    }
    // Warnings go to standard error only and are never mirrored. Clearing first keeps them from
    // being appended to a half-drawn progress line.
    void Warning(const std::string& text) {
        Clear();
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    // The carriage return with ESC [K erases the current terminal line, so each progress text
    // overwrites the last. No newline is written, and shown_ records that a line is on screen for
    // Clear.
    void Progress(const std::string& text) {
        if (!progress_) return;
        std::fprintf(stderr, "\r\033[K%s", text.c_str());
        shown_ = true;
    }
    // Writes nothing when no progress line is showing, so callers may call it freely before any
    // output.
    void Clear() {
        if (shown_) std::fputs("\r\033[K", stderr);
        shown_ = false;
    }

  private:
    // shown_ is true only between a Progress call and the next Clear. Both Line and Warning reset
    // it through Clear.
    bool mirror_ = false, progress_ = false, shown_ = false;
};

// The verdicts the result lines and the summary count.
enum class Verdict { Pending, Done, Sent, Nothing, WouldChange, Failed, NotTried };

// The order of the tests matters. A row that has not ended is Pending whatever its reason, and
// RowFailed outranks every reason. The default case covers RowReason::None: an ended row counts as
// Done only in state Verified, otherwise it stays Pending. For example, an ended row with reason
// Stopped counts as NotTried.
Verdict VerdictOf(const FleetRow& r) {
    if (!r.ended) return Verdict::Pending;
    if (RowFailed(r)) return Verdict::Failed;
    switch (r.reason) {
        case RowReason::NothingToChange:
            return Verdict::Nothing;
        case RowReason::WouldChange:
            return Verdict::WouldChange;
        case RowReason::NotVerified:
            return Verdict::Sent;
        case RowReason::Stopped:
        case RowReason::Interrupted:
            return Verdict::NotTried;
        default:
            return r.state == RowState::Verified ? Verdict::Done : Verdict::Pending;
    }
}

// Drives one apply run. It turns the options into ApplyOptions, hooks its printing into the
// engine's events, and maps the outcome to messages and an exit code. lan_ and run_ point at
// objects local to Run, so every member that uses them works only while Run is executing.
class Apply {
  public:
    // plan_ is a reference, so the caller's plan vector must outlive this object, as it does in
    // CmdApply.
    Apply(const std::vector<PlanRow>& plan, const Args& args)
        : plan_(plan), verbose_(args.Has("verbose")), allowIpInUse_(args.Has("allow-ip-in-use")) {
        options_.dryRun = args.Has("dry-run");
        options_.verify = !args.Has("no-verify");
        options_.keepGoing = args.Has("keep-going");
        options_.anyBaud = args.Has("any-baud");
        // Each GetInt call passes a default and an inclusive range: --wait defaults to 1000 within
        // 1..kMaxWaitMs, and --verify-timeout to 8000 within kMinVerifyMs..kMaxWaitMs.
        options_.waitMs = static_cast<int>(args.GetInt("wait", 1000, 1, kMaxWaitMs));
        options_.verifyMs =
            static_cast<int>(args.GetInt("verify-timeout", 8000, kMinVerifyMs, kMaxWaitMs));
        // --parallel defaults to ApplyOptions::kMostParallel, which is also its upper bound, and
        // is at least 1.
        options_.parallel = static_cast<std::size_t>(
            args.GetInt("parallel", static_cast<long>(ApplyOptions::kMostParallel), 1,
                        static_cast<long>(ApplyOptions::kMostParallel)));
        // The set code is taken from --set-code, --set-code-file or --settings, through
        // ResolveSetCode.
        options_.setCode = ResolveSetCode(args);
    }

    int Run() {
        // The engine's callbacks reach lan and run only through lan_ and run_. Those pointers are
        // valid only until Run returns, which is why both objects live on this stack frame.
        CtlFleet lan(verbose_, true);
        lan_ = &lan;
        ApplyEvents events;
        // Each of a row's warnings is printed as its own line, prefixed with the row's label.
        events.warned = [this](const FleetRow& r) {
            for (const auto& w : r.warnings) report_.Warning(Label(r) + ": warning: " + w);
        };
        // Called whenever a row ends; PrintEnded decides which lines can be printed yet.
        events.ended = [this] { PrintEnded(); };
        events.progress = [this](std::size_t ended, std::size_t inFlight) {
            report_.Progress("Applying... " + std::to_string(ended) + " of " +
                             std::to_string(plan_.size()) + " ended, " + std::to_string(inFlight) +
                             " in progress");
        };
        // Polled by the engine. It is true once Ctrl-C has set gInterrupted.
        events.cancelled = [] { return gInterrupted != 0; };
        if (!allowIpInUse_) {
            // Asked while the search listens; the answers wait for the checks after it.
            std::vector<std::string> newIps;
            // Every row's new module IPs are collected before the search starts, so
            // AddressProbeAhead is given the full list in one go.
            for (const PlanRow& row : plan_)
                for (std::string& ip : NewModuleIps(row.edits)) newIps.push_back(std::move(ip));
            ahead_.emplace(newIps);
            // Installed only without --allow-ip-in-use, so the engine asks for the probe only when
            // ahead_ is engaged.
            events.checkNewIps = [this](const std::vector<NewIpQuery>& q) {
                return ProbeQueries(q);
            };
        }
        PlanRun run(lan.Session(), plan_, options_, events);
        run_ = &run;
        ApplyResult result;
        // A search that could not be sent becomes a CommandError, carrying the fleet's own
        // explanation.
        try {
            result = run.Run();
        } catch (const FleetSearchNotSent&) {
            throw CommandError(lan.SearchNotSentText());
        }
        // Only Carried goes on to the result lines. CancelledInSearch returns 130 with no summary.
        // An edited ip column is a usage error (exit 2). A ring of IP moves is a command error. In
        // the last two cases nothing has been sent.
        switch (result.kind) {
            case ApplyResult::Kind::CancelledInSearch:
                report_.Line("Interrupted during the search; nothing was sent.\n");
                return 130;
            case ApplyResult::Kind::IpColumnEdited:
                throw UsageError(IpColumnText(result.rows));
            case ApplyResult::Kind::Ring:
                throw CommandError(RingText(result.rows));
            case ApplyResult::Kind::Carried:
                break;
        }
        // The stopped message is printed only on a real run that was not interrupted. A dry run
        // sends nothing, so no module can refuse its set.
        if (result.cancelled) {
            Interrupted(result);
        } else if (!options_.dryRun) {
            report_.Clear();
            if (result.stopped)
                report_.Line("Stopped: module " + result.stoppedBy +
                             " did not take its set (a wrong set code is the usual cause, and "
                             "then every write fails); " +
                             std::to_string(Count(Verdict::NotTried)) +
                             " row(s) not tried. --keep-going tries every row.\n");
        }
        // The summary is still printed on an interrupt, but its exit code is replaced by 130.
        if (gInterrupted != 0) {
            Summary();
            return 130;
        }
        return Summary();
    }

  private:
    // Valid only while run_ is set, that is, during Run.
    const std::vector<FleetRow>& Rows() const { return run_->Rows(); }

    // The link probe of the rows' new IPs (after every other check, dry runs too): a row whose
    // IP another host answers for is refused; the probe's notes go to --verbose.
    std::vector<NewIpRefusal> ProbeQueries(const std::vector<NewIpQuery>& queries) {
        // rows is built in the order of queries, so rows[i], probe.rows[i] and queries[i] all
        // describe the same row. The old address given is the module's current IP from the search.
        std::vector<NewIpRow> rows;
        for (const NewIpQuery& q : queries)
            rows.push_back({q.mac, run_->Rows()[q.row].module->Ip(), q.newIp, q.localIp});
        // The IPs the session has already heard are passed along with the rows to
        // AddressProbeAhead::Probe.
        const NewIpProbe probe = ahead_->Probe(rows, lan_->Session().HeardIps());
        if (!probe.cannotRun.empty()) report_.Warning(NewIpCannotRunText(probe.cannotRun));
        std::vector<NewIpRefusal> refused;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // A non-empty refusal text refuses the row. Otherwise the probe's note is shown only
            // with --verbose.
            if (std::string why = NewIpRefusalText(rows[i], probe.rows[i]); !why.empty())
                refused.push_back({queries[i].row, why});
            else if (verbose_)
                report_.Warning(Label(run_->Rows()[queries[i].row]) + ": " +
                                NewIpNote(rows[i], probe.rows[i]));
        }
        return refused;
    }

    static std::string Label(const FleetRow& r) {
        return "Module " + r.plan->mac + (r.module ? " (" + r.module->Ip() + ")" : "");
    }

    // One line per row whose module answers at an address other than the ip column, naming both
    // addresses. This text becomes the UsageError message.
    std::string IpColumnText(const std::vector<std::size_t>& rows) const {
        std::string text;
        for (std::size_t i : rows) {
            const FleetRow& r = Rows()[i];
            const std::string ip = r.module->Ip();
            text += "\n    " + r.plan->where + ": " + r.plan->mac + " answers at " + ip +
                    ", the ip column says " + r.plan->expectIp +
                    ": the ip column holds the address the module had when exported (" + ip +
                    "); to give it a new address, edit module_ip (a plan already carried out: "
                    "export the modules again)";
        }
        return "the plan cannot be carried out as written:" + text + "\nNothing was sent";
    }

    // One line per row of the ring, showing the IP it leaves and the IP it takes.
    std::string RingText(const std::vector<std::size_t>& rows) const {
        std::string ring;
        for (std::size_t i : rows) {
            const FleetRow& r = Rows()[i];
            ring += "\n    " + r.plan->where + ": " + r.plan->mac + " " + DottedIp(r.from) +
                    " -> " + DottedIp(r.to);
        }
        return "the plan cannot be carried out in any order: these rows take each other's "
               "module IPs in a ring, so one of them would always take an IP still in use:" +
               ring + "\nNothing was sent. Move one of them to a free IP first (a row of its own)";
    }

    // What follows "Module X (ip): " on a row's line.
    std::string Text(const FleetRow& r) const {
        // via is the local address the module was reached through, or empty when no module
        // answered.
        const std::string via = r.module ? r.module->Last.LocalIp : std::string();
        // A negative holder means no plan row holds the IP.
        const FleetRow* holder =
            r.holder >= 0 ? &Rows()[static_cast<std::size_t>(r.holder)] : nullptr;
        std::string changes;
        // Each change is indented on its own line; only the dry-run text uses this.
        for (const auto& c : r.changes) changes += "    " + c + "\n";
        switch (r.reason) {
            case RowReason::None:
                return "done. Verified: a new search shows every value written (" +
                       std::to_string(r.changes.size()) + " change(s), through " + via + ").";
            case RowReason::NothingToChange:
                return "nothing to change; nothing sent.";
            case RowReason::WouldChange:
                // The planned set frame is shown as hex, or as "(none)" when the engine built no
                // frame.
                return "would change (through " + via + "):\n" + changes + "    frame: " +
                       (r.frame.empty() ? std::string("(none)") : BytesToHexText(r.frame));
            case RowReason::NotVerified:
                return "sent through " + via + ", not confirmed (--no-verify; " +
                       std::to_string(r.changes.size()) + " change(s)).";
            case RowReason::NoModule:
                return "FAILED: no module with this MAC was among the " +
                       std::to_string(run_->ModulesHeard()) + " module(s) that answered within " +
                       std::to_string(options_.waitMs) + " ms (searched from " +
                       lan_->LocalAddressesText() + "); a mistyped MAC, or the module is off";
            case RowReason::Twins:
                return "FAILED: " + TwinsText(*r.module, r.twins);
            case RowReason::ExpectIp:
                return "FAILED: the plan (" + r.plan->where + ") expects it at IP " +
                       r.plan->expectIp + ", but it answers with " + r.module->Ip() +
                       "; nothing sent. Export the modules again and edit that";
            case RowReason::ExpectVersion:
                return "FAILED: the plan (" + r.plan->where + ") expects version " +
                       r.plan->expectVersion + ", but it answers with " +
                       r.module->Last.Decoded.VersionText() + "; nothing sent";
            case RowReason::Address:
                return "FAILED: " + r.detail + "; nothing sent";
            case RowReason::IpTaken: {
                // Three wordings, depending on who holds the IP: a module outside the plan, a plan
                // row that fails, or a plan row that leaves its module at that IP.
                const std::string whose =
                    holder == nullptr ? ", which is not in the plan"
                    : r.holderFailed
                        ? ", whose row (" + holder->plan->where + ") fails"
                        : ", which the plan leaves at that IP (" + holder->plan->where + ")";
                return "FAILED: module IP " + DottedIp(r.to) + " is already used by module " +
                       r.otherMac + whose + ", on the same local network (through " + r.through +
                       "); nothing sent. Give one of them another IP";
            }
            case RowReason::IpInUse:
                return "FAILED: " + r.detail +
                       "; nothing sent (--allow-ip-in-use writes it anyway)";
            case RowReason::Blocked:
                return "FAILED: not sent: module IP " + DottedIp(r.to) +
                       " is still used by module " + holder->plan->mac + " (" +
                       holder->plan->where + "), whose change " +
                       (r.holderFailed ? "failed" : "was not tried");
            case RowReason::BadSetCode:
                return "FAILED: the set code must be six characters";
            case RowReason::SetNotSent:
                return "FAILED: the set frame could not be sent through " + via +
                       " (the address may have changed)";
            case RowReason::Stopped:
                return "not tried (stopped; see below).";
            case RowReason::Interrupted:
                // A row whose frame was already sent has an unknown state. One still waiting was
                // never sent.
                return r.state == RowState::Sent ? "INTERRUPTED" : "not sent (interrupted).";
            case RowReason::Split:
                return "FAILED: after the set, modules answer with MAC " + r.plan->mac +
                       " and different values: two modules share this MAC and at least one did "
                       "not take the set as written";
            case RowReason::TwinsTookSet:
                return "FAILED: two modules took this set: more answers came for MAC " +
                       r.plan->mac + " than searches were sent; give one of them another MAC";
            case RowReason::OldValues:
                return "FAILED: the module answers with its old values: it did not take the set. "
                       "Likely causes: a wrong set code (see --set-code, or [System] SetCode of "
                       "the settings file), or another module with the same MAC answered";
            case RowReason::OldValuesLate:
                return "FAILED: the module answers with its old values: it did not take the set "
                       "(a wrong set code is the usual cause)";
            case RowReason::OtherValues: {
                std::string diff;
                for (const auto& c : DescribeChanges(r.want, r.reported)) diff += "\n    " + c;
                return "FAILED: the module reports other values than were written (written -> "
                       "reported):" +
                       diff;
            }
            case RowReason::Silent:
                return "FAILED: the module did not answer within " +
                       std::to_string(options_.verifyMs) +
                       " ms after the set; its state is unknown";
        }
        // Reached only for a reason not handled above, which yields an empty text.
        return {};
    }

    // The rows' lines in the order the rows are carried out, each once it and every row before
    // it have ended (rows cut short by an interrupt are named apart).
    void PrintEnded() {
        // resize keeps the existing flags, so rows printed by earlier calls stay marked; new
        // entries start as false.
        printed_.resize(Rows().size(), false);
        // Walks the engine's order and stops at the first row that is still running or was
        // interrupted. A row that ends early therefore waits for every row before it. With order
        // [2, 0, 1], if row 0 ends first nothing is printed; once row 2 ends, both 2 and 0 are
        // printed.
        for (std::size_t i : run_->Order()) {
            if (printed_[i]) continue;
            const FleetRow& r = Rows()[i];
            // Interrupted rows are never printed here. Interrupted lists the in-flight ones on
            // their own, and rows after them in the order stay unprinted.
            if (!r.ended || r.reason == RowReason::Interrupted) return;
            report_.Line(Label(r) + ": " + Text(r) + "\n");
            printed_[i] = true;
        }
    }

    // First prints every ended row that can still be printed in order. Then each in-flight row,
    // with the milliseconds elapsed since its frame was sent, and finally a count line.
    void Interrupted(const ApplyResult& result) {
        report_.Clear();
        PrintEnded();
        for (std::size_t i : result.inFlight) {
            const FleetRow& r = Rows()[i];
            report_.Line(Label(r) + ": INTERRUPTED: its set frame was sent " +
                         std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            Clock::now() - r.sentAt)
                                            .count()) +
                         " ms ago and not yet verified; its state is unknown (search again).\n");
        }
        report_.Line("Interrupted (Ctrl-C): " + std::to_string(result.inFlight.size()) +
                     " module(s) in progress (named above), " +
                     std::to_string(Count(Verdict::NotTried)) + " row(s) not sent.\n");
    }

    // Adds each comparison result, since a bool counts as 0 or 1.
    int Count(Verdict v) const {
        int n = 0;
        for (const FleetRow& r : Rows()) n += VerdictOf(r) == v;
        return n;
    }

    // The failed MACs are joined by single spaces for the summary line. Any failed or untried row
    // gives kExitFailed. Otherwise any row sent but not confirmed gives kExitSent, and only then
    // does kExitOk apply. For example, 2 rows done and 1 sent with --no-verify returns kExitSent.
    int Summary() {
        std::string failed;
        for (const FleetRow& r : Rows())
            if (VerdictOf(r) == Verdict::Failed)
                failed += (failed.empty() ? "" : " ") + r.plan->mac;
        const int nFailed = Count(Verdict::Failed), notTried = Count(Verdict::NotTried),
                  sent = Count(Verdict::Sent);
        std::string s = "Summary: " + std::to_string(Rows().size()) + " module(s) in the plan: ";
        // A dry run counts WouldChange rows where a real run counts Done.
        if (options_.dryRun)
            s += std::to_string(Count(Verdict::WouldChange)) + " to change, ";
        else
            s += std::to_string(Count(Verdict::Done)) + " done, ";
        // The sent-but-not-confirmed count appears only on a real run with --no-verify, the only
        // case that produces Sent rows.
        if (!options_.dryRun && !options_.verify)
            s += std::to_string(sent) + " sent, not confirmed, ";
        s += std::to_string(Count(Verdict::Nothing)) + " with nothing to change, ";
        if (notTried > 0) s += std::to_string(notTried) + " not tried, ";
        s += std::to_string(nFailed) + " failed" + (failed.empty() ? "." : ": " + failed) + "\n";
        if (options_.dryRun)
            s += "A dry run sends nothing, so it cannot tell whether the modules take the set "
                 "code: a wrong set code is the one failure it cannot predict.\n";
        report_.Line(s);
        if (nFailed > 0 || notTried > 0) return kExitFailed;
        return sent > 0 ? kExitSent : kExitOk;
    }

    const std::vector<PlanRow>& plan_;
    bool verbose_, allowIpInUse_;
    // Engaged only without --allow-ip-in-use. It is built in Run from the plan's new module IPs.
    std::optional<AddressProbeAhead> ahead_;
    ApplyOptions options_;
    CtlFleet* lan_ = nullptr;
    PlanRun* run_ = nullptr;
    // Indexed by row index, not by position in the order.
    std::vector<bool> printed_;
    Report report_;
};

}  // namespace

int CmdApply(const Words& words) {
    // Help is checked before the options are parsed, so it works even with options that would be
    // refused.
    if (WantsHelp(words)) {
        std::fputs(kApplyHelp, stdout);
        return kExitOk;
    }
    // The table lists each accepted option and whether it takes a value.
    Args args(words, {{"dry-run", false},
                      {"no-verify", false},
                      {"verify-timeout", true},
                      {"wait", true},
                      {"keep-going", false},
                      {"parallel", true},
                      {"any-baud", false},
                      {"allow-ip-in-use", false},
                      {"verbose", false},
                      {"set-code", true},
                      {"set-code-file", true},
                      {"settings", true}});
    if (args.Positional().size() != 1) throw UsageError("needs one PLAN file");
    // --no-verify and --verify-timeout are refused together.
    args.RefuseTogether("no-verify", "verify-timeout");
    args.RefuseStandardInputTwice();
    const std::string path = args.Positional().front();
    // The plan is read, converted to UTF-8 and parsed before anything touches the network. Any
    // plan error is thrown here, before a search is sent.
    const std::vector<PlanRow> plan =
        ParsePlan(PlanTextAsUtf8(ReadOptionFile(path, "", true), path), path);
    Apply apply(plan, args);  // checks the remaining options
    // The handler is registered only after the plan and options are accepted, just before the run.
    OnUserInterrupt(OnInterrupt);
    return apply.Run();
}

}  // namespace brenik::cli
