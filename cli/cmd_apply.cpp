// brenikctl apply: a plan of changes carried out over the LAN. One search (the whole --wait)
// finds every module; each row is checked against what its module reported, the rows are
// ordered so that no row takes an IP that a module moved later still holds, and the modules
// are set with up to kInFlight at once, verified with the searches sent meanwhile. The dry run
// goes through the same checks, in the same order, and stops short of sending.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/lan_session.h"
#include "cli/param_values.h"
#include "cli/plan.h"
#include "cli/program_io.h"
#include "core/args.h"
#include "core/paths.h"
#include "ops/new_ip_probe.h"

namespace brenik::cli {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kInFlight = 8;  // modules set and verified at once (different MACs)
constexpr long kMaxWaitMs = 600000;
constexpr long kMinVerifyMs = 1000;
constexpr int kUnchangedMs = 2500;  // old values this long after a set: not taken

const char* kApplyHelp =
    "Usage: brenikctl apply PLAN [--dry-run] [--no-verify | --verify-timeout MS] [--wait MS]\n"
    "                       [--keep-going] [--any-baud] [--allow-ip-in-use] [set code options]\n"
    "                       [--verbose]\n"
    "Carries out a plan of changes: one search for every module (the whole --wait), then\n"
    "the sets, up to 8 modules at once, each verified by the searches sent meanwhile; one\n"
    "result line per row, in the order the rows are carried out, then a summary.\n"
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
    "                 sent then: a wrong set code makes every write fail)\n"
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

volatile std::sig_atomic_t gInterrupted = 0;
extern "C" void OnInterrupt(int) {
    gInterrupted = 1;
}

// Result lines on standard output; also on standard error when standard output is not a
// terminal (a log file) and standard error is another file. A progress line on standard
// error when it is a terminal.
class Report {
  public:
    Report() {
        mirror_ = !OutputIsTerminal() && !OutputAndErrorAreOneFile();
        progress_ = IsTerminal(StdStream::Err);
    }
    void Line(const std::string& text) {
        Clear();
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
        if (mirror_) std::fputs(text.c_str(), stderr);
    }
    void Warning(const std::string& text) {
        Clear();
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    void Progress(const std::string& text) {
        if (!progress_) return;
        std::fprintf(stderr, "\r\033[K%s", text.c_str());
        shown_ = true;
    }
    void Clear() {
        if (shown_) std::fputs("\r\033[K", stderr);
        shown_ = false;
    }

  private:
    bool mirror_ = false, progress_ = false, shown_ = false;
};

enum class Verdict { Pending, Done, Sent, Nothing, WouldChange, Failed, NotTried };

struct Row {
    const PlanRow* plan = nullptr;
    std::optional<HeardModule> module;  // as the search heard it
    TModuleParams before{}, want{};
    std::vector<std::string> changes;
    std::uint32_t from = 0, to = 0;  // module IP now and the one the row gives (0: kept)
    Verdict verdict = Verdict::Pending;
    std::string text;       // what follows "Module X (ip): "
    bool notTaken = false;  // the module kept its old values: the set was not taken
    bool printed = false;
    // While in flight.
    bool started = false;
    Clock::time_point sentAt{};
    bool inRound = false;  // the current search round was sent after the set
    std::vector<TModuleParams> round;
    int split = 0, sameAsBefore = 0;
    std::optional<TModuleParams> different;

    std::string Label() const {
        return "Module " + plan->mac + (module ? " (" + module->Ip() + ")" : "");
    }
    bool Ok() const { return verdict == Verdict::Done || verdict == Verdict::Sent; }
};

int MsSince(Clock::time_point t) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

class Apply {
  public:
    Apply(const std::vector<PlanRow>& plan, const Args& args)
        : verbose_(args.Has("verbose")),
          dryRun_(args.Has("dry-run")),
          verify_(!args.Has("no-verify")),
          keepGoing_(args.Has("keep-going")),
          anyBaud_(args.Has("any-baud")),
          allowIpInUse_(args.Has("allow-ip-in-use")),
          waitMs_(static_cast<int>(args.GetInt("wait", 1000, 1, kMaxWaitMs))),
          verifyMs_(
              static_cast<int>(args.GetInt("verify-timeout", 8000, kMinVerifyMs, kMaxWaitMs))),
          setCode_(ResolveSetCode(args)) {
        for (const PlanRow& p : plan) {
            Row r;
            r.plan = &p;
            rows_.push_back(std::move(r));
        }
    }

