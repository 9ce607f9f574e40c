// brenikctl search, read, set, reset: the LAN operations of the core (TUdpSvrLst, NetSearch,
// UdpSvrRead, NetSet) with an in-memory form, views and device list and a plain event loop.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/param_options.h"
#include "cli/reply_merge.h"
#include "core/args.h"
#include "core/event_loop.h"
#include "core/memory_views.h"
#include "core/params_json.h"
#include "lang/lang.h"
#include "net/udp_svr_lst.h"

namespace brenik::cli {

namespace {

const char* kSearchHelp =
    "Usage: brenikctl search [--wait MS] [--json] [--verbose]\n"
    "Broadcasts the search request from every local IPv4 address and lists every reply:\n"
    "module IP, MAC, firmware version, the local address that heard it and all parameters.\n"
    "Modules that answer with the same IP address are marked.\n"
    "  --wait MS    how long to collect replies (default 1000)\n"
    "  --json       one JSON document on standard output\n"
    "  --verbose    also print the data stream and the operation log on standard error\n";

const char* kSetHelp =
    "Usage: brenikctl set --mac MAC [parameter options] [--verify] [--wait MS]\n"
    "                     [--set-code CODE] [--verbose]\n"
    "Searches, then writes parameters into the module with that MAC through the local address\n"
    "that heard it. Parameters not given keep the values the module reported.\n"
    "  --mac MAC          12 hex digits, separators ':' or '-' allowed\n"
    "  --verify           search again after the module restarted and report every field\n"
    "                     that differs (exit code 1 when any does)\n"
    "  --verify-timeout MS  how long --verify keeps searching (default 8000)\n"
    "  --wait MS          how long the search waits for the module (default 1000)\n"
    "  --set-code CODE    the module's six-character set code (default 482913)\n\n";

const char* kResetHelp =
    "Usage: brenikctl reset --mac MAC [--verify] [--wait MS] [--set-code CODE] [--verbose]\n"
    "Searches, then writes the factory default parameters into the module with that MAC.\n"
    "Options as for 'brenikctl set'.\n";

const char* kReadHelp =
    "Usage: brenikctl read --mac MAC [--json] [--wait MS] [--verbose]\n"
    "Searches and shows the parameters the module with that MAC reported.\n";

// One LAN session: the language table, the in-memory controls and the search object.
struct NetSession {
    explicit NetSession(bool verboseOutput) : verbose(verboseOutput) {
        views.KeepHex = verbose;  // the data stream is only ever printed with --verbose
        AddBuiltinTexts(lang);
        SetLanguageTable(&lang);
        try {
            lst = std::make_unique<TUdpSvrLst>(loop, views, devices, form, records);
        } catch (const std::exception& e) {
            SetLanguageTable(nullptr);
            throw CommandError(std::string("cannot open the UDP endpoints: ") + e.what());
        }
    }
    ~NetSession() {
        lst.reset();
        if (verbose) {
            std::fputs("--- data stream ---\n", stderr);
            for (const auto& h : views.Hex) std::fprintf(stderr, "%s\n", CrLfToLf(h).c_str());
            std::fputs("--- log ---\n", stderr);
            std::fprintf(stderr, "%s\n", CrLfToLf(views.LogText()).c_str());
        }
        SetLanguageTable(nullptr);
    }
    NetSession(const NetSession&) = delete;
    NetSession& operator=(const NetSession&) = delete;

    static std::string CrLfToLf(const std::string& s) {
        std::string out;
        for (char c : s)
            if (c != '\r') out.push_back(c);
        return out;
    }

    // Starts a search; CommandError when it could not be sent from every address.
    void Search() {
        if (lst->UdpSvrs().empty()) throw CommandError("no local IPv4 address to search from");
        if (!lst->SearchCommand())
            throw CommandError("the search could not be sent: " + views.LogText());
    }

