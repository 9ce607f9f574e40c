// brenikctl search, read, set, reset and apply: the LAN commands, on the network session of the
// operations layer. A write is reported as done only when the module, searched again after its
// restart, reports every value that was written.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/lan_session.h"
#include "cli/param_options.h"
#include "cli/param_values.h"
#include "core/args.h"
#include "core/json.h"
#include "params/params_json.h"

namespace brenik::cli {

namespace {

constexpr int kExitNone = 3;  // search: no module answered

// Time options in ms. A search needs some time to hear a reply; verifying needs the module's
// restart and a search after it (it waits 300 ms before searching), so less than a second can
// never confirm a set that was already sent.
constexpr long kMaxWaitMs = 600000;
constexpr long kMinVerifyMs = 1000;

const char* kSearchHelp =
    "Usage: brenikctl search [--wait MS] [--expect N] [--idle MS] [--filter EXPR]\n"
    "                        [--format table|json|csv] [--json] [--long] [--quiet] [--verbose]\n"
    "Broadcasts the search request from every local IPv4 address and lists the modules that\n"
    "answer: one line per module (the same MAC heard on several local addresses is one line),\n"
    "sorted by IP.\n"
    "  --wait MS      longest time to collect replies (default 1000; 10000 with --expect);\n"
    "                 the request is sent again every 300 ms meanwhile\n"
    "  --expect N     end as soon as N distinct modules answered\n"
    "  --idle MS      end after MS without a reply\n"
    "  --filter EXPR  only modules whose MAC starts with EXPR (hex digits, separators allowed),\n"
    "                 whose IP is EXPR or lies in EXPR=A.B.C.D/N, or whose version is EXPR\n"
    "                 (e.g. 4.13); prefix with mac:, ip: or version: to say which\n"
    "  --format F     table (default), json or csv; --json is --format json\n"
    "  --long         every parameter of each module\n"
    "  --quiet        only the MACs, one per line; no summary (not with --format, --json\n"
    "                 or --long)\n"
    "  --verbose      also the data stream (the window's texts) on standard error\n"
    "Exit codes: 0 modules found, 3 none answered, 1 failed, 2 usage error.\n\n"
    "Examples:\n"
    "  brenikctl search\n"
    "  brenikctl search --expect 40 --format csv > modules.csv\n"
    "  brenikctl search --filter 10.71.1.0/24 --long\n"
    "  for m in $(brenikctl search --quiet --filter mac:0242); do brenikctl read --mac $m; done\n";

const char* kReadHelp =
    "Usage: brenikctl read (--mac MAC | --ip A.B.C.D) [--json] [--wait MS] [--verbose]\n"
    "Searches (sending again every 300 ms until the module answers or MS passed) and shows\n"
    "the parameters the module reported.\n"
    "  --mac MAC   12 hex digits; ':', '-', '.' and spaces allowed (aabb.ccdd.eeff too)\n"
    "  --ip IP     the module's IP; refused when two modules answer with it\n"
    "  --wait MS   how long to search (default 3000)\n"
    "  --json      one JSON object (brenikctl set --params takes it back)\n\n"
    "Examples:\n"
    "  brenikctl read --mac 02:42:54:00:0a:02\n"
    "  brenikctl read --ip 192.168.0.7 --json > module.json\n";

const char* kSetHelp =
    "Usage: brenikctl set (--mac MAC | --ip A.B.C.D) [parameter options] [--params FILE]\n"
    "                     [--no-verify | --verify-timeout MS] [--wait MS] [--dry-run]\n"
    "                     [--set-code CODE | --set-code-file FILE | --settings FILE] [--verbose]\n"
    "Searches, then writes the parameters into that module through the local address that\n"
    "heard it. Parameters not given keep the values the module reported; when nothing would\n"
    "change, nothing is sent. Afterwards the module is searched again after its restart and\n"
    "every field compared: only then is the set reported as done.\n"
    "  --params FILE        parameters as JSON (what 'brenikctl read --json' prints; all or\n"
    "                       some fields, each with the type read --json gives it); options\n"
    "                       given as well win\n"
    "  --verify             search again after the restart and compare (the default)\n"
    "  --no-verify          do not search again: the set is reported as sent, not confirmed\n"
    "  --verify-timeout MS  how long verifying may take (1000..600000, default 8000)\n"
    "  --wait MS            how long to search for the module (default 3000)\n"
    "  --dry-run            show the changes and the frame; send nothing\n"
    "  --set-code CODE      the module's six-character set code\n"
    "  --set-code-file F    read it from the first line of F (keeps it out of shell history)\n"
    "  --settings FILE      read it from [System] SetCode of that settings file, which must\n"
    "                       hold a valid code\n"
    "  At most one of these three; without them, [System] SetCode of the window's own\n"
    "  settings file, else 482913.\n"
    "Every value is checked before anything is sent (exit code 2 naming the option); an\n"
    "option given twice, or options that contradict each other, are refused the same way.\n"
    "Exit codes: 0 done (or nothing to change), 1 failed, 2 usage error.\n\n"
    "Examples:\n"
    "  brenikctl set --mac 02:42:54:00:0a:02 --dest-port 4321\n"
    "  brenikctl set --ip 192.168.0.7 --module-ip 10.71.1.20 --gateway 10.71.1.1\n"
    "  brenikctl set --mac 0242540000a2 --params module.json --set-code-file code.txt\n\n";

const char* kResetHelp =
    "Usage: brenikctl reset (--mac MAC | --ip A.B.C.D) [--no-verify | --verify-timeout MS]\n"
    "                       [--wait MS] [--dry-run] [set code options] [--verbose]\n"
    "Searches, then writes the factory default parameters into that module and verifies them.\n"
    "Options as for 'brenikctl set'.\n\n"
    "Example:\n"
    "  brenikctl reset --mac 02:42:54:00:0a:02\n";

const char* kApplyHelp =
    "Usage: brenikctl apply PLAN [--dry-run] [--no-verify | --verify-timeout MS] [--wait MS]\n"
    "                       [set code options] [--verbose]\n"
    "Carries out a plan of changes, module by module: search, set, verify, one result line\n"
    "each, then a summary. A plan is CSV or JSON, one row per MAC with the fields to change:\n"
    "  CSV:  a header line 'mac,module_ip,gateway,...' (JSON keys or option names), then one\n"
    "        line per module; an empty cell changes nothing; lines starting with # are skipped\n"
    "  JSON: [{\"mac\":\"0242540000a1\",\"module_ip\":\"10.71.1.21\"}, ...] with the values\n"
    "        typed as 'brenikctl read --json' prints them (\"dest_port\":4001, \"rs485\":true)\n"
    "Every row is checked before anything is sent: one row per MAC, no module_ip for two\n"
    "modules, every CSV line as many cells as the header has columns.\n"
    "  --dry-run   search and show each module's changes and frame; send nothing\n"
    "Exit codes: 0 every module done, 1 some failed (named in the summary), 2 usage error.\n\n"
    "Example (plan.csv):\n"
    "  mac,module_ip,dest_port\n"
    "  02:42:54:00:0a:01,10.71.1.21,4001\n"
    "  02:42:54:00:0a:02,10.71.1.22,4001\n"
    "  brenikctl apply plan.csv --dry-run && brenikctl apply plan.csv\n";

const std::vector<OptionSpec> kSetCodeOptions = {
    {"set-code", true}, {"set-code-file", true}, {"settings", true}};

std::vector<OptionSpec> Join(std::vector<OptionSpec> a, const std::vector<OptionSpec>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void NoPositional(const Args& args) {
    if (!args.Positional().empty())
        throw UsageError("unexpected argument '" + args.Positional().front() + "'");
}

std::string Indent(const std::string& lines) {
    std::string out;
    bool start = true;
    for (char c : lines) {
        if (start) out += "    ";
        out.push_back(c);
        start = c == '\n';
    }
    return out;
}

std::string Joined(const std::vector<std::string>& v, const char* sep = ",") {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : sep) + x;
    return s;
}

// ---- search

struct Filter {
    enum class Kind { None, Mac, Ip, Version } kind = Kind::None;
    std::string mac;  // upper-case hex prefix
    std::uint32_t net = 0, mask = 0;
    std::string version;