    int Run() {
        LanSession lan(verbose_, true);
        lan_ = &lan;
        // The whole wait (a second module on one MAC must be heard), unless Ctrl-C ends it.
        lan.SearchBeforeWrites(waitMs_, [] { return gInterrupted != 0; });
        if (gInterrupted != 0) {
            report_.Line("Interrupted during the search; nothing was sent.\n");
            return 130;
        }
        Check();
        RefuseInsaneValues();
        Order();  // throws CommandError for a ring
        if (!allowIpInUse_) ProbeNewIpsOfRows();
        if (dryRun_)
            DryRun();
        else
            Carry();
        if (gInterrupted != 0) {
            Summary();
            return 130;
        }
        return Summary();
    }

  private:
    // Every check that needs no set: the verdicts a dry run and a real run share.
    void Check() {
        const auto heard = lan_->Sorted();
        const std::string searched = lan_->LocalAddressesText();
        const auto local = LocalSubnets();
        std::vector<std::string> ipColumnEdited;
        for (Row& r : rows_) {
            const HeardModule* m = lan_->ByMac(r.plan->mac);
            if (m == nullptr) {
                Fail(r, "no module with this MAC was among the " + std::to_string(heard.size()) +
                            " module(s) that answered within " + std::to_string(waitMs_) +
                            " ms (searched from " + searched +
                            "); a mistyped MAC, or the module is off");
                continue;
            }
            r.module = *m;
            r.before = m->Last.Decoded.Params;
            r.from = IpNumberOf(r.before.ModuleIP);
            // A set frame names the MAC: every module answering with it would take the set.
            if (std::string why = lan_->TwinsText(*m); !why.empty()) {
                Fail(r, why);
                continue;
            }
            // The frame is the block the module reported, with the row's fields changed.
            r.want = ApplyEdits(r.plan->edits, r.before);
            // The ip column edited in place of module_ip: the row keeps the module where it
            // is, while the plan meant to move it. A mistake in the plan, not in the module.
            if (!r.plan->expectIp.empty() && r.plan->expectIp != m->Ip() &&
                r.want.ModuleIP == r.before.ModuleIP)
                ipColumnEdited.push_back(
                    r.plan->where + ": " + r.plan->mac + " answers at " + m->Ip() +
                    ", the ip column says " + r.plan->expectIp +
                    ": the ip column holds the address the module had when exported (" + m->Ip() +
                    "); to give it a new address, edit module_ip (a plan already carried out: "
                    "export the modules again)");
            r.changes = DescribeChanges(r.before, r.want);
            if (r.changes.empty()) {
                r.verdict = Verdict::Nothing;
                r.text = "nothing to change; nothing sent.";
                continue;
            }
            // Columns a plan cannot set: the plan was made from another state of the module
            // (a plan already carried out has nothing to change, above).
            if (!r.plan->expectIp.empty() && r.plan->expectIp != m->Ip()) {
                Fail(r, "the plan (" + r.plan->where + ") expects it at IP " + r.plan->expectIp +
                            ", but it answers with " + m->Ip() +
                            "; nothing sent. Export the modules again and edit that");
                continue;
            }
            const std::string version = m->Last.Decoded.VersionText();
            if (!r.plan->expectVersion.empty() && r.plan->expectVersion != version) {
                Fail(r, "the plan (" + r.plan->where + ") expects version " +
                            r.plan->expectVersion + ", but it answers with " + version +
                            "; nothing sent");
                continue;
            }
            const AddressCheck a = CheckAddresses(r.plan->edits, r.want, local);
            if (!a.error.empty()) {
                Fail(r, a.error + "; nothing sent");
                continue;
            }
            for (const auto& w : a.warnings) report_.Warning(r.Label() + ": warning: " + w);
            const std::uint32_t to = IpNumberOf(r.want.ModuleIP);
            if (to != r.from) r.to = to;
        }
        if (!ipColumnEdited.empty()) {
            std::string text;
            for (const std::string& line : ipColumnEdited) text += "\n    " + line;
            throw UsageError("the plan cannot be carried out as written:" + text +
                             "\nNothing was sent");
        }
        // A row takes an IP that a heard module keeps: refused. A module keeps its IP when no
        // row moves it, or its row failed; that can make further rows fail.
        for (bool changed = true; changed;) {
            changed = false;
            for (Row& r : rows_) {
                if (r.verdict != Verdict::Pending || r.to == 0) continue;
                for (const HeardModule* other : heard) {
                    if (other->Mac() == r.plan->mac ||
                        IpNumberOf(other->Last.Decoded.Params.ModuleIP) != r.to)
                        continue;
                    // A module behind another local card never meets this one.
                    const std::string through = r.module->SharedLocalIp(*other);
                    if (through.empty()) continue;
                    const Row* holder = RowOf(other->Mac());
                    if (holder != nullptr && holder->verdict == Verdict::Pending && holder->to != 0)
                        continue;  // it moves away first
                    std::string whose =
                        holder == nullptr ? ", which is not in the plan"
                        : holder->verdict == Verdict::Failed
                            ? ", whose row (" + holder->plan->where + ") fails"
                            : ", which the plan leaves at that IP (" + holder->plan->where + ")";
                    Fail(r, "module IP " + DottedIp(r.to) + " is already used by module " +
                                other->Mac() + whose + ", on the same local network (through " +
                                through + "); nothing sent. Give one of them another IP");
                    changed = true;
                    break;
                }
            }
        }
    }