    // Searches until a module with `mac` answers or `waitMs` passed; its row, or -1. Each
    // row is looked at once, however many replies arrive.
    int Find(const std::string& mac, int waitMs) {
        Search();
        int found = -1, scanned = 0;
        loop.RunUntil(
            [&] {
                for (; found < 0 && scanned < devices.RowCount(); ++scanned)
                    if (devices.RowMac(scanned) == mac) found = scanned;
                return found >= 0;
            },
            waitMs);
        return found;
    }

    bool verbose;
    TLangList lang;
    EventLoop loop;
    MemoryViews views;
    MemoryDeviceList devices;
    MemoryParamForm form;
    DeviceRecordList records;
    std::unique_ptr<TUdpSvrLst> lst;
};

std::string Indent(const std::string& lines) {
    std::string out;
    bool start = true;
    for (char c : lines) {
        if (start) out += "  ";
        out.push_back(c);
        start = c == '\n';
    }
    return out;
}

// Field-by-field differences, "name: wanted X, module reports Y".
std::vector<std::string> DiffParams(const TModuleParams& want, const TModuleParams& got) {
    struct Field {
        const char* name;
        std::string (*text)(const TModuleParams&);
    };
    static const Field kFields[] = {
        {"work_mode", [](const TModuleParams& p) { return std::to_string(p.ModuleWork); }},
        {"module_ip", [](const TModuleParams& p) { return IpBytesToText(p.ModuleIP); }},
        {"mask", [](const TModuleParams& p) { return IpBytesToText(p.Mask); }},
        {"gateway", [](const TModuleParams& p) { return IpBytesToText(p.Gateway); }},
        {"baud_rate", [](const TModuleParams& p) { return std::to_string(p.BaudRate); }},
        {"parity", [](const TModuleParams& p) { return std::to_string(p.P); }},
        {"data_bits", [](const TModuleParams& p) { return std::to_string(p.D + 5); }},
        {"stop_bits", [](const TModuleParams& p) { return std::to_string(p.S + 1); }},
        {"module_port", [](const TModuleParams& p) { return std::to_string(p.ModulePort); }},
        {"dest_ip", [](const TModuleParams& p) { return IpBytesToText(p.DeIP); }},
        {"dest_port", [](const TModuleParams& p) { return std::to_string(p.DePort); }},
        {"id", [](const TModuleParams& p) { return std::to_string(p.ID); }},
        {"flags",
         [](const TModuleParams& p) { return BytesToHexText(Bytes{EncodeFlags(p.GetFlags())}); }},
    };
    std::vector<std::string> out;
    for (const auto& f : kFields) {
        std::string a = f.text(want), b = f.text(got);
        if (a != b) out.push_back(std::string(f.name) + ": wanted " + a + ", module reports " + b);
    }
    return out;
}

std::string NotFound(const std::string& mac, int waitMs) {
    return "no module with MAC " + mac + " answered within " + std::to_string(waitMs) + " ms";
}

// Writes `want` (already in the form) into the module in `row`, then optionally verifies.
int SetAndVerify(NetSession& s, int row, const std::string& mac, const std::string& setCode,
                 bool verify, int verifyMs, int waitMs) {
    auto want = ReadParamsFromControls(s.form.Form);
    if (!want) throw CommandError("the parameters do not form a frame");
    const std::string via = s.lst->PeerIpValue(s.devices.RowIp(row));
    s.devices.SelectRow(row);
    s.views.HexSet("");
    NetSetOutcome outcome = s.lst->NetSet(setCode);
    if (outcome != NetSetOutcome::Sent) throw CommandError(s.views.LogText());
    std::printf("%s\n", s.views.LogText().c_str());
    std::printf("Sent through local address %s.\n", via.c_str());
    if (!verify) return kExitOk;

    std::fflush(stdout);
    std::vector<std::string> diff;
    bool heard = false;
    auto deadline = EventLoop::Clock::now() + std::chrono::milliseconds(verifyMs);
    s.loop.RunFor(300);  // the module restarts after a set
    while (EventLoop::Clock::now() < deadline) {
        int r = s.Find(mac, std::min(waitMs, 700));
        if (r >= 0) {
            heard = true;
            auto reply = DecodeSearchReply(s.records[static_cast<std::size_t>(r)].Reply);
            diff = DiffParams(*want, reply->Params);
            if (diff.empty()) {
                std::printf("Verified: the module reports the new parameters.\n");
                return kExitOk;
            }
        }
        s.loop.RunFor(200);
    }
    if (!heard)
        throw CommandError("verify: the module did not answer within " + std::to_string(verifyMs) +
                           " ms after the set");
    std::printf("Verify: the module reports other values:\n");
    for (const auto& d : diff) std::printf("  %s\n", d.c_str());
    return kExitFailed;
}

}  // namespace

int CmdSearch(const Words& words) {
    if (WantsHelp(words)) {
        std::fputs(kSearchHelp, stdout);
        return kExitOk;
    }
    Args args(words, {{"wait", true}, {"json", false}, {"verbose", false}});
    if (!args.Positional().empty())
        throw UsageError("unexpected argument '" + args.Positional().front() + "'");
    const int waitMs = static_cast<int>(args.GetInt("wait", 1000, 0, 600000));
    const bool json = args.Has("json");
    NetSession s(args.Has("verbose"));
    s.Search();
    s.loop.RunFor(waitMs);
    s.lst.reset();  // the wait is over: stop listening before the replies are merged

    // Identical replies heard on the same local address are listed once, with a count.
    const ReplyMerge merge = MergeReplies(s.records.size(), [&](std::size_t i) {
        const DeviceRecord& r = s.records[i];
        return HeardReply{&r.Reply, r.LocalIp, r.PeerIp};
    });
    const auto& entries = merge.Entries();
    const std::size_t modules = merge.DistinctMacs();

    std::string out;
    if (json) {
        out = "{\"modules\":" + std::to_string(modules) +
              ",\"replies\":" + std::to_string(s.records.size()) + ",\"list\":[";
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const DeviceRecord& r = s.records[entries[k].record];
            auto reply = DecodeSearchReply(r.Reply);
            bool shared = merge.MacsOf(reply->IpText()).size() > 1;
            out += std::string(k ? "," : "") + "\n {\"ip\":" + JsonEscape(reply->IpText()) +
                   ",\"mac\":" + JsonEscape(reply->MacText()) +
                   ",\"version\":" + JsonEscape(reply->VersionText()) +
                   ",\"local_ip\":" + JsonEscape(r.LocalIp) +
                   ",\"peer_ip\":" + JsonEscape(r.PeerIp) +
                   ",\"count\":" + std::to_string(entries[k].count) +
                   ",\"ip_shared\":" + (shared ? "true" : "false") +
                   ",\"params\":" + ParamsToJson(reply->Params) + "}";
        }
        out += "\n]}\n";
    } else if (entries.empty()) {
        out = "No module answered within " + std::to_string(waitMs) + " ms.\n";
    } else {
        out = "Found " + std::to_string(modules) + " module(s), " +
              std::to_string(s.records.size()) + " repl" + (s.records.size() == 1 ? "y" : "ies") +
              ".\n";
        for (const auto& e : entries) {
            const DeviceRecord& r = s.records[e.record];
            auto reply = DecodeSearchReply(r.Reply);
            out += "\n" + reply->IpText() + "  MAC " + reply->MacText() + "  version " +
                   reply->VersionText() + "  heard on " + r.LocalIp;
            if (r.PeerIp != reply->IpText()) out += " from " + r.PeerIp;
            if (e.count > 1) out += "  (" + std::to_string(e.count) + " replies)";
            out += "\n";
            const auto& macs = merge.MacsOf(reply->IpText());
            if (macs.size() > 1) {
                out += "  ! IP " + reply->IpText() + " is shared by " +
                       std::to_string(macs.size()) + " modules:";
                // A few MACs are named; a flood of them would make the listing quadratic.
                constexpr std::size_t kNamed = 16;
                for (std::size_t m = 0; m < macs.size() && m < kNamed; ++m) out += " " + macs[m];
                if (macs.size() > kNamed) out += " ...";
                out += "\n";
            }
            out += Indent(ParamsText(reply->Params));
        }
    }
    std::fputs(out.c_str(), stdout);
    return kExitOk;
}

