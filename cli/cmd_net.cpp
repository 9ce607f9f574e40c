// brenikctl search, read, set, reset and apply: the LAN commands, on the network session of the
// operations layer. A write is reported as done only when the module, searched again after its
// restart, reports every value that was written.
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/fleet_io.h"
#include "cli/param_options.h"
#include "cli/program_io.h"
#include "core/args.h"
#include "core/json.h"
#include "ops/module_list_csv.h"
#include "ops/new_ip_probe.h"
#include "ops/param_values.h"
#include "params/params_json.h"

namespace brenik::cli {

namespace {

// Returned by search whenever the filtered list is empty, also when modules answered but none
// matched the filter.
constexpr int kExitNone = 3;  // search: no module answered

// Time options in ms. A search needs some time to hear a reply; verifying needs the module's
// restart and a search after it (it waits 300 ms before searching), so less than a second can
// never confirm a set that was already sent.
constexpr long kMaxWaitMs = 600000;
// How long the search before a read or a write listens, whoever answers early.
constexpr int kDefaultWaitMs = 1000;
constexpr long kMinVerifyMs = 1000;

const char* kSearchHelp =
    "Usage: brenikctl search [--wait MS] [--expect N] [--idle MS] [--filter EXPR]\n"
    "                        [--format table|json|csv] [--json] [--long] [--quiet] [--verbose]\n"
    "Broadcasts the search request from every local IPv4 address and lists the modules that\n"
    "answer: one line per module (the same MAC heard on several local addresses is one line),\n"
    "sorted by IP. MODULE PORT is the module's own port. UDP port 1500 is used by the window\n"
    "too: the two cannot run at the same time on one machine.\n"
    "  --wait MS      longest time to collect replies (default 1000; 10000 with --expect);\n"
    "                 the request is sent again every 300 ms meanwhile\n"
    "  --expect N     end as soon as N distinct modules answered\n"
    "  --idle MS      end after MS without a reply\n"
    "  --filter EXPR  only modules whose MAC starts with EXPR (hex digits, separators allowed),\n"
    "                 whose IP is EXPR or lies in EXPR=A.B.C.D/N, or whose version is EXPR\n"
    "                 (e.g. 4.13); prefix with mac:, ip: or version: to say which\n"
    "  --format F     table (default), json or csv; --json is --format json; csv has the\n"
    "                 columns and value forms of an apply plan (MACs as 02:42:54:00:0A:01)\n"
    "  --long         every parameter of each module (the table adds its destination)\n"
    "  --quiet        only the MACs, one per line; no summary (not with --format, --json\n"
    "                 or --long)\n"
    "  --verbose      also the data stream (the window's texts) on standard error\n"
    "Exit codes: 0 modules found, 3 none answered, 1 failed, 2 usage error.\n\n"
    "Examples:\n"
    "  brenikctl search\n"
    "  brenikctl search --expect 40 --format csv --long > modules.csv   (edit, then apply)\n"
    "  brenikctl search --filter 10.71.1.0/24 --long\n"
    "  for m in $(brenikctl search --quiet --filter mac:0242); do brenikctl read --mac $m; done\n";

const char* kReadHelp =
    "Usage: brenikctl read (--mac MAC | --ip A.B.C.D) [--json] [--wait MS] [--verbose]\n"
    "Searches for the whole wait (sending again every 150 ms), so that a second module\n"
    "answering late with the same MAC or IP is heard too, and shows the parameters the module\n"
    "reported; refused when two modules answer for the MAC.\n"
    "  --mac MAC   12 hex digits; ':', '-', '.' and spaces allowed (aabb.ccdd.eeff too)\n"
    "  --ip IP     the module's IP; refused when two modules answer with it\n"
    "  --wait MS   how long to search (default 1000); the whole time, however early the module\n"
    "              answers\n"
    "  --json      one JSON object (brenikctl set --params takes it back)\n\n"
    "Examples:\n"
    "  brenikctl read --mac 02:42:54:00:0a:02\n"
    "  brenikctl read --ip 192.168.0.7 --json > module.json\n";

const char* kSetHelp =
    "Usage: brenikctl set (--mac MAC | --ip A.B.C.D) [parameter options] [--params FILE]\n"
    "                     [--any-baud] [--allow-ip-in-use]\n"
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
    "  --wait MS            how long each search listens (default 1000), before the write and\n"
    "                       while verifying; the whole time: two modules answering for the\n"
    "                       MAC, or another module using the new IP, are refused before\n"
    "                       anything is sent, and two that took the set are reported (exit 1)\n"
    "  --dry-run            show the changes and the frame; send nothing\n"
    "  --set-code CODE      the module's six-character set code\n"
    "  --set-code-file F    read it from the first line of F (keeps it out of shell history)\n"
    "  --settings FILE      read it from [System] SetCode of that settings file, which must\n"
    "                       hold a valid code\n"
    "  At most one of these three; without them, [System] SetCode of the window's own\n"
    "  settings file (482913 when it has no such key or does not exist; a file that\n"
    "  cannot be read or a SetCode that is not a set code stops the command, exit 1).\n"
    "  --any-baud           take any baud rate above 0, not only the standard rates\n"
    "  --allow-ip-in-use    write a new module IP even when another host on its link answers\n"
    "                       for it (without it such a write is refused, exit 1: the new IP is\n"
    "                       probed first, ARP and echo, for up to 300 ms)\n"
    "Every value is checked before anything is sent (exit code 2 naming the option); an\n"
    "option given twice, or options that contradict each other, are refused the same way;\n"
    "so are a baud rate no serial line uses and a module IP that is no module's address\n"
    "(0.0.0.0, 255.255.255.255, loopback, multicast, or the network or broadcast address of\n"
    "its own subnet). A gateway outside the module's subnet, or a module IP outside every\n"
    "subnet of this machine, is a warning on standard error.\n"
    "Exit codes: 0 done (or nothing to change), 1 failed, 2 usage error, 4 sent, not\n"
    "confirmed (--no-verify).\n\n"
    "Examples:\n"
    "  brenikctl set --mac 02:42:54:00:0a:02 --dest-port 4321\n"
    "  brenikctl set --ip 192.168.0.7 --module-ip 10.71.1.20 --gateway 10.71.1.1\n"
    "  brenikctl set --mac 0242540000a2 --params module.json --set-code-file code.txt\n\n";

const char* kResetHelp =
    "Usage: brenikctl reset (--mac MAC | --ip A.B.C.D) [--no-verify | --verify-timeout MS]\n"
    "                       [--wait MS] [--dry-run] [set code options] [--verbose]\n"
    "Searches, then writes the factory default parameters into that module and verifies them.\n"
    "Options as for 'brenikctl set'; exit code 4 when sent, not confirmed (--no-verify).\n\n"
    "Example:\n"
    "  brenikctl reset --mac 02:42:54:00:0a:02\n";

// The three ways to give the set code, shared by set and reset; ResolveSetCode reads whichever was
// given.
const std::vector<OptionSpec> kSetCodeOptions = {
    {"set-code", true}, {"set-code-file", true}, {"settings", true}};

// a is taken by value, so chained Join calls leave the constant lists untouched; b's specs follow
// a's in order.
std::vector<OptionSpec> Join(std::vector<OptionSpec> a, const std::vector<OptionSpec>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The LAN commands take options only; the first stray word is named in the error.
void NoPositional(const Args& args) {
    if (!args.Positional().empty())
        throw UsageError("unexpected argument '" + args.Positional().front() + "'");
}

// Four spaces go before the first character and after each newline that is followed by more text:
// "a\nb\n" becomes "    a\n    b\n", and empty input stays empty.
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

// The separator goes in only once s is non-empty, so an empty first element adds nothing: {"",
// "x"} gives "x".
std::string Joined(const std::vector<std::string>& v, const char* sep = ",") {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : sep) + x;
    return s;
}

// ---- search

struct Filter {
    // None, the value when --filter is absent, matches every module; each other kind uses only its
    // own field below.
    enum class Kind { None, Mac, Ip, Version } kind = Kind::None;
    std::string mac;  // upper-case hex prefix
    std::uint32_t net = 0, mask = 0;
    std::string version;