    // A value no module should be given, in any row, refuses the whole plan before anything
    // is sent; a value the module already holds (an exported plan repeats it) does not count.
    void RefuseInsaneValues() const {
        for (const Row& r : rows_)
            if (r.module) RefuseInsaneEdits(r.plan->edits, anyBaud_, r.plan->where, &r.before);
    }

    void Order() {
        std::vector<PlanMove> moves;
        for (const Row& r : rows_)
            moves.push_back(r.verdict == Verdict::Pending ? PlanMove{r.from, r.to}
                                                          : PlanMove{r.from, 0});
        order_ = OrderPlan(moves, [this](std::size_t i, std::size_t j) {
            const Row &a = rows_[i], &b = rows_[j];
            return !a.module || !b.module || !a.module->SharedLocalIp(*b.module).empty();
        });
        if (order_.cycle.empty()) return;
        std::string ring;
        for (std::size_t i : order_.cycle) {
            const Row& r = rows_[i];
            ring += "\n    " + r.plan->where + ": " + r.plan->mac + " " + DottedIp(r.from) +
                    " -> " + DottedIp(r.to);
        }
        throw CommandError(
            "the plan cannot be carried out in any order: these rows take each other's module "
            "IPs in a ring, so one of them would always take an IP still in use:" +
            ring + "\nNothing was sent. Move one of them to a free IP first (a row of its own)");
    }

    // A row whose new IP a host on its link answers for (not a module the search heard)
    // fails before anything is sent; every row's IP is probed at once.
    void ProbeNewIpsOfRows() {
        std::vector<NewIpRow> probe;
        std::vector<Row*> of;
        for (Row& r : rows_) {
            const bool editsIp =
                std::any_of(r.plan->edits.begin(), r.plan->edits.end(),
                            [](const ParamEdit& e) { return e.field->jsonKey == "module_ip"; });
            if (r.verdict != Verdict::Pending || !editsIp) continue;
            probe.push_back({r.plan->mac, r.module->Ip(), IpBytesToText(r.want.ModuleIP),
                             r.module->Last.LocalIp});
            of.push_back(&r);
        }
        std::vector<std::string> heard;
        for (const HeardModule* m : lan_->Sorted()) heard.push_back(m->Ip());
        const NewIpProbe p = ProbeNewIps(probe, heard);
        if (!p.cannotRun.empty()) report_.Warning(NewIpCannotRunText(p.cannotRun));
        for (std::size_t i = 0; i < of.size(); ++i) {
            if (std::string why = NewIpRefusal(probe[i], p.rows[i]); !why.empty())
                Fail(*of[i], why + "; nothing sent (--allow-ip-in-use writes it anyway)");
            else if (verbose_)
                report_.Warning(of[i]->Label() + ": " + NewIpNote(probe[i], p.rows[i]));
        }
    }