int CmdRead(const Words& words) {
    if (WantsHelp(words)) {
        std::fputs(kReadHelp, stdout);
        return kExitOk;
    }
    Args args(words, {{"mac", true}, {"json", false}, {"wait", true}, {"verbose", false}});
    if (!args.Positional().empty())
        throw UsageError("unexpected argument '" + args.Positional().front() + "'");
    auto macOpt = args.Get("mac");
    if (!macOpt) throw UsageError("read needs --mac MAC");
    const std::string mac = NormalizeMacOption(*macOpt);
    const int waitMs = static_cast<int>(args.GetInt("wait", 1000, 0, 600000));
    NetSession s(args.Has("verbose"));
    int row = s.Find(mac, waitMs);
    if (row < 0) throw CommandError(NotFound(mac, waitMs));
    s.devices.SelectRow(row);
    NetReadSelected(s.devices, s.records, s.form, s.views);
    const DeviceRecord& r = s.records[static_cast<std::size_t>(row)];
    auto reply = DecodeSearchReply(r.Reply);
    if (args.Has("json")) {
        std::printf("{\"ip\":%s,\"mac\":%s,\"version\":%s,\"local_ip\":%s,\"params\":%s}\n",
                    JsonEscape(reply->IpText()).c_str(), JsonEscape(reply->MacText()).c_str(),
                    JsonEscape(reply->VersionText()).c_str(), JsonEscape(r.LocalIp).c_str(),
                    ParamsToJson(reply->Params).c_str());
    } else {
        std::printf("Module %s  MAC %s  version %s  heard on %s\n%s", reply->IpText().c_str(),
                    reply->MacText().c_str(), reply->VersionText().c_str(), r.LocalIp.c_str(),
                    ParamsText(reply->Params).c_str());
    }
    return kExitOk;
}

