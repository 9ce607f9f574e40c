#include "cli/lan_session.h"

#include <algorithm>
#include <cstdio>

#include "cli/help_text.h"
#include "core/atomic_file.h"
#include "core/files_folder.h"
#include "core/paths.h"
#include "core/sys_error.h"
#include "net/udp_endpoint.h"
#include "settings/ini_file.h"
#include "settings/settings.h"

namespace brenik::cli {

namespace {

using Clock = std::chrono::steady_clock;

int MsSince(Clock::time_point t) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

std::string StripCr(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '\r') out.push_back(c);
    return out;
}

}  // namespace

std::string HeardModule::VariantIpsText() const {
    std::vector<std::string> ips;
    for (const TModuleParams& p : Variants) {
        std::string ip = IpBytesToText(p.ModuleIP);
        if (std::find(ips.begin(), ips.end(), ip) == ips.end()) ips.push_back(ip);
    }
    if (ips.size() == 1)
        return (Variants.size() == 2
                    ? "both with module IP "
                    : "all " + std::to_string(Variants.size()) + " with module IP ") +
               ips.front();
    std::string out = "module IPs ";
    for (std::size_t i = 0; i < ips.size(); ++i) out += (i ? ", " : "") + ips[i];
    return out;
}

std::string HeardModule::SharedLocalIp(const HeardModule& other) const {
    for (const std::string& local : HeardOn)
        if (std::find(other.HeardOn.begin(), other.HeardOn.end(), local) != other.HeardOn.end())
            return local;
    return "";
}

std::uint32_t IpNumberOf(const IpField& b) {
    return (std::uint32_t{b[3]} << 24) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[1]} << 8) |
           b[0];
}

LanSession::LanSession(bool verbose, bool progress)
    : verbose_(verbose), progress_(progress && IsTerminal(StdStream::Err)), net_(loop_) {
    if (verbose_) {
        AddBuiltinTexts(lang_);
        lang_.IsChinese = SystemIsChinese();
        texts_.SetTable(&lang_);
    }
    net_.SetRecording(false);  // the summary below is all this tool keeps
    net_.SetListener([this](const NetReceived& r) { OnDatagram(r); });
    try {
        net_.OpenEndpoints();
    } catch (const ESocketError& e) {
        std::string where;
        for (const auto& ep : net_.Endpoints())
            if (ep && !ep->Bound()) where = ep->Address();
        if (e.Kind() == ErrorKind::Busy)
            throw CommandError("UDP port " + std::to_string(net_.Port()) + " is already in use" +
                               (where.empty() ? std::string() : " on " + where) +
                               ": another program holds it, " + HelpOfThisSystem().udpPortHolders +
                               "; close it and try again");
        throw CommandError(std::string("cannot open the UDP endpoints: ") + e.what());
    }
    if (net_.Endpoints().empty()) throw CommandError("no local IPv4 address to search from");
}

LanSession::~LanSession() {
    if (!verbose_) return;
    std::fputs("--- data stream ---\n", stderr);
    for (const auto& h : stream_) std::fprintf(stderr, "%s\n", StripCr(h).c_str());
}

std::vector<std::string> LanSession::LocalAddresses() const {
    std::vector<std::string> out;
    for (const auto& ep : net_.Endpoints())
        if (ep) out.push_back(ep->Address());
    return out;
}

std::string LanSession::LocalAddressesText() const {
    std::string s;
    for (const auto& a : LocalAddresses()) s += (s.empty() ? "" : ", ") + a;
    return s;
}

void LanSession::OnDatagram(const NetReceived& r) {
    if (verbose_)
        stream_.push_back(
            UdpReceiveText(texts_, r.Binding.LocalIp, r.Binding.PeerIp, BytesToHexText(r.Data)));
    if (r.Device == nullptr) return;
    ++replies_;
    lastReply_ = Clock::now();
    auto [it, fresh] = modules_.try_emplace(r.Device->Decoded.MacText());
    HeardModule& m = it->second;
    m.Last = *r.Device;
    ++m.Replies;
    const TModuleParams& params = r.Device->Decoded.Params;
    if (m.Variants.size() < HeardModule::kMostVariants &&
        std::find(m.Variants.begin(), m.Variants.end(), params) == m.Variants.end())
        m.Variants.push_back(params);
    if (fresh && counts_ && counts_(m)) ++counted_;
    auto addOnce = [](std::vector<std::string>& list, const std::string& s) {
        if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
    };
    addOnce(m.HeardOn, r.Device->LocalIp);
    addOnce(m.From, r.Device->PeerIp);
    if (hook_) hook_(*r.Device);
    if (tallying_) Tally(it->first, r.Device->LocalIp);
}