    bool Match(const HeardModule& m) const {
        switch (kind) {
            case Kind::None:
                return true;
            case Kind::Mac:
                // Prefix test: rfind at position 0 finds mac only at the start of m.Mac(), so
                // "0242" matches every MAC text beginning with 0242.
                return m.Mac().rfind(mac, 0) == 0;
            case Kind::Ip: {
                // The module IP masked with mask must equal net: /32 needs the exact address,
                // while /0 has mask and net zero, so every module matches.
                return (IpNumberOf(m.Last.Decoded.Params.ModuleIP) & mask) == net;
            }
            case Kind::Version:
                // Exact text comparison: "4.1" does not match a module reporting 4.13.
                return m.Last.Decoded.VersionText() == version;
        }
        return true;
    }
};

Filter ParseFilter(const std::string& text) {
    Filter f;
    std::string kind, value = text;
    // A colon whose head is none of the three prefixes, as in 02:42, leaves the whole text as the
    // value.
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
            // N must be one or two digits and at most 32, so the stoi below only ever gets a plain
            // number from 0 to 32.
            if (b.empty() || b.size() > 2 ||
                b.find_first_not_of("0123456789") != std::string::npos || std::stoi(b) > 32)
                throw UsageError("--filter '" + text + "': a subnet is A.B.C.D/N with N 0..32");
            bits = std::stoi(b);
        }
        // Even after an explicit ip: prefix the address needs exactly three dots and must parse as
        // IPv4.
        if (dots != 3 || !isIp(ipPart))
            throw UsageError("--filter '" + text + "': not an IPv4 address or subnet");
        const std::uint32_t ip = IpNumberOf(*IpTextToBytes(ipPart));
        f.kind = Filter::Kind::Ip;
        f.mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
        f.net = ip & f.mask;
    } else if (kind == "version") {
        f.kind = Filter::Kind::Version;
        // The version is kept as typed, without a check; Match compares it with VersionText
        // exactly.
        f.version = value;
    } else {
        // ':', '-', '.' and space are dropped; any other non-hex character is refused, with the
        // long message naming every filter form when no prefix was given and the short one after
        // mac:.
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
        // Counted after separators are removed: 12 digits name a whole MAC; none, or more than 12,
        // are refused.
        if (f.mac.empty() || f.mac.size() > 12)
            throw UsageError("--filter '" + text + "': a MAC prefix is 1 to 12 hex digits");
        f.kind = Filter::Kind::Mac;
    }
    return f;
}