    const Row* RowOf(const std::string& mac) const {
        for (const Row& r : rows_)
            if (r.plan->mac == mac) return &r;
        return nullptr;
    }

    void Fail(Row& r, const std::string& why) {
        r.verdict = Verdict::Failed;
        r.text = "FAILED: " + why;
    }

    // The row it waits for that did not end well, if any; nullptr when all did.
    const Row* FailedDependency(std::size_t i) const {
        for (std::size_t j : order_.waitsFor[i])
            if (rows_[j].verdict != Verdict::Pending && rows_[j].verdict != Verdict::WouldChange &&
                !rows_[j].Ok())
                return &rows_[j];
        return nullptr;
    }
    bool DependenciesDone(std::size_t i) const {
        for (std::size_t j : order_.waitsFor[i])
            if (!rows_[j].Ok() && rows_[j].verdict != Verdict::WouldChange) return false;
        return true;
    }
    void Blocked(Row& r, const Row& by) {
        Fail(r, "not sent: module IP " + DottedIp(r.to) + " is still used by module " +
                    by.plan->mac + " (" + by.plan->where + "), whose change " +
                    (by.verdict == Verdict::NotTried ? "was not tried" : "failed"));
    }

    std::string ChangesText(const Row& r) const {
        std::string s;
        for (const auto& c : r.changes) s += "    " + c + "\n";
        return s;
    }

    void DryRun() {
        for (std::size_t i : order_.order) {
            Row& r = rows_[i];
            if (r.verdict == Verdict::Pending) {
                if (const Row* by = FailedDependency(i)) {
                    Blocked(r, *by);
                } else {
                    r.verdict = Verdict::WouldChange;
                    // The frame the real run sends: the reported block, the row's fields
                    // written in (bits the parameters do not model stay).
                    auto frame = BuildNetSetFrame(
                        r.module->Last.Decoded.Mac,
                        PatchParamBlock(r.module->Last.Decoded.Block, r.want), setCode_);
                    r.text = "would change (through " + r.module->Last.LocalIp + "):\n" +
                             ChangesText(r) + "    frame: " +
                             (frame ? BytesToHexText(*frame) : std::string("(none)"));
                }
            }
            report_.Line(r.Label() + ": " + r.text + "\n");
            r.printed = true;
        }
    }

    // The rows' lines in the order of the plan's order, each once it and every row before it
    // have ended.
    void PrintEnded() {
        for (std::size_t i : order_.order) {
            Row& r = rows_[i];
            if (r.printed) continue;
            if (r.verdict == Verdict::Pending) return;
            report_.Line(r.Label() + ": " + r.text + "\n");
            r.printed = true;
        }
    }

    void Start(Row& r) {
        r.started = true;
        try {
            lan_->SendSet(*r.module, r.want, setCode_);
        } catch (const CommandError& e) {
            Fail(r, e.what());
            return;
        }
        r.sentAt = Clock::now();
        if (!verify_) {
            r.verdict = Verdict::Sent;
            r.text = "sent through " + r.module->Last.LocalIp + ", not confirmed (--no-verify; " +
                     std::to_string(r.changes.size()) + " change(s)).";
            return;
        }
        inFlight_[r.plan->mac] = &r;
    }

    void Finish(Row& r, Verdict v, const std::string& text) {
        r.verdict = v;
        r.text = text;
        inFlight_.erase(r.plan->mac);
        if (r.notTaken && !keepGoing_ && !stopping_) {
            stopping_ = true;
            stoppedBy_ = r.plan->mac;
        }
    }