    bool Match(const HeardModule& m) const {
        switch (kind) {
            case Kind::None:
                return true;
            case Kind::Mac:
                return m.Mac().rfind(mac, 0) == 0;
            case Kind::Ip: {
                return (IpNumberOf(m.Last.Decoded.Params.ModuleIP) & mask) == net;
            }
            case Kind::Version:
                return m.Last.Decoded.VersionText() == version;
        }
        return true;
    }
};

Filter ParseFilter(const std::string& text) {
    Filter f;
    std::string kind, value = text;
    if (auto colon = text.find(':'); colon != std::string::npos) {
        std::string head = text.substr(0, colon);
        if (head == "mac" || head == "ip" || head == "version") {
            kind = head;
            value = text.substr(colon + 1);
        }
    }
    auto isIp = [](const std::string& v) { return IpTextToBytes(v).has_value(); };
    std::string ipPart = value.substr(0, value.find('/'));
    const int dots = static_cast<int>(std::count(ipPart.begin(), ipPart.end(), '.'));
    const bool explicitKind = !kind.empty();
    if (!explicitKind) kind = dots == 3 ? "ip" : dots == 1 ? "version" : "mac";
    if (kind == "ip") {
        int bits = 32;
        if (auto slash = value.find('/'); slash != std::string::npos) {
            std::string b = value.substr(slash + 1);
            if (b.empty() || b.size() > 2 ||
                b.find_first_not_of("0123456789") != std::string::npos || std::stoi(b) > 32)
                throw UsageError("--filter '" + text + "': a subnet is A.B.C.D/N with N 0..32");
            bits = std::stoi(b);
        }
        if (dots != 3 || !isIp(ipPart))
            throw UsageError("--filter '" + text + "': not an IPv4 address or subnet");
        const std::uint32_t ip = IpNumberOf(*IpTextToBytes(ipPart));
        f.kind = Filter::Kind::Ip;
        f.mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
        f.net = ip & f.mask;
    } else if (kind == "version") {
        f.kind = Filter::Kind::Version;
        f.version = value;
    } else {
        for (char c : value) {
            if (c == ':' || c == '-' || c == '.' || c == ' ') continue;
            if (!std::isxdigit(static_cast<unsigned char>(c)) && !explicitKind)
                throw UsageError("--filter '" + text +
                                 "': a filter is a MAC prefix (hex digits), an IP A.B.C.D, a "
                                 "subnet A.B.C.D/N or a version such as 4.13; mac:, ip: or "
                                 "version: in front says which");
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                throw UsageError("--filter '" + text + "': a MAC prefix is hex digits");
            f.mac.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
        if (f.mac.empty() || f.mac.size() > 12)
            throw UsageError("--filter '" + text + "': a MAC prefix is 1 to 12 hex digits");
        f.kind = Filter::Kind::Mac;
    }
    return f;
}

std::string WorkModeText(const TModuleParams& p) {
    return FieldText(*FindFieldByJsonKey("work_mode"), p);
}

std::string CsvCell(std::string s) {
    if (s.find_first_of(",\"\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string SharedNote(const std::vector<const HeardModule*>& list) {
    std::map<std::string, std::vector<std::string>> macsByIp;
    for (const HeardModule* m : list) macsByIp[m->Ip()].push_back(m->Mac());
    std::string out;
    for (const auto& [ip, macs] : macsByIp)
        if (macs.size() > 1)
            out += "note: IP " + ip + " is used by " + std::to_string(macs.size()) +
                   " modules: " + Joined(macs, " ") + "\n";
    for (const HeardModule* m : list)
        if (m->AnswersDiffer())
            out += "note: MAC " + m->Mac() + " answers with " + std::to_string(m->Variants.size()) +
                   " different sets of values (module IPs " + m->VariantIpsText() +
                   "): two modules may share this MAC\n";
    return out;
}

// Why nothing is read from or written to a MAC that answers with different values.
std::string SplitMacText(const HeardModule& m) {
    return "MAC " + m.Mac() + " answers with " + std::to_string(m.Variants.size()) +
           " different sets of values (module IPs " + m.VariantIpsText() +
           "): two modules share this MAC; give one of them another MAC first";
}

}  // namespace

int CmdSearch(const Words& words) {
    if (WantsHelp(words)) {
        std::fputs(kSearchHelp, stdout);
        return kExitOk;
    }
    Args args(words, {{"wait", true},
                      {"expect", true},
                      {"idle", true},
                      {"filter", true},
                      {"format", true},
                      {"json", false},
                      {"long", false},
                      {"quiet", false},
                      {"verbose", false}});
    NoPositional(args);
    if (args.Has("json") && args.GetOr("format", "json") != "json")
        args.RefuseTogether("json", "format");
    args.RefuseTogether("quiet", "json");
    args.RefuseTogether("quiet", "format");
    args.RefuseTogether("quiet", "long");
    const long expect = args.GetInt("expect", 0, 1, 1000000);
    const int waitMs =
        static_cast<int>(args.GetInt("wait", expect > 0 ? 10000 : 1000, 1, kMaxWaitMs));
    const int idleMs = static_cast<int>(args.GetInt("idle", 0, 1, kMaxWaitMs));
    std::string format = args.Has("json") ? "json" : args.GetOr("format", "table");
    if (format != "table" && format != "json" && format != "csv")
        throw UsageError("--format takes table, json or csv");
    const bool longForm = args.Has("long"), quiet = args.Has("quiet");
    const Filter filter = args.Has("filter") ? ParseFilter(*args.Get("filter")) : Filter{};

    LanSession lan(args.Has("verbose"), !quiet);
    SearchPlan plan;
    plan.waitMs = waitMs;
    plan.idleMs = idleMs;
    plan.resendMs = LanSession::kResendMs;  // a lost request or reply costs one round
    if (expect > 0) {
        lan.CountModules([&filter](const HeardModule& m) { return filter.Match(m); });
        plan.done = [&] { return lan.Counted() >= static_cast<std::size_t>(expect); };
    }
    lan.Search(plan);

    const std::vector<const HeardModule*> all = lan.Sorted();
    std::vector<const HeardModule*> list;
    for (const HeardModule* m : all)
        if (filter.Match(*m)) list.push_back(m);
    const std::string searched = lan.LocalAddressesText();

    std::string out;
    if (format == "json") {
        out = "{\"searched_from\":[";
        auto addrs = lan.LocalAddresses();
        for (std::size_t i = 0; i < addrs.size(); ++i) out += (i ? "," : "") + JsonEscape(addrs[i]);
        out += "],\"modules\":" + std::to_string(list.size()) +
               ",\"replies\":" + std::to_string(lan.Replies()) + ",\"list\":[";
        std::map<std::string, int> perIp;
        for (const HeardModule* m : all) ++perIp[m->Ip()];
        for (std::size_t k = 0; k < list.size(); ++k) {
            const HeardModule& m = *list[k];
            std::string heard;
            for (std::size_t i = 0; i < m.HeardOn.size(); ++i)
                heard += (i ? "," : "") + JsonEscape(m.HeardOn[i]);
            out += std::string(k ? "," : "") + "\n {\"ip\":" + JsonEscape(m.Ip()) +
                   ",\"mac\":" + JsonEscape(m.Mac()) +
                   ",\"version\":" + JsonEscape(m.Last.Decoded.VersionText()) +
                   ",\"local_ip\":" + JsonEscape(m.HeardOn.front()) + ",\"local_ips\":[" + heard +
                   "],\"peer_ip\":" + JsonEscape(m.Last.PeerIp) +
                   ",\"count\":" + std::to_string(m.Replies) +
                   ",\"ip_shared\":" + (perIp[m.Ip()] > 1 ? "true" : "false") +
                   ",\"answers_differ\":" + (m.AnswersDiffer() ? "true" : "false") +
                   ",\"params\":" + ParamsToJson(m.Last.Decoded.Params) + "}";
        }
        out += "\n]}\n";
    } else if (quiet) {
        for (const HeardModule* m : list) out += m->Mac() + "\n";
    } else if (format == "csv") {
        out = "ip,mac,version,local_ips,work_mode,module_port";
        if (longForm)
            for (const ParamField& f : kParamFields)
                if (f.jsonKey != "work_mode" && f.jsonKey != "module_port")
                    out += "," + std::string(f.jsonKey);
        out += "\n";
        for (const HeardModule* m : list) {
            const TModuleParams& p = m->Last.Decoded.Params;
            out += m->Ip() + "," + m->Mac() + "," + m->Last.Decoded.VersionText() + "," +
                   CsvCell(Joined(m->HeardOn, " ")) + "," + CsvCell(WorkModeText(p)) + "," +
                   std::to_string(p.ModulePort);
            if (longForm)
                for (const ParamField& f : kParamFields)
                    if (f.jsonKey != "work_mode" && f.jsonKey != "module_port")
                        out += "," + CsvCell(FieldText(f, p));
            out += "\n";
        }
    } else if (!list.empty()) {
        char line[256];
        std::snprintf(line, sizeof line, "%-15s  %-12s  %-7s  %-10s  %5s  %s\n", "IP", "MAC",
                      "VERSION", "MODE", "PORT", "HEARD ON");
        out = line;
        for (const HeardModule* m : list) {
            const TModuleParams& p = m->Last.Decoded.Params;
            std::snprintf(line, sizeof line, "%-15s  %-12s  %-7s  %-10s  %5u  %s\n",
                          m->Ip().c_str(), m->Mac().c_str(), m->Last.Decoded.VersionText().c_str(),
                          WorkModeText(p).c_str(), static_cast<unsigned>(p.ModulePort),
                          Joined(m->HeardOn, ", ").c_str());
            out += line;
            if (longForm) out += Indent(ParamsText(p));
        }
    }
    std::fputs(out.c_str(), stdout);
    if (!quiet && format != "json") {
        std::fputs(SharedNote(list).c_str(), stderr);
        if (list.empty() && !all.empty())
            std::fprintf(stderr, "%zu module(s) answered, none matches the filter '%s'.\n",
                         all.size(), args.Get("filter")->c_str());
        else if (list.empty())
            std::fprintf(stderr, "No module answered within %d ms (searched from %s%s).\n", waitMs,
                         searched.c_str(),
                         lan.LocalAddresses().size() == 1 && searched == "127.0.0.1"
                             ? "; only the loopback address is up"
                             : "");
        else
            std::fprintf(stderr, "%zu module(s), %zu repl%s, searched from %s.\n", list.size(),
                         lan.Replies(), lan.Replies() == 1 ? "y" : "ies", searched.c_str());
    }
    // Also with --quiet and JSON: a script that expected N modules must hear of fewer.
    if (expect > 0 && lan.Counted() < static_cast<std::size_t>(expect))
        std::fprintf(stderr, "note: %zu of the %ld module(s) expected answered within %d ms.\n",
                     lan.Counted(), expect, waitMs);
    return list.empty() ? kExitNone : kExitOk;
}

namespace {

// The module chosen by --mac or --ip; CommandError when it did not answer or the IP is shared.
const HeardModule& Select(LanSession& lan, const Args& args, int waitMs) {
    if (auto mac = args.Get("mac")) {
        const std::string m = NormalizeMacOption(*mac);
        const HeardModule* found = lan.FindByMac(m, waitMs);
        if (found == nullptr)
            throw CommandError("no module with MAC " + m + " answered within " +
                               std::to_string(waitMs) + " ms (searched from " +
                               lan.LocalAddressesText() + ")");
        return *found;
    }
    const std::string ip = *args.Get("ip");
    auto found = lan.FindByIp(ip, waitMs);
    if (found.empty())
        throw CommandError("no module with IP " + ip + " answered within " +
                           std::to_string(waitMs) + " ms (searched from " +
                           lan.LocalAddressesText() + ")");
    if (found.size() > 1) {
        std::string macs;
        for (const HeardModule* m : found) macs += " " + m->Mac();
        throw CommandError("IP " + ip + " is used by " + std::to_string(found.size()) +
                           " modules (MAC" + macs + "); choose one with --mac");
    }
    return *found.front();
}

void CheckSelector(const Args& args) {
    const bool mac = args.Has("mac"), ip = args.Has("ip");
    if (mac && ip) throw UsageError("--mac and --ip both choose the module; give only one of them");
    if (!mac && !ip) throw UsageError("needs --mac MAC or --ip A.B.C.D");
    if (mac) NormalizeMacOption(*args.Get("mac"));
    if (ip && !CheckParamValue(*FindFieldByJsonKey("module_ip"), *args.Get("ip")).empty())
        throw UsageError("--ip '" + *args.Get("ip") +
                         "': not an IPv4 address: four decimal numbers 0..255 separated by dots");
}

struct WriteOptions {
    bool verify = true;
    bool dryRun = false;
    int verifyMs = 8000;
    std::string setCode;
};

WriteOptions WriteOptionsFrom(const Args& args) {
    WriteOptions w;
    args.RefuseTogether("verify", "no-verify");
    args.RefuseTogether("no-verify", "verify-timeout");
    w.verify = !args.Has("no-verify");
    w.dryRun = args.Has("dry-run");
    w.verifyMs = static_cast<int>(args.GetInt("verify-timeout", 8000, kMinVerifyMs, kMaxWaitMs));
    w.setCode = ResolveSetCode(args);
    return w;
}

enum class WriteResult { Done, Sent, Unchanged, NothingToChange, DryRun };

// Sets `want` into `module` and verifies it; the result line goes to stdout. CommandError when
// the write did not happen or was not confirmed.
WriteResult Write(LanSession& lan, const HeardModule& module, const TModuleParams& want,
                  const WriteOptions& w, const std::string& label) {
    const std::string mac = module.Mac();
    // A set frame names the MAC: every module answering with it would take the set.
    if (module.AnswersDiffer()) throw CommandError(SplitMacText(module));
    const TModuleParams before = module.Last.Decoded.Params;
    auto changes = DescribeChanges(before, want);
    if (changes.empty()) {
        std::printf("%s: nothing to change; nothing sent.\n", label.c_str());
        return WriteResult::NothingToChange;
    }
    if (!(want.ModuleIP == before.ModuleIP)) {
        for (const HeardModule* other : lan.Sorted())
            if (other->Mac() != mac && other->Last.Decoded.Params.ModuleIP == want.ModuleIP)
                throw CommandError("module IP " + IpBytesToText(want.ModuleIP) +
                                   " is already used by module " + other->Mac() +
                                   ", heard in this search; nothing sent. Give one of them "
                                   "another IP");
    }
    if (w.dryRun) {
        std::printf("%s: would change (through %s):\n", label.c_str(), module.Last.LocalIp.c_str());
        for (const auto& c : changes) std::printf("    %s\n", c.c_str());
        auto frame = BuildNetSetFrame(module.Last.Decoded.Mac, want, w.setCode);
        std::printf("    frame: %s\n", frame ? BytesToHexText(*frame).c_str() : "(none)");
        return WriteResult::DryRun;
    }
    const HeardModule chosen = module;  // the list is rebuilt while verifying
    lan.SendSet(chosen, want, w.setCode);
    if (!w.verify) {
        std::printf("%s: sent through %s, not confirmed (--no-verify).\n", label.c_str(),
                    chosen.Last.LocalIp.c_str());
        return WriteResult::Sent;
    }
    auto v = lan.Verify(mac, before, want, w.verifyMs);
    switch (v.verdict) {
        case LanSession::Verdict::Confirmed:
            std::printf(
                "%s: done. Verified: a new search shows every value written (%zu "
                "change(s), through %s).\n",
                label.c_str(), changes.size(), chosen.Last.LocalIp.c_str());
            return WriteResult::Done;
        case LanSession::Verdict::Unchanged:
            throw CommandError(
                "the module answers with its old values: it did not take the set. Likely "
                "causes: a wrong set code (see --set-code, or [System] SetCode of the settings "
                "file), or another module with the same MAC answered");
        case LanSession::Verdict::Different: {
            std::string diff;
            for (const auto& c : DescribeChanges(want, v.reported)) diff += "\n    " + c;
            throw CommandError(
                "the module reports other values than were written (written -> "
                "reported):" +
                diff);
        }
        case LanSession::Verdict::Split:
            throw CommandError("after the set, modules answer with MAC " + mac +
                               " and different values (module IPs " + v.answeredFrom +
                               "): two modules share this MAC and at least one did not take "
                               "the set as written");
        case LanSession::Verdict::Silent:
            break;
    }
    throw CommandError("the module did not answer within " + std::to_string(w.verifyMs) +
                       " ms after the set; its state is unknown");
}

int SetOrReset(const Words& words, bool reset) {
    std::vector<OptionSpec> spec = Join({{"mac", true},
                                         {"ip", true},
                                         {"verify", false},
                                         {"no-verify", false},
                                         {"dry-run", false},
                                         {"wait", true},
                                         {"verbose", false},
                                         {"verify-timeout", true}},
                                        kSetCodeOptions);
    if (!reset) spec = Join(Join(spec, ParamOptionSpecs()), {{"params", true}});
    Args args(words, spec);
    NoPositional(args);
    // Everything is checked before anything is sent.
    CheckSelector(args);
    const int waitMs = static_cast<int>(args.GetInt("wait", 3000, 1, kMaxWaitMs));
    ParamEdits edits;
    if (auto file = args.Get("params"))
        edits = ParamEditsFromJson(ReadOptionFile(*file, "--params"), *file);
    if (!reset) {
        ParamEdits fromOptions = ParamEditsFromArgs(args);
        edits.insert(edits.end(), fromOptions.begin(), fromOptions.end());
        if (edits.empty()) throw UsageError("needs parameter options or --params FILE");
    }
    const WriteOptions w = WriteOptionsFrom(args);

    LanSession lan(args.Has("verbose"), true);
    const HeardModule& module = Select(lan, args, waitMs);
    const TModuleParams want =
        reset ? DefaultModuleParams() : ApplyEdits(edits, module.Last.Decoded.Params);
    Write(lan, module, want, w, "Module " + module.Mac() + " (" + module.Ip() + ")");
    return kExitOk;
}

// ---- apply

struct PlanRow {
    int line = 0;
    std::string where;  // "plan.csv:3" or "plan.json: module 2", for messages
    std::string mac;
    ParamEdits edits;
};

// The MAC of a plan row; UsageError naming the row otherwise.
std::string PlanMac(const std::string& text, const std::string& where) {
    try {
        return NormalizeMacOption(text);
    } catch (const UsageError& e) {
        throw UsageError(where + ": " + e.what());
    }
}

// Two rows for one module, or one new address for two modules, would leave the outcome to the
// order of the rows: refused before anything is sent.
void CheckPlanRows(const std::vector<PlanRow>& rows) {
    std::map<std::string, const PlanRow*> byMac, byIp;
    for (const PlanRow& row : rows) {
        auto [sameMac, freshMac] = byMac.try_emplace(row.mac, &row);
        if (!freshMac)
            throw UsageError(row.where + ": MAC " + row.mac + " again (first in " +
                             sameMac->second->where + "); give each module one row");
        for (const ParamEdit& e : row.edits) {
            if (e.field->jsonKey != "module_ip") continue;
            const std::string ip = IpBytesToText(IpTextToBytes(e.value).value_or(IpField{}));
            auto [sameIp, freshIp] = byIp.try_emplace(ip, &row);
            if (!freshIp)
                throw UsageError(row.where + ": module_ip " + ip + " for " + row.mac +
                                 " is already given to " + sameIp->second->mac + " (" +
                                 sameIp->second->where + ")");
        }
    }
}

std::vector<std::string> SplitCsv(const std::string& line) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cells.back().push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cells.back().push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.emplace_back();
        } else if (c != '\r') {
            cells.back().push_back(c);
        }
    }
    for (auto& c : cells) {
        while (!c.empty() && c.back() == ' ') c.pop_back();
        while (!c.empty() && c.front() == ' ') c.erase(c.begin());
    }
    return cells;
}

const ParamField* ColumnField(const std::string& name) {
    if (const ParamField* f = FindFieldByJsonKey(name)) return f;
    return FindFieldByOption(name);
}

std::vector<PlanRow> ParsePlan(const std::string& path) {
    const std::string text = ReadOptionFile(path, "");
    std::vector<PlanRow> rows;
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && (text[first] == '[' || text[first] == '{')) {
        std::string error;
        auto doc = ParseJson(text, &error);
        if (!doc) throw UsageError(path + ": not JSON (" + error + ")");
        const JsonArray* list = doc->Array();
        if (list == nullptr && doc->Object() != nullptr) {
            RefuseRepeatedKeys(*doc->Object(), path);
            for (const auto& [k, v] : *doc->Object())
                if (k == "modules") list = v.Array();
        }
        if (list == nullptr) throw UsageError(path + ": needs a list of modules");
        int n = 0;
        for (const JsonValue& item : *list) {
            ++n;
            PlanRow row;
            row.line = n;
            row.where = path + ": module " + std::to_string(n);
            const JsonObject* obj = item.Object();
            if (obj == nullptr) throw UsageError(row.where + ": needs an object");
            RefuseRepeatedKeys(*obj, row.where);
            for (const auto& [k, v] : *obj) {
                if (k != "mac") continue;
                if (!v.IsString())
                    throw UsageError(row.where + ": \"mac\" needs a text such as \"0242540000a1\"");
                row.mac = PlanMac(std::get<std::string>(v.v), row.where);
            }
            if (row.mac.empty()) throw UsageError(row.where + ": needs \"mac\"");
            row.edits = ParamEditsFromObject(*obj, row.where, "mac");
            rows.push_back(std::move(row));
        }
    } else {
        std::istringstream in(text);
        std::string line;
        std::vector<const ParamField*> columns;
        int macColumn = -1, number = 0;
        while (std::getline(in, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
            auto cells = SplitCsv(line);
            const std::string where = path + ":" + std::to_string(number);
            if (macColumn < 0) {
                for (std::size_t i = 0; i < cells.size(); ++i) {
                    // A column named twice (also by its JSON key and its option name) would
                    // leave the value to the column order.
                    const ParamField* f = cells[i] == "mac" ? nullptr : ColumnField(cells[i]);
                    for (std::size_t j = 0; j < i; ++j)
                        if ((cells[i] == "mac" && static_cast<int>(j) == macColumn) ||
                            (f != nullptr && columns[j] == f))
                            throw UsageError(where + ": column " + std::to_string(i + 1) + " '" +
                                             cells[i] + "' names the same field as column " +
                                             std::to_string(j + 1) + " '" + cells[j] + "'");
                    if (cells[i] == "mac") {
                        macColumn = static_cast<int>(i);
                        columns.push_back(nullptr);
                        continue;
                    }
                    if (f == nullptr)
                        throw UsageError(where + ": unknown column '" + cells[i] + "'");
                    columns.push_back(f);
                }
                if (macColumn < 0) throw UsageError(where + ": the header needs a 'mac' column");
                continue;
            }
            if (cells.size() != columns.size())
                throw UsageError(where + ": " + std::to_string(cells.size()) + " cells, but the " +
                                 "header has " + std::to_string(columns.size()) + " columns");
            PlanRow row;
            row.line = number;
            row.where = where;
            for (std::size_t i = 0; i < cells.size(); ++i) {
                if (static_cast<int>(i) == macColumn) {
                    if (!cells[i].empty()) row.mac = PlanMac(cells[i], where);
                    continue;
                }
                if (cells[i].empty()) continue;
                std::string why = CheckParamValue(*columns[i], cells[i]);
                if (!why.empty())
                    throw UsageError(where + ": " + std::string(columns[i]->jsonKey) + " '" +
                                     cells[i] + "': " + why);
                row.edits.push_back({columns[i], cells[i]});
            }
            if (row.mac.empty()) throw UsageError(where + ": no MAC");
            rows.push_back(std::move(row));
        }
    }
    if (rows.empty()) throw UsageError(path + ": the plan holds no module");
    CheckPlanRows(rows);
    return rows;
}

}  // namespace

int CmdRead(const Words& words) {
    if (WantsHelp(words)) {
        std::fputs(kReadHelp, stdout);
        return kExitOk;
    }
    Args args(words,
              {{"mac", true}, {"ip", true}, {"json", false}, {"wait", true}, {"verbose", false}});
    NoPositional(args);
    CheckSelector(args);
    const int waitMs = static_cast<int>(args.GetInt("wait", 3000, 1, kMaxWaitMs));
    LanSession lan(args.Has("verbose"), true);
    const HeardModule& m = Select(lan, args, waitMs);
    if (m.AnswersDiffer()) throw CommandError(SplitMacText(m));
    const SearchReply& reply = m.Last.Decoded;
    if (args.Has("json")) {
        std::printf("{\"ip\":%s,\"mac\":%s,\"version\":%s,\"local_ip\":%s,\"params\":%s}\n",
                    JsonEscape(reply.IpText()).c_str(), JsonEscape(reply.MacText()).c_str(),
                    JsonEscape(reply.VersionText()).c_str(), JsonEscape(m.Last.LocalIp).c_str(),
                    ParamsToJson(reply.Params).c_str());
    } else {
        std::printf("Module %s  MAC %s  version %s  heard on %s\n%s", reply.IpText().c_str(),
                    reply.MacText().c_str(), reply.VersionText().c_str(),
                    Joined(m.HeardOn, ", ").c_str(), ParamsText(reply.Params).c_str());
    }
    return kExitOk;
}

int CmdSet(const Words& words) {
    if (WantsHelp(words)) {
        std::fputs(kSetHelp, stdout);
        std::fputs(ParamOptionsHelp().c_str(), stdout);
        return kExitOk;
    }
    return SetOrReset(words, false);
}

int CmdReset(const Words& words) {
    if (WantsHelp(words)) {
        std::fputs(kResetHelp, stdout);
        return kExitOk;
    }
    return SetOrReset(words, true);
}

int CmdApply(const Words& words) {
    if (WantsHelp(words)) {
        std::fputs(kApplyHelp, stdout);
        return kExitOk;
    }
    Args args(words, Join({{"dry-run", false},
                           {"no-verify", false},
                           {"verify-timeout", true},
                           {"wait", true},
                           {"verbose", false}},
                          kSetCodeOptions));
    if (args.Positional().size() != 1) throw UsageError("needs one PLAN file");
    const std::vector<PlanRow> plan = ParsePlan(args.Positional().front());
    const int waitMs = static_cast<int>(args.GetInt("wait", 3000, 1, kMaxWaitMs));
    const WriteOptions w = WriteOptionsFrom(args);

    LanSession lan(args.Has("verbose"), true);
    std::vector<std::string> failed;
    int done = 0, unchanged = 0;
    for (const PlanRow& row : plan) {
        const std::string label = "Module " + row.mac;
        try {
            const HeardModule* m = lan.FindByMac(row.mac, waitMs);
            if (m == nullptr)
                throw CommandError("did not answer within " + std::to_string(waitMs) + " ms");
            const TModuleParams want = ApplyEdits(row.edits, m->Last.Decoded.Params);
            WriteResult r = Write(lan, *m, want, w, label + " (" + m->Ip() + ")");
            if (r == WriteResult::NothingToChange)
                ++unchanged;
            else
                ++done;
        } catch (const CommandError& e) {
            std::printf("%s: FAILED: %s\n", label.c_str(), e.what());
            failed.push_back(row.mac);
        }
        std::fflush(stdout);
    }
    std::printf(
        "Summary: %zu module(s) in the plan: %d %s, %d with nothing to change, %zu failed%s%s\n",
        plan.size(), done, w.dryRun ? "to change" : "done", unchanged, failed.size(),
        failed.empty() ? "." : ": ", Joined(failed, " ").c_str());
    return failed.empty() ? kExitOk : kExitFailed;
}

}  // namespace brenik::cli