// The work mode as the text its parameter field gives it, for the MODE column.
std::string WorkModeText(const TModuleParams& p) {
    return FieldText(*FindFieldByJsonKey("work_mode"), p);
}

// Builds the notes for standard error: one per IP that two or more listed MACs share, then one per
// MAC whose answers differed; std::map orders the IP notes by IP text.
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
                   " different sets of values (" + VariantIpsText(*m) +
                   "): two modules may share this MAC\n";
    return out;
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
    // --json is refused with --format only when --format names something other than json: GetOr's
    // default lets a missing --format pass, and --json --format json is accepted.
    if (args.Has("json") && args.GetOr("format", "json") != "json")
        args.RefuseTogether("json", "format");
    // --quiet prints bare MACs, so each option that shapes other output is refused with it.
    args.RefuseTogether("quiet", "json");
    args.RefuseTogether("quiet", "format");
    args.RefuseTogether("quiet", "long");
    // 0 means --expect was not given; a given value must be 1..1000000.
    const long expect = args.GetInt("expect", 0, 1, 1000000);
    // The default wait is 10000 ms with --expect and 1000 ms without.
    const int waitMs =
        static_cast<int>(args.GetInt("wait", expect > 0 ? 10000 : 1000, 1, kMaxWaitMs));
    // 0 when --idle is not given.
    const int idleMs = static_cast<int>(args.GetInt("idle", 0, 1, kMaxWaitMs));
    std::string format = args.Has("json") ? "json" : args.GetOr("format", "table");
    if (format != "table" && format != "json" && format != "csv")
        throw UsageError("--format takes table, json or csv");
    const bool longForm = args.Has("long"), quiet = args.Has("quiet");
    // The filter is parsed before the session starts, so a bad filter is a usage error before any
    // request is sent.
    const Filter filter = args.Has("filter") ? ParseFilter(*args.Get("filter")) : Filter{};

    CtlFleet lan(args.Has("verbose"), !quiet);
    SearchPlan plan;
    plan.waitMs = waitMs;
    plan.idleMs = idleMs;
    plan.resendMs = FleetSession::kResendMs;  // a lost request or reply costs one round
    if (expect > 0) {
        // With --expect only modules passing the filter are counted, so done holds once N matching
        // modules answered; the lambdas refer to filter, lan and expect, all of which outlive the
        // search.
        lan.Session().CountModules([&filter](const HeardModule& m) { return filter.Match(m); });
        plan.done = [&] { return lan.Session().Counted() >= static_cast<std::size_t>(expect); };
    }
    lan.Search(plan);

    // The filter is applied to the whole sorted result afterwards; all is kept for the per-IP
    // counts and the none-matches message.
    const std::vector<const HeardModule*> all = lan.Session().Sorted();
    std::vector<const HeardModule*> list;
    for (const HeardModule* m : all)
        if (filter.Match(*m)) list.push_back(m);
    const std::string searched = lan.LocalAddressesText();

    std::string out;
    if (format == "json") {
        out = "{\"searched_from\":[";
        auto addrs = lan.Session().LocalAddresses();
        for (std::size_t i = 0; i < addrs.size(); ++i) out += (i ? "," : "") + JsonEscape(addrs[i]);
        // modules counts the filtered list, while replies is the session's total over every module
        // heard.
        out += "],\"modules\":" + std::to_string(list.size()) +
               ",\"replies\":" + std::to_string(lan.Session().Replies()) + ",\"list\":[";
        // Counted over every module heard, not only the filtered ones, so ip_shared is true even
        // when the other module using the IP is filtered out.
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
        // One MAC per line and nothing else; the summary below is skipped for quiet too.
        for (const HeardModule* m : list) out += m->Mac() + "\n";
    } else if (format == "csv") {
        // The columns and value forms of an apply plan: an export edited is a plan.
        out = ModuleListCsv(list, longForm);
    } else if (!list.empty()) {
        // PORT is the module's own port; --long adds where it sends to.
        char line[320];
        // Header widths follow the row format below; MODULE PORT is eleven characters, the width
        // of the right-aligned %11u under it.
        std::snprintf(line, sizeof line, "%-15s  %-12s  %-7s  %-10s  %11s  %s%s\n", "IP", "MAC",
                      "VERSION", "MODE", "MODULE PORT", longForm ? "DESTINATION            " : "",
                      "HEARD ON");
        out = line;
        for (const HeardModule* m : list) {
            const TModuleParams& p = m->Last.Decoded.Params;
            std::string dest;
            if (longForm) {
                dest = IpBytesToText(p.DeIP) + ":" + std::to_string(p.DePort);
                dest.resize(std::max<std::size_t>(dest.size() + 2, 23), ' ');
            }
            std::snprintf(line, sizeof line, "%-15s  %-12s  %-7s  %-10s  %11u  %s%s\n",
                          m->Ip().c_str(), m->Mac().c_str(), m->Last.Decoded.VersionText().c_str(),
                          WorkModeText(p).c_str(), static_cast<unsigned>(p.ModulePort),
                          dest.c_str(), Joined(m->HeardOn, ", ").c_str());
            out += line;
            // --long puts every parameter under its row, each line indented four spaces.
            if (longForm) out += Indent(ParamsText(p));
        }
    }
    std::fputs(out.c_str(), stdout);
    // Notes and summaries go to standard error, so standard output holds only the listing; JSON
    // and --quiet get none of them, CSV and the table do.
    if (!quiet && format != "json") {
        std::fputs(SharedNote(list).c_str(), stderr);
        // Without a filter every module matches and list equals all, so this branch only runs with
        // a filter, and Get("filter") holds a value.
        if (list.empty() && !all.empty())
            std::fprintf(stderr, "%zu module(s) answered, none matches the filter '%s'.\n",
                         all.size(), args.Get("filter")->c_str());
        else if (list.empty())
            std::fprintf(stderr, "No module answered within %d ms (searched from %s%s).\n", waitMs,
                         searched.c_str(),
                         lan.Session().LocalAddresses().size() == 1 && searched == "127.0.0.1"
                             ? "; only the loopback address is up"
                             : "");
        else
            std::fprintf(stderr, "%zu module(s), %zu repl%s, searched from %s.\n", list.size(),
                         lan.Session().Replies(), lan.Session().Replies() == 1 ? "y" : "ies",
                         searched.c_str());
    }
    // Also with --quiet and JSON: a script that expected N modules must hear of fewer.
    if (expect > 0 && lan.Session().Counted() < static_cast<std::size_t>(expect))
        std::fprintf(stderr, "note: %zu of the %ld module(s) expected answered within %d ms.\n",
                     lan.Session().Counted(), expect, waitMs);
    // Exit 3 covers both no answer at all and no answer that matches the filter.
    return list.empty() ? kExitNone : kExitOk;
}