    // The replies of the round that ended, for every module being verified.
    void EndRound() {
        std::vector<Row*> rows;
        for (auto& [mac, r] : inFlight_) rows.push_back(r);
        for (Row* r : rows) {
            if (!r->inRound) continue;
            const auto variants = r->round;
            r->round.clear();
            const int elapsed = MsSince(r->sentAt);
            if (variants.size() > 1) {
                // Two modules with this MAC, at least one not as written; or the module
                // restarting within the round: the next round tells.
                if (++r->split >= 2) {
                    Finish(*r, Verdict::Failed,
                           "FAILED: after the set, modules answer with MAC " + r->plan->mac +
                               " and different values: two modules share this MAC and at "
                               "least one did not take the set as written");
                    continue;
                }
            } else if (variants.size() == 1) {
                r->split = 0;
                if (variants[0] == r->want && lan_->MoreAnswersThanSearches(r->plan->mac)) {
                    Finish(*r, Verdict::Failed,
                           "FAILED: two modules took this set: more answers came for MAC " +
                               r->plan->mac +
                               " than searches were sent; give one of them "
                               "another MAC");
                    continue;
                }
                if (variants[0] == r->want) {
                    Finish(*r, Verdict::Done,
                           "done. Verified: a new search shows every value written (" +
                               std::to_string(r->changes.size()) + " change(s), through " +
                               r->module->Last.LocalIp + ").");
                    continue;
                }
                if (variants[0] == r->before) {
                    if (++r->sameAsBefore >= 2 && elapsed >= kUnchangedMs) {
                        r->notTaken = true;
                        Finish(*r, Verdict::Failed,
                               "FAILED: the module answers with its old values: it did not take "
                               "the set. Likely causes: a wrong set code (see --set-code, or "
                               "[System] SetCode of the settings file), or another module with "
                               "the same MAC answered");
                        continue;
                    }
                } else {
                    r->different = variants[0];
                }
            }
            if (elapsed < verifyMs_) continue;
            if (r->different) {
                std::string diff;
                for (const auto& c : DescribeChanges(r->want, *r->different)) diff += "\n    " + c;
                Finish(*r, Verdict::Failed,
                       "FAILED: the module reports other values than were written (written -> "
                       "reported):" +
                           diff);
            } else if (r->sameAsBefore > 0) {
                r->notTaken = true;
                Finish(*r, Verdict::Failed,
                       "FAILED: the module answers with its old values: it did not take the set "
                       "(a wrong set code is the usual cause)");
            } else {
                Finish(*r, Verdict::Failed,
                       "FAILED: the module did not answer within " + std::to_string(verifyMs_) +
                           " ms after the set; its state is unknown");
            }
        }
    }

    void Carry() {
        lan_->SetReplyHook([this](const FoundDevice& d) {
            auto it = inFlight_.find(d.Decoded.MacText());
            if (it == inFlight_.end() || !it->second->inRound) return;
            auto& round = it->second->round;
            if (std::find(round.begin(), round.end(), d.Decoded.Params) == round.end())
                round.push_back(d.Decoded.Params);
        });
        auto nextSearch = Clock::now();
        for (;;) {
            if (gInterrupted != 0) return Interrupted();
            // Start what may start, in the plan's order.
            for (std::size_t i : order_.order) {
                if (inFlight_.size() >= kInFlight || stopping_) break;
                Row& r = rows_[i];
                if (r.verdict != Verdict::Pending || r.started) continue;
                if (const Row* by = FailedDependency(i)) {
                    Blocked(r, *by);
                    continue;
                }
                if (!DependenciesDone(i)) continue;
                Start(r);
            }
            PrintEnded();
            if (inFlight_.empty()) {
                bool waiting = false;
                for (std::size_t i : order_.order)
                    waiting |=
                        rows_[i].verdict == Verdict::Pending && !rows_[i].started && !stopping_;
                if (!waiting) break;
                continue;  // rows freed by the ones that just ended
            }
            if (Clock::now() >= nextSearch) {
                EndRound();
                if (inFlight_.empty()) continue;
                try {
                    lan_->SendSearchOnce();
                } catch (const CommandError&) {
                    // An address went away: the next round tries again; the rows time out.
                }
                const auto now = Clock::now();
                for (auto& [mac, r] : inFlight_) r->inRound = r->sentAt < now;
                nextSearch = now + std::chrono::milliseconds(LanSession::kResendMs);
            }
            Progress();
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(nextSearch - Clock::now())
                    .count());
            lan_->Loop().RunFor(std::max(1, std::min(left, 50)));
        }
        for (Row& r : rows_)
            if (r.verdict == Verdict::Pending) {
                r.verdict = Verdict::NotTried;
                r.text = "not tried (stopped; see below).";
            }
        PrintEnded();
        report_.Clear();
        if (stopping_)
            report_.Line("Stopped: module " + stoppedBy_ +
                         " did not take its set (a wrong set code is the usual cause, and then "
                         "every write fails); " +
                         std::to_string(Count(Verdict::NotTried)) +
                         " row(s) not tried. --keep-going tries every row.\n");
    }

