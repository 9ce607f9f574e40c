// brenikctl search, read, set, reset: the network session of the operations layer on a plain
// event loop.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cli/commands.h"
#include "cli/param_options.h"
#include "core/args.h"
#include "core/event_loop.h"
#include "core/params_json.h"
#include "lang/lang.h"
#include "ops/net_session.h"
#include "present/texts.h"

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

// One LAN session over the operations layer: the endpoints, a plain event loop, and with
// --verbose the window's data-stream texts (kept only then).
struct LanSession {
    explicit LanSession(bool verboseOutput) : verbose(verboseOutput), net(loop) {
        if (verbose) {
            AddBuiltinTexts(lang);
            lang.IsChinese = SystemIsChinese();
            texts.SetTable(&lang);
            net.SetListener([this](const NetReceived& r) {
                stream.push_back(UdpReceiveText(texts, r.Binding.LocalIp, r.Binding.PeerIp,
                                                BytesToHexText(r.Data)));
            });
        }
        try {
            net.OpenEndpoints();
        } catch (const std::exception& e) {
            throw CommandError(std::string("cannot open the UDP endpoints: ") + e.what());
        }
    }
    ~LanSession() {
        if (!verbose) return;
        std::fputs("--- data stream ---\n", stderr);
        for (const auto& h : stream) std::fprintf(stderr, "%s\n", CrLfToLf(h).c_str());
        std::fputs("--- log ---\n", stderr);
        for (const auto& l : log) std::fprintf(stderr, "%s\n", CrLfToLf(l).c_str());
    }
    LanSession(const LanSession&) = delete;
    LanSession& operator=(const LanSession&) = delete;

    static std::string CrLfToLf(const std::string& s) {
        std::string out;
        for (char c : s)
            if (c != '\r') out.push_back(c);
        return out;
    }

    // Starts a search; CommandError when it could not be sent from every address.
    void Search() {
        if (net.Endpoints().empty()) throw CommandError("no local IPv4 address to search from");
        net.ClearPeers();
        NetSendResult r = net.SendSearch();
        if (verbose) {
            const std::string hex = TextToHexText(SearchText);
            for (const auto& ip : r.Through) stream.push_back(UdpSendText(texts, ip, hex));
        }
        if (!r.ok())
            throw CommandError("the search could not be sent: " +
                               Texts(&BuiltinTable())("lang_Ts_UdpSendFailure"));
    }

    // The device found with `mac` in this search, or null.
    const FoundDevice* DeviceOf(const std::string& mac) const {
        for (const auto& d : net.Devices())
            if (d.Decoded.MacText() == mac) return &d;
        return nullptr;
    }

    // Searches until a module with `mac` answers or `waitMs` passed.
    const FoundDevice* Find(const std::string& mac, int waitMs) {
        Search();
        loop.RunUntil([&] { return DeviceOf(mac) != nullptr; }, waitMs);
        return DeviceOf(mac);
    }

    static const TLangList& BuiltinTable() {
        static const TLangList table = [] {
            TLangList t;
            AddBuiltinTexts(t);
            return t;
        }();
        return table;
    }