namespace {

// The module chosen by --mac or --ip, after a search of the whole wait; CommandError when it
// did not answer, the IP is shared or two modules answer for the MAC.
const HeardModule& Select(CtlFleet& lan, const Args& args, int waitMs) {
    // CheckSelector has made sure exactly one of --mac and --ip is given; the MAC is normalized
    // before the search compares it.
    ModuleChoice which;
    if (auto mac = args.Get("mac"))
        which.mac = NormalizeMacOption(*mac);
    else
        which.ip = *args.Get("ip");
    return lan.SearchBeforeWrite(which, waitMs);
}

// Runs before any search: both selectors, or neither, are a usage error. The normalized MAC is
// discarded here, so the call only makes NormalizeMacOption see the text before anything goes out.
void CheckSelector(const Args& args) {
    const bool mac = args.Has("mac"), ip = args.Has("ip");
    if (mac && ip) throw UsageError("--mac and --ip both choose the module; give only one of them");
    if (!mac && !ip) throw UsageError("needs --mac MAC or --ip A.B.C.D");
    if (mac) NormalizeMacOption(*args.Get("mac"));
    // The --ip text goes through the module_ip field's own check; any non-empty message from it
    // refuses the text.
    if (ip && !CheckParamValue(*FindFieldByJsonKey("module_ip"), *args.Get("ip")).empty())
        throw UsageError("--ip '" + *args.Get("ip") +
                         "': not an IPv4 address: four decimal numbers 0..255 separated by dots");
}

// WriteOptionsFrom fills every field but probeNewIp and probeAhead, which SetOrReset sets once the
// new IPs in the edits are known.
struct WriteOptions {
    bool verify = true;
    bool dryRun = false;
    int verifyMs = 8000;
    int waitMs = kDefaultWaitMs;  // each search, before the write and while verifying
    std::string setCode;
    bool probeNewIp = false;  // refuse a new module IP that another host answers for
    // Not owned: it points at the optional held by SetOrReset for the whole write, and stays null
    // when probeNewIp is false.
    AddressProbeAhead* probeAhead = nullptr;  // that probe, started with the search
    bool verbose = false;
};

// --verify and --no-verify contradict each other, and a verify timeout means nothing without
// verifying; both pairs are refused before any value is read.
WriteOptions WriteOptionsFrom(const Args& args) {
    WriteOptions w;
    args.RefuseTogether("verify", "no-verify");
    args.RefuseTogether("no-verify", "verify-timeout");
    w.verify = !args.Has("no-verify");
    w.dryRun = args.Has("dry-run");
    // 1000..600000 ms, 8000 by default; below kMinVerifyMs a sent set could never be confirmed.
    w.verifyMs = static_cast<int>(args.GetInt("verify-timeout", 8000, kMinVerifyMs, kMaxWaitMs));
    // The set code is resolved here, before the search, so a code that cannot be read stops the
    // command before anything goes out.
    w.setCode = ResolveSetCode(args);
    w.waitMs = static_cast<int>(args.GetInt("wait", kDefaultWaitMs, 1, kMaxWaitMs));
    w.verbose = args.Has("verbose");
    return w;
}

// A new module IP that a host on its link answers for (one the search did not hear as a
// module) is refused before anything is sent.
void RefuseIpHeldByHost(CtlFleet& lan, const HeardModule& module, const TModuleParams& want,
                        AddressProbeAhead& ahead, bool verbose) {
    // One row: the module's MAC, its current IP, the IP it is to get, and the local address that
    // heard it.
    const NewIpRow row{module.Mac(), module.Ip(), IpBytesToText(want.ModuleIP),
                       module.Last.LocalIp};
    // The session's heard IPs go along with the single row, so rows[0] is that row's result.
    const NewIpProbe probe = ahead.Probe({row}, lan.Session().HeardIps());
    // A probe that could not run is only reported; the write goes on.
    if (!probe.cannotRun.empty())
        std::fprintf(stderr, "brenikctl set: %s\n", NewIpCannotRunText(probe.cannotRun).c_str());
    // A non-empty refusal text stops the write before anything is sent.
    if (std::string why = NewIpRefusalText(row, probe.rows[0]); !why.empty())
        throw CommandError(why + "; nothing sent (--allow-ip-in-use writes it anyway)");
    // With --verbose the probe's finding is shown even when nothing was refused.
    if (verbose) std::fprintf(stderr, "brenikctl set: %s\n", NewIpNote(row, probe.rows[0]).c_str());
}

// Only Sent leads to a non-zero exit code (kExitSent); the other results exit 0, and failures are
// thrown instead.
enum class WriteResult { Done, Sent, Unchanged, NothingToChange, DryRun };

// Sets `want` into `module` and verifies it; the result line goes to stdout. CommandError when
// the write did not happen or was not confirmed.
WriteResult Write(CtlFleet& lan, const HeardModule& module, const TModuleParams& want,
                  const WriteOptions& w, const std::string& label) {
    const std::string mac = module.Mac();
    // A set frame names the MAC: every module answering with it would take the set.
    if (std::string why = lan.TwinsText(module); !why.empty()) throw CommandError(why);
    // The values reported before the write, copied so they survive the session's list being
    // rebuilt; Verify gets them together with want.
    const TModuleParams before = module.Last.Decoded.Params;
    auto changes = DescribeChanges(before, want);
    // Nothing differs: the module is left alone and the command still succeeds.
    if (changes.empty()) {
        std::printf("%s: nothing to change; nothing sent.\n", label.c_str());
        return WriteResult::NothingToChange;
    }
    // A clash with a module heard in this search is checked before the host probe and before
    // --dry-run, so a dry run is refused for it too.
    if (auto clash = lan.Session().NewIpHeld(module, want))
        throw CommandError("module IP " + IpBytesToText(want.ModuleIP) +
                           " is already used by module " + clash->mac +
                           ", heard in this search on the same local network (through " +
                           clash->through + "); nothing sent. Give one of them another IP");
    if (w.probeNewIp) RefuseIpHeldByHost(lan, module, want, *w.probeAhead, w.verbose);
    if (w.dryRun) {
        std::printf("%s: would change (through %s):\n", label.c_str(), module.Last.LocalIp.c_str());
        for (const auto& c : changes) std::printf("    %s\n", c.c_str());
        // The dry-run frame is built from the module's MAC and its reported block patched with the
        // wanted values; "(none)" is printed when the builder gives no frame.
        auto frame = BuildNetSetFrame(module.Last.Decoded.Mac,
                                      PatchParamBlock(module.Last.Decoded.Block, want), w.setCode);
        std::printf("    frame: %s\n", frame ? BytesToHexText(*frame).c_str() : "(none)");
        return WriteResult::DryRun;
    }
    const HeardModule chosen = module;  // the list is rebuilt while verifying
    // Two notes bracket the send: the first says the outcome is unknown while the frame goes out,
    // and the second is set once it is out.
    InterruptNote("the set was being sent to module " + mac + "; whether it took it is unknown");
    // Only Sent goes on; a bad set code, or a send that failed through the remembered local
    // address, is an error.
    switch (lan.Session().SendSet(chosen, want, w.setCode)) {
        case SetSendResult::Sent:
            break;
        case SetSendResult::BadSetCode:
            throw CommandError("the set code must be six characters");
        case SetSendResult::NotSent:
            throw CommandError("the set frame could not be sent through " + chosen.Last.LocalIp +
                               " (the address may have changed)");
    }
    InterruptNote("the set was sent to module " + mac + " through " + chosen.Last.LocalIp +
                  (w.verify ? ", not yet verified" : "") + "; search again to see what it holds");
    // Without verifying the result is Sent, which SetOrReset turns into exit code kExitSent.
    if (!w.verify) {
        std::printf("%s: sent through %s, not confirmed (--no-verify).\n", label.c_str(),
                    chosen.Last.LocalIp.c_str());
        return WriteResult::Sent;
    }
    // verifyMs bounds the whole check and waitMs each search within it; mac is the copy taken
    // before the send.
    auto v = lan.Verify(mac, before, want, w.verifyMs, w.waitMs);
    switch (v.verdict) {
        case FleetSession::Verdict::Confirmed:
            std::printf(
                "%s: done. Verified: a new search shows every value written (%zu "
                "change(s), through %s).\n",
                label.c_str(), changes.size(), chosen.Last.LocalIp.c_str());
            return WriteResult::Done;
        // The old values are still reported, so the set was not taken.
        case FleetSession::Verdict::Unchanged:
            throw CommandError(
                "the module answers with its old values: it did not take the set. Likely "
                "causes: a wrong set code (see --set-code, or [System] SetCode of the settings "
                "file), or another module with the same MAC answered");
        case FleetSession::Verdict::Different: {
            std::string diff;
            // want comes first, so each line reads written -> reported.
            for (const auto& c : DescribeChanges(want, v.reported)) diff += "\n    " + c;
            throw CommandError(
                "the module reports other values than were written (written -> "
                "reported):" +
                diff);
        }
        case FleetSession::Verdict::Split:
            throw CommandError("after the set, modules answer with MAC " + mac +
                               " and different values (" +
                               VariantIpsText(v.answeredFrom, v.answeredVariants) +
                               "): two modules share this MAC and at least one did not take "
                               "the set as written");
        // More answers than searches came for the MAC; when the last reported values equal want,
        // the message says both modules took the set.
        case FleetSession::Verdict::Twins:
            throw CommandError(
                std::string(v.reported == want ? "two modules took this set: " : "") +
                "after the set, more answers came for MAC " + mac +
                " than searches were sent: two modules answer with this MAC" +
                (v.reported == want
                     ? " and both now hold the values written"
                     : " (the last answer: module IP " + IpBytesToText(v.reported.ModuleIP) + ")") +
                "; give one of them another MAC");
        // Silent falls through to the timeout error below: the module's state is unknown.
        case FleetSession::Verdict::Silent:
            break;
    }
    throw CommandError("the module did not answer within " + std::to_string(w.verifyMs) +
                       " ms after the set; its state is unknown");
}

// Shared by set and reset: reset's spec has no parameter options, --params, --any-baud or
// --allow-ip-in-use, and the values it wants are the factory defaults.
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
    if (!reset)
        spec = Join(Join(spec, ParamOptionSpecs()),
                    {{"params", true}, {"any-baud", false}, {"allow-ip-in-use", false}});
    Args args(words, spec);
    NoPositional(args);
    // Everything is checked before anything is sent.
    CheckSelector(args);
    args.RefuseStandardInputTwice();
    // The wait of the search that picks the module, 1000 ms by default.
    const int waitMs = static_cast<int>(args.GetInt("wait", kDefaultWaitMs, 1, kMaxWaitMs));
    ParamEdits edits;
    if (auto file = args.Get("params"))
        edits = ParamEditsFromJson(ReadOptionFile(*file, "--params", true), *file);
    if (!reset) {
        ParamEdits fromOptions = ParamEditsFromArgs(args);
        // Option values are checked here, before the search, without the module's values; the
        // whole list, file edits included, is checked again after the search against what the
        // module reported.
        RefuseInsaneEdits(fromOptions, args.Has("any-baud"), "");
        edits.insert(edits.end(), fromOptions.begin(), fromOptions.end());
        // set needs at least one edit, from options or from the file.
        if (edits.empty()) throw UsageError("needs parameter options or --params FILE");
    }
    WriteOptions w = WriteOptionsFrom(args);
    // With new module IPs in the edits and no --allow-ip-in-use, the host probe starts now, before
    // the search, inside ahead, whose storage stays in place for w.probeAhead.
    const std::vector<std::string> newIps = NewModuleIps(edits);
    w.probeNewIp = !reset && !args.Has("allow-ip-in-use") && !newIps.empty();
    std::optional<AddressProbeAhead> ahead;
    if (w.probeNewIp) w.probeAhead = &ahead.emplace(newIps);