    void Interrupted() {
        report_.Clear();
        PrintEnded();
        for (auto& [mac, r] : inFlight_)
            report_.Line(r->Label() + ": INTERRUPTED: its set frame was sent " +
                         std::to_string(MsSince(r->sentAt)) +
                         " ms ago and not yet verified; its state is unknown (search again).\n");
        for (Row& r : rows_)
            if (r.verdict == Verdict::Pending && !r.started) {
                r.verdict = Verdict::NotTried;
                r.text = "not sent (interrupted).";
            } else if (r.verdict == Verdict::Pending) {
                r.verdict = Verdict::Failed;
                r.text = "INTERRUPTED";
            }
        report_.Line("Interrupted (Ctrl-C): " + std::to_string(inFlight_.size()) +
                     " module(s) in progress (named above), " +
                     std::to_string(Count(Verdict::NotTried)) + " row(s) not sent.\n");
    }

    void Progress() {
        std::size_t ended = 0;
        for (const Row& r : rows_) ended += r.verdict != Verdict::Pending;
        report_.Progress("Applying... " + std::to_string(ended) + " of " +
                         std::to_string(rows_.size()) + " ended, " +
                         std::to_string(inFlight_.size()) + " in progress");
    }

    int Count(Verdict v) const {
        int n = 0;
        for (const Row& r : rows_) n += r.verdict == v;
        return n;
    }

    int Summary() {
        std::string failed;
        for (const Row& r : rows_)
            if (r.verdict == Verdict::Failed) failed += (failed.empty() ? "" : " ") + r.plan->mac;
        const int nFailed = Count(Verdict::Failed), notTried = Count(Verdict::NotTried),
                  sent = Count(Verdict::Sent);
        std::string s = "Summary: " + std::to_string(rows_.size()) + " module(s) in the plan: ";
        if (dryRun_)
            s += std::to_string(Count(Verdict::WouldChange)) + " to change, ";
        else
            s += std::to_string(Count(Verdict::Done)) + " done, ";
        if (!dryRun_ && !verify_) s += std::to_string(sent) + " sent, not confirmed, ";
        s += std::to_string(Count(Verdict::Nothing)) + " with nothing to change, ";
        if (notTried > 0) s += std::to_string(notTried) + " not tried, ";
        s += std::to_string(nFailed) + " failed" + (failed.empty() ? "." : ": " + failed) + "\n";
        if (dryRun_)
            s += "A dry run sends nothing, so it cannot tell whether the modules take the set "
                 "code: a wrong set code is the one failure it cannot predict.\n";
        report_.Line(s);
        if (nFailed > 0 || notTried > 0) return kExitFailed;
        return sent > 0 ? kExitSent : kExitOk;
    }

    bool verbose_, dryRun_, verify_, keepGoing_, anyBaud_, allowIpInUse_;
    int waitMs_, verifyMs_;
    std::string setCode_;
    std::vector<Row> rows_;
    PlanOrder order_;
    LanSession* lan_ = nullptr;
    std::map<std::string, Row*> inFlight_;
    bool stopping_ = false;
    std::string stoppedBy_;
    Report report_;
};

}  // namespace

int CmdApply(const Words& words) {
    if (WantsHelp(words)) {
        std::fputs(kApplyHelp, stdout);
        return kExitOk;
    }
    Args args(words, {{"dry-run", false},
                      {"no-verify", false},
                      {"verify-timeout", true},
                      {"wait", true},
                      {"keep-going", false},
                      {"any-baud", false},
                      {"allow-ip-in-use", false},
                      {"verbose", false},
                      {"set-code", true},
                      {"set-code-file", true},
                      {"settings", true}});
    if (args.Positional().size() != 1) throw UsageError("needs one PLAN file");
    args.RefuseTogether("no-verify", "verify-timeout");
    args.RefuseStandardInputTwice();
    const std::string path = args.Positional().front();
    const std::vector<PlanRow> plan =
        ParsePlan(PlanTextAsUtf8(ReadOptionFile(path, "", true), path), path);
    Apply apply(plan, args);  // checks the remaining options
    OnUserInterrupt(OnInterrupt);
    return apply.Run();
}

}  // namespace brenik::cli