void LanSession::Tally(const std::string& mac, const std::string& localIp) {
    // A reply that comes before this session sent a request answers another one (an earlier
    // run, another program): it says nothing about how many modules answer ours.
    if (searchesSent_.empty()) return;
    std::vector<Event>& list = answers_[mac];
    if (list.size() < kMostAnswersKept) list.emplace_back(Clock::now(), localIp);
}

bool LanSession::MoreAnswersThanSearches(const std::string& mac) const {
    return ExcessAnswers(mac) > 0;
}

long LanSession::ExcessAnswers(const std::string& mac) const {
    constexpr long kNone = -1000000;
    auto it = answers_.find(mac);
    if (it == answers_.end()) return kNone;
    const std::vector<Event>& answers = it->second;
    // The local addresses that heard the MAC: the requests that can reach the module are
    // those sent from them (on one network a module answers every endpoint there, and with
    // broadcast replies each of them hears every answer).
    std::vector<std::string> heardOn;
    for (const Event& a : answers)
        if (std::find(heardOn.begin(), heardOn.end(), a.second) == heardOn.end())
            heardOn.push_back(a.second);
    auto reaching = [&](const std::string& local) {
        return std::find(heardOn.begin(), heardOn.end(), local) != heardOn.end();
    };
    // One module answers each request at most once, and only after it was sent: at no moment
    // can one local address have heard more of its answers than requests had gone out. A
    // command run just before this one may leave answers on their way (a slow module): with
    // requests sent as often as here they make at most one more per round of requests, so
    // that many are allowed; a second module answering every request soon passes it.
    long most = kNone;
    for (const std::string& local : heardOn) {
        long heard = 0, sent = 0;
        std::size_t next = 0;
        for (const Event& a : answers) {
            if (a.second != local) continue;
            ++heard;
            for (; next < searchesSent_.size() && searchesSent_[next].first <= a.first; ++next)
                if (reaching(searchesSent_[next].second)) ++sent;
            most = std::max(most, heard - sent - static_cast<long>(heardOn.size()));
            if (most > 0) return most;
        }
    }
    return most;
}

std::string LanSession::TwinsText(const HeardModule& m) const {
    if (m.AnswersDiffer())
        return "MAC " + m.Mac() + " answers with " + std::to_string(m.Variants.size()) +
               " different sets of values (" + m.VariantIpsText() +
               "): two modules share this MAC; give one of them another MAC first";
    if (MoreAnswersThanSearches(m.Mac()))
        return "two modules answer for MAC " + m.Mac() + " (" + m.Ip() +
               "): more answers came than searches were sent (or another program searched at "
               "the same time); a set frame names only the MAC, so both would take it; give "
               "one of them another MAC first";
    return {};
}

void LanSession::SendSearch() {
    NetSendResult r = net_.SendSearch();
    if (tallying_)
        for (const auto& ip : r.Through) searchesSent_.emplace_back(Clock::now(), ip);
    if (verbose_) {
        const std::string hex = TextToHexText(SearchText);
        for (const auto& ip : r.Through) stream_.push_back(UdpSendText(texts_, ip, hex));
    }
    if (!r.ok())
        throw CommandError("the search could not be sent from every local address (" +
                           LocalAddressesText() + "); an address may have changed");
}

void LanSession::Progress(bool final) {
    if (!progress_) return;
    if (final) {
        if (progressShown_) std::fputs("\r\033[K", stderr);
        progressShown_ = false;
        return;
    }
    std::fprintf(stderr, "\rSearching... %zu module(s)", modules_.size());
    progressShown_ = true;
}

void LanSession::Search(const SearchPlan& plan) {
    modules_.clear();
    replies_ = 0;
    counted_ = 0;
    Listen(plan);
}