namespace {

int SetOrReset(const Words& words, bool reset) {
    std::vector<OptionSpec> spec = {{"mac", true},      {"verify", false},
                                    {"wait", true},     {"set-code", true},
                                    {"verbose", false}, {"verify-timeout", true}};
    if (!reset) {
        auto p = ParamOptionSpecs();
        spec.insert(spec.end(), p.begin(), p.end());
    }
    Args args(words, spec);
    if (!args.Positional().empty())
        throw UsageError("unexpected argument '" + args.Positional().front() + "'");
    auto macOpt = args.Get("mac");
    if (!macOpt) throw UsageError(std::string(reset ? "reset" : "set") + " needs --mac MAC");
    const std::string mac = NormalizeMacOption(*macOpt);
    const int waitMs = static_cast<int>(args.GetInt("wait", 1000, 0, 600000));
    const int verifyMs = static_cast<int>(args.GetInt("verify-timeout", 8000, 0, 600000));
    const std::string setCode = args.GetOr("set-code", std::string(kDefaultSetCode));
    if (setCode.size() != 6) throw UsageError("--set-code needs exactly six characters");
    // Check the options before anything is sent.
    if (!reset) {
        ParamForm probe = LoadDefaultParams();
        ApplyParamOptions(args, probe);
    }

    NetSession s(args.Has("verbose"));
    int row = s.Find(mac, waitMs);
    if (row < 0) throw CommandError(NotFound(mac, waitMs));
    s.devices.SelectRow(row);
    if (reset) {
        s.form.Form = LoadDefaultParams();
    } else {
        // Read, change, write: start from what the module reported.
        NetReadSelected(s.devices, s.records, s.form, s.views);
        ApplyParamOptions(args, s.form.Form);
        CheckForm(s.form.Form);
    }
    return SetAndVerify(s, row, mac, setCode, args.Has("verify"), verifyMs, waitMs);
}

}  // namespace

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

}  // namespace brenik::cli