    bool verbose;
    TLangList lang;
    Texts texts;
    EventLoop loop;
    NetSession net;
    std::vector<std::string> stream, log;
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

// Writes `want` into the module `device` found by this search, through the local address that
// heard it, then optionally verifies.
int SetAndVerify(LanSession& s, const FoundDevice& device, const TModuleParams& want,
                 const std::string& setCode, bool verify, int verifyMs, int waitMs) {
    const std::string mac = device.Decoded.MacText();
    const std::string via = device.LocalIp;
    auto frame = BuildNetSetFrame(mac, ShowParams(want), setCode);
    if (!frame.ok()) throw CommandError("the parameters do not form a frame");
    NetSendResult sent = s.net.SendThrough(via, frame.frame);
    const Texts texts(&LanSession::BuiltinTable());
    if (s.verbose)
        for (const auto& ip : sent.Through)
            s.stream.push_back(UdpSendText(s.texts, ip, BytesToHexText(frame.frame)));
    if (!sent.ok()) {
        s.log.push_back(texts("lang_Ts_UdpSendFailure"));
        throw CommandError(texts("lang_Ts_UdpSendFailure"));
    }
    std::printf("%s\n",
                (texts("lang_Ts_NetSetOk1") + mac + texts("lang_Ts_NetSetOk2")).c_str());
    std::printf("Sent through local address %s.\n", via.c_str());
    if (!verify) return kExitOk;

    std::fflush(stdout);
    std::vector<std::string> diff;
    bool heard = false;
    auto deadline = EventLoop::Clock::now() + std::chrono::milliseconds(verifyMs);
    s.loop.RunFor(300);  // the module restarts after a set
    while (EventLoop::Clock::now() < deadline) {
        if (const FoundDevice* d = s.Find(mac, std::min(waitMs, 700))) {
            heard = true;
            diff = DiffParams(want, d->Decoded.Params);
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
    LanSession s(args.Has("verbose"));
    s.Search();
    s.loop.RunFor(waitMs);
    const std::vector<FoundDevice>& found = s.net.Devices();

    // Identical replies heard on the same local address are listed once, with a count; one
    // hash lookup per reply, so a flood of replies is merged in linear time.
    struct Entry {
        std::size_t record;
        int count;
    };
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::size_t> entryOf;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const FoundDevice& r = found[i];
        std::string key(r.Reply.begin(), r.Reply.end());
        key += '|' + r.LocalIp + '|' + r.PeerIp;
        auto [it, fresh] = entryOf.try_emplace(std::move(key), entries.size());
        if (fresh)
            entries.push_back({i, 1});
        else
            ++entries[it->second].count;
    }
    // Distinct MACs per module IP, and in all.
    std::map<std::string, std::vector<std::string>> macsByIp;
    std::unordered_set<std::string> allMacs;
    for (const auto& e : entries) {
        const SearchReply& reply = found[e.record].Decoded;
        auto& macs = macsByIp[reply.IpText()];
        if (std::find(macs.begin(), macs.end(), reply.MacText()) == macs.end())
            macs.push_back(reply.MacText());
        allMacs.insert(reply.MacText());
    }

    std::string out;
    if (json) {
        out = "{\"modules\":" + std::to_string(allMacs.size()) +
              ",\"replies\":" + std::to_string(found.size()) + ",\"list\":[";
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const FoundDevice& r = found[entries[k].record];
            const SearchReply* reply = &r.Decoded;
            bool shared = macsByIp[reply->IpText()].size() > 1;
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
        out = "Found " + std::to_string(allMacs.size()) + " module(s), " +
              std::to_string(found.size()) + " repl" + (found.size() == 1 ? "y" : "ies") +
              ".\n";
        for (const auto& e : entries) {
            const FoundDevice& r = found[e.record];
            const SearchReply* reply = &r.Decoded;
            out += "\n" + reply->IpText() + "  MAC " + reply->MacText() + "  version " +
                   reply->VersionText() + "  heard on " + r.LocalIp;
            if (r.PeerIp != reply->IpText()) out += " from " + r.PeerIp;
            if (e.count > 1) out += "  (" + std::to_string(e.count) + " replies)";
            out += "\n";
            const auto& macs = macsByIp[reply->IpText()];
            if (macs.size() > 1) {
                out += "  ! IP " + reply->IpText() + " is shared by " +
                       std::to_string(macs.size()) + " modules:";
                for (const auto& m : macs) out += " " + m;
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
    LanSession s(args.Has("verbose"));
    const FoundDevice* r = s.Find(mac, waitMs);
    if (r == nullptr) throw CommandError(NotFound(mac, waitMs));
    const SearchReply* reply = &r->Decoded;
    if (args.Has("json")) {
        std::printf("{\"ip\":%s,\"mac\":%s,\"version\":%s,\"local_ip\":%s,\"params\":%s}\n",
                    JsonEscape(reply->IpText()).c_str(), JsonEscape(reply->MacText()).c_str(),
                    JsonEscape(reply->VersionText()).c_str(), JsonEscape(r->LocalIp).c_str(),
                    ParamsToJson(reply->Params).c_str());
    } else {
        std::printf("Module %s  MAC %s  version %s  heard on %s\n%s", reply->IpText().c_str(),
                    reply->MacText().c_str(), reply->VersionText().c_str(), r->LocalIp.c_str(),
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

    LanSession s(args.Has("verbose"));
    const FoundDevice* device = s.Find(mac, waitMs);
    if (device == nullptr) throw CommandError(NotFound(mac, waitMs));
    ParamForm form = LoadDefaultParams();
    if (!reset) {
        // Read, change, write: start from what the module reported.
        form = ShowParams(device->Decoded.Params);
        ApplyParamOptions(args, form);
        CheckForm(form);
    }
    auto want = ReadParamsFromControls(form);
    if (!want) throw CommandError("the parameters do not form a frame");
    const FoundDevice chosen = *device;  // the list grows while verifying
    return SetAndVerify(s, chosen, *want, setCode, args.Has("verify"), verifyMs, waitMs);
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