void LanSession::Listen(const SearchPlan& plan) {
    const auto start = Clock::now();
    lastReply_ = start;
    auto nextResend = start + std::chrono::milliseconds(plan.resendMs);
    SendSearch();
    for (;;) {
        if (plan.done && plan.done()) break;
        const int elapsed = MsSince(start);
        if (elapsed >= plan.waitMs) break;
        if (plan.idleMs > 0 && MsSince(lastReply_) >= plan.idleMs) break;
        // Wake for the deadline, the end of a quiet gap, the next resend or the progress line.
        int slice = plan.waitMs - elapsed;
        if (plan.idleMs > 0) slice = std::min(slice, plan.idleMs - MsSince(lastReply_));
        if (plan.resendMs > 0)
            slice = std::min(slice,
                             static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  nextResend - Clock::now())
                                                  .count()));
        if (progress_) slice = std::min(slice, 200);
        loop_.RunUntil([&] { return plan.done && plan.done(); }, std::max(slice, 1));
        Progress(false);
        if (plan.resendMs > 0 && Clock::now() >= nextResend) {
            SendSearch();
            nextResend = Clock::now() + std::chrono::milliseconds(plan.resendMs);
        }
    }
    Progress(true);
}

const HeardModule* LanSession::ByMac(const std::string& mac) const {
    auto it = modules_.find(mac);
    return it == modules_.end() ? nullptr : &it->second;
}

void LanSession::SearchBeforeWrites(int waitMs, std::function<bool()> stop) {
    tallying_ = true;
    Search({waitMs, 0, kWriteResendMs, stop});
    // Exactly one answer more than requests for a MAC is what an earlier command's answers
    // still on their way leave, but also the first answer of a second module that answers
    // late in the wait. Listening a little longer tells them apart: the second module answers
    // each further request, leftovers do not grow.
    for (const auto& [mac, m] : modules_)
        if (ExcessAnswers(mac) == 0) {
            if (!(stop && stop())) Listen({kTellTwinsMs, 0, kWriteResendMs, stop});
            break;
        }
}

const HeardModule& LanSession::SearchBeforeWrite(const ModuleChoice& which, int waitMs) {
    SearchBeforeWrites(waitMs);
    const std::string searched = " answered within " + std::to_string(waitMs) +
                                 " ms (searched from " + LocalAddressesText() + ")";
    const HeardModule* found = nullptr;
    if (!which.mac.empty()) {
        found = ByMac(which.mac);
        if (found == nullptr) throw CommandError("no module with MAC " + which.mac + searched);
    } else {
        const auto wanted = IpTextToBytes(which.ip);
        std::vector<const HeardModule*> withIp;
        for (const HeardModule* m : Sorted())
            for (const TModuleParams& p : m->Variants)
                if (wanted && p.ModuleIP == *wanted) {
                    withIp.push_back(m);
                    break;
                }
        if (withIp.empty()) throw CommandError("no module with IP " + which.ip + searched);
        if (withIp.size() > 1) {
            std::string macs;
            for (const HeardModule* m : withIp) macs += " " + m->Mac();
            throw CommandError("IP " + which.ip + " is used by " + std::to_string(withIp.size()) +
                               " modules (MAC" + macs + "); choose one with --mac");
        }
        found = withIp.front();
    }
    if (std::string why = TwinsText(*found); !why.empty()) throw CommandError(why);
    return *found;
}

std::vector<const HeardModule*> LanSession::Sorted() const {
    // The sort keys once per module (a flood can bring a hundred thousand of them).
    struct Keyed {
        std::uint32_t ip;
        const std::string* mac;
        const HeardModule* module;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(modules_.size());
    for (const auto& [mac, m] : modules_)
        keyed.push_back({IpNumberOf(m.Last.Decoded.Params.ModuleIP), &mac, &m});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.ip != b.ip ? a.ip < b.ip : *a.mac < *b.mac;
    });
    std::vector<const HeardModule*> out;
    out.reserve(keyed.size());
    for (const Keyed& k : keyed) out.push_back(k.module);
    return out;
}

void LanSession::SendSet(const HeardModule& module, const TModuleParams& want,
                         const std::string& setCode) {
    // Only what changes is written: bits the parameter set does not model stay as reported.
    auto frame = BuildNetSetFrame(module.Last.Decoded.Mac,
                                  PatchParamBlock(module.Last.Decoded.Block, want), setCode);
    if (!frame) throw CommandError("the set code must be six characters");
    const std::string via = module.Last.LocalIp;
    NetSendResult sent = net_.SendThrough(via, *frame);
    if (verbose_)
        for (const auto& ip : sent.Through)
            stream_.push_back(UdpSendText(texts_, ip, BytesToHexText(*frame)));
    if (!sent.ok())
        throw CommandError("the set frame could not be sent through " + via +
                           " (the address may have changed)");
}