    CtlFleet lan(args.Has("verbose"), true);
    // The search runs only after every check above; module refers into lan's session.
    const HeardModule& module = Select(lan, args, waitMs);
    const TModuleParams want =
        reset ? DefaultModuleParams() : ApplyEdits(edits, module.Last.Decoded.Params);
    if (!reset) {
        // The values of --params that change the module; the new addresses against the
        // module's own subnet and this machine's.
        RefuseInsaneEdits(edits, args.Has("any-baud"), "", &module.Last.Decoded.Params);
        // New addresses are checked against the module's subnet and this machine's subnets: an
        // error is a usage error after the search but before any send, and warnings only go to
        // standard error.
        const AddressCheck a = CheckAddresses(edits, want, LocalSubnets());
        if (!a.error.empty()) throw UsageError(a.error + "; nothing sent");
        for (const auto& warning : a.warnings)
            std::fprintf(stderr, "brenikctl set: warning: %s\n", warning.c_str());
    }
    const WriteResult r =
        Write(lan, module, want, w, "Module " + module.Mac() + " (" + module.Ip() + ")");
    // Done, NothingToChange and DryRun exit 0 and Sent exits kExitSent; failures arrive as
    // exceptions.
    return r == WriteResult::Sent ? kExitSent : kExitOk;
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
    const int waitMs = static_cast<int>(args.GetInt("wait", kDefaultWaitMs, 1, kMaxWaitMs));
    CtlFleet lan(args.Has("verbose"), true);
    // Searches for the whole wait, so a second module answering for the same MAC or IP makes
    // Select refuse.
    const HeardModule& m = Select(lan, args, waitMs);
    const SearchReply& reply = m.Last.Decoded;
    if (args.Has("json")) {
        // One JSON object whose params field is in ParamsToJson's form, which set --params reads
        // back.
        std::printf("{\"ip\":%s,\"mac\":%s,\"version\":%s,\"local_ip\":%s,\"params\":%s}\n",
                    JsonEscape(reply.IpText()).c_str(), JsonEscape(reply.MacText()).c_str(),
                    JsonEscape(reply.VersionText()).c_str(), JsonEscape(m.Last.LocalIp).c_str(),
                    ParamsToJson(reply.Params).c_str());
    } else {
        // Every local address that heard the module is listed, followed by the parameter text.
        std::printf("Module %s  MAC %s  version %s  heard on %s\n%s", reply.IpText().c_str(),
                    reply.MacText().c_str(), reply.VersionText().c_str(),
                    Joined(m.HeardOn, ", ").c_str(), ParamsText(reply.Params).c_str());
    }
    return kExitOk;
}

int CmdSet(const Words& words) {
    if (WantsHelp(words)) {
        std::fputs(kSetHelp, stdout);
        // set also lists the parameter options; reset prints only its own help, since it takes
        // none.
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

}  // namespace brenik::cli