LanSession::Verification LanSession::Verify(const std::string& mac, const TModuleParams& before,
                                            const TModuleParams& want, int timeoutMs, int waitMs) {
    Verification v;
    const auto start = Clock::now();
    int sameAsBefore = 0, split = 0;
    loop_.RunFor(std::min(timeoutMs, 300));  // the module restarts after a set
    while (MsSince(start) < timeoutMs) {
        const int left = timeoutMs - MsSince(start);
        // Every search for the whole wait: a second module with this MAC that answers late
        // must be heard before the set is called done.
        Search({std::min(left, waitMs), 0, kWriteResendMs, nullptr});
        const HeardModule* m = ByMac(mac);
        if (MoreAnswersThanSearches(mac)) {
            v.verdict = Verdict::Twins;
            if (m != nullptr) {
                v.reported = m->Last.Decoded.Params;
                v.answeredFrom = m->VariantIpsText();
            }
            return v;
        }
        if (m != nullptr) {
            v.reported = m->Last.Decoded.Params;
            if (m->AnswersDiffer()) {
                // Two modules with this MAC, at least one of them not as written; or the
                // module restarting during this search: a second search tells.
                v.verdict = Verdict::Split;
                v.answeredFrom = m->VariantIpsText();
                if (++split >= 2) return v;
                continue;
            }
            split = 0;
            if (v.reported == want) {
                v.verdict = Verdict::Confirmed;
                return v;
            }
            if (v.reported == before) {
                // Still the old values well after its restart: the set was not taken.
                v.verdict = Verdict::Unchanged;
                if (++sameAsBefore >= 2 && MsSince(start) >= 2500) return v;
            } else {
                v.verdict = Verdict::Different;
            }
        }
    }
    return v;
}

std::string WindowSettingsPath() {
    // In a build tree the window lives in ../app beside this tool's folder; installed, in the
    // same folder. Its files folder follows the window's own rule.
    std::string mine = ProgramFolder();
    std::string windowFolder = mine;
    if (PathExists(mine + "../app/brenik-setup")) windowFolder = mine + "../app/";
    return FilesFolderFor(windowFolder) + std::string(kSettingsFileName);
}

std::string ResolveSetCode(const Args& args) {
    args.RefuseTogether("set-code", "set-code-file");
    args.RefuseTogether("set-code", "settings");
    args.RefuseTogether("set-code-file", "settings");
    if (auto code = args.Get("set-code")) {
        if (!IsSetCode(*code)) throw UsageError("--set-code needs " + std::string(kSetCodeRule));
        return *code;
    }
    if (auto file = args.Get("set-code-file")) {
        const std::string text = ReadOptionFile(*file, "--set-code-file", true);
        std::string code = text.substr(0, text.find('\n'));
        if (!code.empty() && code.back() == '\r') code.pop_back();
        const std::string where = "--set-code-file " + *file + ": ";
        if (!IsSetCode(code))
            throw UsageError(where +
                             (text.empty()   ? "the file is empty"
                              : code.empty() ? "the first line is empty"
                                             : "the first line is not a set code") +
                             "; the first line must be the set code, " + kSetCodeRule);
        return code;
    }
    if (auto file = args.Get("settings")) {
        // A file the user named must hold the code: falling back to the factory code would
        // make the set fail later as "wrong set code".
        // Read as the window reads its own file (a byte-order mark and all), so that one file
        // gives one set code whichever way it is named.
        const std::string where = "--settings " + *file + ": ";
        if (const std::string device = ReservedDeviceName(*file); !device.empty())
            throw UsageError(where + device + " is a reserved device name of Windows, not a file");
        IniDocument ini;
        if (OsCause err = TIniFile(*file).Read(ini))
            throw UsageError(where + "cannot read: " + FileReadErrorText(err));
        auto code = ini.Find(kSectionSystem, "SetCode");
        if (!code) throw UsageError(where + "no key SetCode in section [System]");
        if (!IsSetCode(*code))
            throw UsageError(where + "[System] SetCode is not a set code: " + kSetCodeRule);
        return *code;
    }
    // The window's own file, found implicitly: without the file or the key, the factory code.
    // A file that cannot be read, or a SetCode that is not a set code, stops the write: a set
    // sent with the factory code to a module that has another is refused unseen.
    SetCodeSetting code = ReadSetCode(TIniFile(WindowSettingsPath()));
    if (!code.problem.empty())
        throw CommandError(code.problem +
                           "; this file gives the set code of network sets (or give it with "
                           "--set-code, --set-code-file or --settings)");
    return code.code;
}

}  // namespace brenik::cli
