// brenik-sim lan: simulated modules on the interfaces of the network namespace it runs in.
//
// One socket on 0.0.0.0:1500 hears every search and set frame (they are all broadcasts). Each
// module answers from its own IP address: replies are sent with IP_PKTINFO naming the
// interface the request came in on and the module's address as source. The module addresses
// are not interface addresses; the socket is made transparent (IP_TRANSPARENT, needs
// CAP_NET_ADMIN, which root in a private namespace has), so the kernel accepts any source
// address and a module keeps answering from its new address after a set changed it. Without
// that permission, module addresses only work when they are local (for example a range made
// local by `ip route add local A.B.C.D/N dev lo`); otherwise a reply falls back to the
// interface's own address and says so in the log.
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/sys_error.h"
#include "net/linux/send_from.h"
#include "params/param_form.h"
#include "protocol/frames.h"
#include "sim/real_network.h"
#include "sim/sim.h"
#include "sim/sim_state.h"

namespace brenik::sim {

namespace {

using Clock = std::chrono::steady_clock;

// Printed as is by --help; the defaults it states match those in Options and ParseOptions.
const char* kHelp =
    "Usage: brenik-sim [lan] [options]\n"
    "Simulates Brenik-Tavrix modules on the network interfaces of this network namespace.\n"
    "Every module answers the 40-byte search request with its 35-byte reply and applies a\n"
    "40-byte set frame addressed to its MAC with the right set code. It runs only inside a\n"
    "private network namespace without a default route: it answers broadcasts on every\n"
    "interface, and on a real network it would pose as modules there.\n\n"
    "Options:\n"
    "  --count N           number of modules (default 1)\n"
    "  --mac-base MAC      MAC of the first module; the others count up (default "
    "02:42:54:00:00:01)\n"
    "  --ip-base A.B.C.D   IP of the first module; the others count up (default: the module\n"
    "                      IP of the parameters)\n"
    "  --firmware V        firmware version byte, 0x4D, 77 or 4.13 (default 0x4D)\n"
    "  --params FILE       starting parameters as JSON (keys as in brenikctl --json)\n"
    "  --reply broadcast|unicast\n"
    "                      answer to 255.255.255.255 (default) or to the sender\n"
    "  --set-code CODE     six characters a set frame must carry (default 482913)\n"
    "  --restart-ms MS     silence after a set, as the module restarts (default 500)\n"
    "  --ignore-searches N leave the first N search requests unanswered, as if lost\n"
    "  --reply-delay-ms MS answer each search request MS late (a slow module)\n"
    "  --line-byte N       the line byte as the modules report it at start (0..255, 0x..),\n"
    "                      bits the tools do not model included; a set stores the block it\n"
    "                      carries as it is\n"
    "  --state FILE        keep every module's current parameters there as JSON\n"
    "  --port N            UDP port (default 1500)\n"
    "  --allow-real-network\n"
    "                      run even in the machine's own network namespace or where a\n"
    "                      default route leads out\n"
    "  --help              this text\n"
    "Log: one line per frame received and per action, on standard error.\n"
    "Stops cleanly on SIGINT or SIGTERM (exit code 0).\n";

// Command-line settings after parsing, with their defaults; ParseOptions fills every field from
// Args.
struct Options {
    int count = 1;
    // A MAC held in the low 48 bits, most significant byte first: 02:42:54:00:00:01 is
    // 0x024254000001.
    std::uint64_t macBase = 0x024254000001ULL;
    // Empty means the module IP from the starting parameters is used as the base.
    std::optional<std::uint32_t> ipBase;
    std::uint8_t version = 0x4D;
    std::string paramsFile;
    bool unicast = false;
    std::string setCode = std::string(kDefaultSetCode);
    int restartMs = 500;
    int ignoreSearches = 0;
    int replyDelayMs = 0;
    int lineByte = -1;  // -1: as the parameters encode it
    std::string stateFile;
    // ConfigPort is the default; ParseOptions accepts 1 to 65535.
    std::uint16_t port = ConfigPort;
    bool allowRealNetwork = false;
};

// Messages longer than the 512-byte buffer are cut off by vsnprintf. Every line goes to standard
// error with the program prefix.
void Log(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    std::fprintf(stderr, "brenik-sim: %s\n", buf);
}

// The dotted form packs two 0..15 numbers into the high and low nibbles: "4.13" gives (4 << 4) |
// 13 = 77 = 0x4D. Without a dot, the text is read as a single number from 0 to 255.
std::uint8_t ParseVersion(const Args& args) {
    auto text = args.Get("firmware");
    if (!text) return 0x4D;
    auto dot = text->find('.');
    if (dot != std::string::npos) {
        auto hi = ParseDecimal(text->substr(0, dot), 15);
        auto lo = ParseDecimal(text->substr(dot + 1), 15);
        if (!hi || !lo) throw UsageError("--firmware: '" + *text + "' is not like 4.13");
        return static_cast<std::uint8_t>((*hi << 4) | *lo);
    }
    return static_cast<std::uint8_t>(args.GetInt("firmware", 0x4D, 0, 255, 0));
}

Options ParseOptions(const std::vector<std::string>& words) {
    // The allow-real-network entry is the only one marked false, and it is read only with Has, as
    // a switch.
    Args args(words, {{"count"},
                      {"mac-base"},
                      {"ip-base"},
                      {"firmware"},
                      {"params"},
                      {"reply"},
                      {"set-code"},
                      {"restart-ms"},
                      {"ignore-searches"},
                      {"reply-delay-ms"},
                      {"line-byte"},
                      {"state"},
                      {"port"},
                      {"allow-real-network", false}});
    // Any positional word is an error; the first one is named in the message.
    if (!args.Positional().empty())
        throw UsageError("unexpected argument '" + args.Positional().front() + "'");
    Options o;
    o.count = static_cast<int>(args.GetInt("count", o.count, 1, 65536));
    if (auto mac = args.Get("mac-base")) {
        const Bytes bytes = MacTextToBytes(NormalizeMacOption(*mac)).value_or(Bytes{});
        std::uint64_t v = 0;
        // Packs the bytes most significant first, so six bytes fill the low 48 bits.
        for (std::uint8_t x : bytes) v = (v << 8) | x;
        o.macBase = v;
    }
    if (auto ip = args.Get("ip-base")) {
        auto f = IpTextToBytes(*ip);
        // Besides parsing, the text must have exactly three dots.
        if (!f || std::count(ip->begin(), ip->end(), '.') != 3)
            throw UsageError("--ip-base needs an IPv4 address, not '" + *ip + "'");
        // Uses the same packing as IpToNumber, with f[3] in the top byte, so both sources of the
        // base count up alike when module i adds i.
        o.ipBase = (std::uint32_t{(*f)[3]} << 24) | (std::uint32_t{(*f)[2]} << 16) |
                   (std::uint32_t{(*f)[1]} << 8) | (*f)[0];
    }
    o.version = ParseVersion(args);
    o.paramsFile = args.GetOr("params", "");
    std::string reply = args.GetOr("reply", "broadcast");
    if (reply != "broadcast" && reply != "unicast")
        throw UsageError("--reply takes broadcast or unicast");
    o.unicast = reply == "unicast";
    o.setCode = args.GetOr("set-code", o.setCode);
    // Only the length is checked, not which characters are used.
    if (o.setCode.size() != 6) throw UsageError("--set-code needs exactly six characters");
    o.restartMs = static_cast<int>(args.GetInt("restart-ms", o.restartMs, 0, 600000));
    o.ignoreSearches = static_cast<int>(args.GetInt("ignore-searches", 0, 0, 1000000));
    o.replyDelayMs = static_cast<int>(args.GetInt("reply-delay-ms", 0, 0, 600000));
    // When the option is absent the value stays -1, which Run reads as "keep the encoded line
    // byte". A given value must be 0..255.
    o.lineByte = static_cast<int>(args.GetInt("line-byte", -1, 0, 255, 0));
    o.stateFile = args.GetOr("state", "");
    o.allowRealNetwork = args.Has("allow-real-network");
    o.port = static_cast<std::uint16_t>(args.GetInt("port", o.port, 1, 65535));
    return o;
}

// The inverse of IpToNumber: f[0] is the low byte of the number.
IpField IpFromNumber(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}
std::uint32_t IpToNumber(const IpField& f) {
    return (std::uint32_t{f[3]} << 24) | (std::uint32_t{f[2]} << 16) | (std::uint32_t{f[1]} << 8) |
           f[0];
}

// One simulated module. silentUntil starts at the clock's epoch, so a new module is never silent.
struct Module {
    ModuleState state;
    ParamBlock block{};  // as a module stores it: state.Params is what it decodes to
    Clock::time_point silentUntil{};
};

class LanSim {
  public:
    explicit LanSim(Options o) : o_(std::move(o)) {}

    // Builds the modules, then opens the socket, writes the state file and serves until a signal
    // arrives. Any setup failure returns 1 after logging.
    int Run() {
        TModuleParams base = DefaultModuleParams();
        if (!o_.paramsFile.empty()) {
            std::string error;
            auto p = LoadParamsFile(o_.paramsFile, &error);
            if (!p) {
                Log("cannot use the parameters file: %s", error.c_str());
                return 1;
            }
            base = *p;
        }
        // One base IP for all modules; module i gets base + i, with unsigned wraparound past the
        // top.
        std::uint32_t ip = o_.ipBase.value_or(IpToNumber(base.ModuleIP));
        for (int i = 0; i < o_.count; ++i) {
            Module m;
            // Module i gets macBase + i. Byte b is taken from bits 8*(5-b), most significant
            // first, so i = 1 with the default base gives 02:42:54:00:00:02.
            std::uint64_t mac = o_.macBase + static_cast<std::uint64_t>(i);
            for (int b = 0; b < 6; ++b)
                m.state.Mac[static_cast<std::size_t>(b)] =
                    static_cast<std::uint8_t>(mac >> (8 * (5 - b)));
            m.state.Version = o_.version;
            m.state.Params = base;
            m.state.Params.ModuleIP = IpFromNumber(ip + static_cast<std::uint32_t>(i));
            m.state.Ip = IpBytesToText(m.state.Params.ModuleIP);
            m.block = EncodeParamBlock(m.state.Params);
            // --line-byte is patched into the raw block. Params is then decoded again from that
            // block, so the state and the replies agree on what the module holds.
            if (o_.lineByte >= 0) {
                m.block[kBlockLineOffset] = static_cast<std::uint8_t>(o_.lineByte);
                m.state.Params = DecodeParamBlock(m.block);
            }
            modules_.push_back(m);
        }
        // The socket is opened before the state file is written, so a port that cannot be bound
        // leaves no state file behind.
        if (!OpenSocket()) return 1;
        if (!WriteState()) return 1;
        Log("%d module(s) listening on UDP port %u: first MAC %s IP %s, replies by %s", o_.count,
            static_cast<unsigned>(o_.port), MacBytesToText(modules_.front().state.Mac).c_str(),
            modules_.front().state.Ip.c_str(), o_.unicast ? "unicast" : "broadcast");
        int rc = Loop();
        close(fd_);
        close(sigFd_);
        return rc;
    }

  private:
    bool OpenSocket() {
        // A shell starts background jobs with SIGINT ignored; an ignored signal never reaches
        // the signalfd, so take both back to their defaults before blocking them.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        // With both signals blocked, they wait on signalfd instead of ending the process, and Loop
        // handles them as readable events.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        sigprocmask(SIG_BLOCK, &set, nullptr);
        sigFd_ = signalfd(-1, &set, SFD_CLOEXEC);
        if (sigFd_ < 0) {
            Log("signalfd: %s", ErrnoText(errno).c_str());
            return false;
        }
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) {
            Log("socket: %s", ErrnoText(errno).c_str());
            return false;
        }
        int one = 1;
        // SO_BROADCAST is needed to send to 255.255.255.255. IP_PKTINFO makes recvmsg report the
        // arriving interface, which ArrivedOn reads.
        setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
        setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
        if (setsockopt(fd_, IPPROTO_IP, IP_TRANSPARENT, &one, sizeof one) != 0)
            Log("no IP_TRANSPARENT (%s): module addresses must be local addresses",
                ErrnoText(errno).c_str());
        // Asks for a 4 MiB send buffer for bursts of replies from many modules. SO_SNDBUFFORCE
        // needs privilege; without it, plain SO_SNDBUF is tried and its result ignored.
        int buf = 4 * 1024 * 1024;
        if (setsockopt(fd_, SOL_SOCKET, SO_SNDBUFFORCE, &buf, sizeof buf) != 0)
            setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &buf, sizeof buf);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        // Bound to every address so that broadcasts on any interface reach this one socket.
        sa.sin_addr.s_addr = htonl(INADDR_ANY);
        sa.sin_port = htons(o_.port);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            Log("cannot bind UDP port %u: %s", static_cast<unsigned>(o_.port),
                ErrnoText(errno).c_str());
            return false;
        }
        return true;
    }

    bool WriteState() {
        // No --state option means there is nothing to write, which counts as success.
        if (o_.stateFile.empty()) return true;
        std::vector<ModuleState> states;
        states.reserve(modules_.size());
        for (const auto& m : modules_) states.push_back(m.state);
        std::string error;
        if (!WriteStateFile(o_.stateFile, states, &error)) {
            Log("cannot write the state file: %s", error.c_str());
            return false;
        }
        return true;
    }

    int Loop() {
        // 65536 bytes holds any UDP datagram, so oversized frames are received whole and then
        // ignored as unknown.
        std::vector<std::uint8_t> buf(65536);
        pollfd fds[2] = {{fd_, POLLIN, 0}, {sigFd_, POLLIN, 0}};
        for (;;) {
            AnswerDue();
            // Delayed answers that are due are sent before waiting. The poll timeout then ends at
            // the next due time, or never when none is queued (-1).
            int r = poll(fds, 2, MsToNextAnswer());
            if (r < 0) {
                if (errno == EINTR) continue;
                Log("poll: %s", ErrnoText(errno).c_str());
                return 1;
            }
            // Checked before the socket, so a pending signal stops the loop even when frames are
            // also waiting.
            if (fds[1].revents != 0) {
                signalfd_siginfo si{};
                // si is zeroed first, so a failed read logs signal 0 instead of garbage.
                ssize_t n = read(sigFd_, &si, sizeof si);
                (void)n;
                Log("stopping on signal %u", si.ssi_signo);
                return 0;
            }
            if (fds[0].revents == 0) continue;
            sockaddr_in from{};
            iovec iov{buf.data(), buf.size()};
            // Room for the IP_PKTINFO control message that ArrivedOn reads the interface index
            // from.
            alignas(cmsghdr) char control[256];
            msghdr msg{};
            msg.msg_name = &from;
            msg.msg_namelen = sizeof from;
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            // Non-blocking, so readiness without a datagram makes recvmsg fail and the loop simply
            // goes round again.
            ssize_t n = recvmsg(fd_, &msg, MSG_DONTWAIT);
            if (n < 0) continue;
            Handle(ByteView(buf.data(), static_cast<std::size_t>(n)), from,
                   static_cast<int>(ArrivedOn(msg)));
        }
    }

    void Handle(ByteView data, const sockaddr_in& from, int ifindex) {
        char ip[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
        char ifname[IF_NAMESIZE] = "?";
        if (ifindex > 0) if_indextoname(static_cast<unsigned>(ifindex), ifname);
        const unsigned peerPort = ntohs(from.sin_port);
        // A search request is exactly kSearchRequestLen bytes equal to SearchText; anything else
        // is tried as a set frame.
        const bool search = data.size() == kSearchRequestLen &&
                            std::equal(data.begin(), data.end(), SearchText.begin());
        if (search) {
            Log("received search request (40 bytes) from %s:%u on %s", ip, peerPort, ifname);
            // The counter counts only search requests, from every interface together. Once it
            // reaches --ignore-searches, every later request is answered.
            if (ignored_ < o_.ignoreSearches) {
                ++ignored_;
                Log("search request %d ignored, as if lost on the way", ignored_);
                return;
            }
            // Every delay is the same length, so late_ stays sorted by due time. AnswerDue and
            // MsToNextAnswer depend on that order.
            if (o_.replyDelayMs > 0) {
                late_.push_back(
                    {Clock::now() + std::chrono::milliseconds(o_.replyDelayMs), from, ifindex});
                return;
            }
            AnswerSearch(from, ifindex);
            return;
        }
        auto set = DecodeNetSetFrame(data);
        // Search replies (the broadcast ones come back to this socket too) are for the tool;
        // a module passes over them without a word.
        if (!set && IsSearchReply(data)) return;
        if (!set) {
            Log("received %zu bytes from %s:%u on %s: ignored (not a search or set frame)",
                data.size(), ip, peerPort, ifname);
            return;
        }
        const std::string mac = MacBytesToText(set->Mac);
        Log("received set frame for %s (40 bytes) from %s:%u on %s", mac.c_str(), ip, peerPort,
            ifname);
        Module* target = nullptr;
        // A linear search; a frame whose MAC matches no module is logged and dropped.
        for (auto& m : modules_)
            if (m.state.Mac == set->Mac) target = &m;
        if (target == nullptr) {
            Log("set frame ignored: no module here has MAC %s", mac.c_str());
            return;
        }
        if (set->SetCode != o_.setCode) {
            Log("set frame for %s ignored: wrong set code", mac.c_str());
            return;
        }
        // During the restart silence, set frames are refused just as search requests go
        // unanswered.
        if (Clock::now() < target->silentUntil) {
            Log("set frame for %s ignored: the module is restarting", mac.c_str());
            return;
        }
        // Both the decoded parameters and the raw block from the frame are stored. Replies send
        // the raw block, so any bits the decoder does not model come back as they were set, and
        // the module answers from its new IP.
        target->state.Params = set->Params;
        target->state.Ip = IpBytesToText(set->Params.ModuleIP);
        std::copy_n(data.begin() + kNetSetParamsOffset, kParamBlockLen, target->block.begin());
        target->silentUntil = Clock::now() + std::chrono::milliseconds(o_.restartMs);
        Log("module %s: new parameters applied (module IP %s, line byte %02X), restarting for %d "
            "ms",
            mac.c_str(), target->state.Ip.c_str(), target->block[kBlockLineOffset], o_.restartMs);
        // The result is not checked here; a failed write is only logged by WriteState.
        WriteState();
    }

    // Search requests answered late (--reply-delay-ms), in the order they came.
    struct LateAnswer {
        Clock::time_point due;
        sockaddr_in from;
        int ifindex;
    };

    // Stops at the first entry not yet due, which relies on late_ being in due order.
    void AnswerDue() {
        const auto now = Clock::now();
        std::size_t n = 0;
        for (; n < late_.size() && late_[n].due <= now; ++n)
            AnswerSearch(late_[n].from, late_[n].ifindex);
        late_.erase(late_.begin(), late_.begin() + static_cast<std::ptrdiff_t>(n));
    }

    int MsToNextAnswer() const {
        if (late_.empty()) return -1;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(late_.front().due - Clock::now())
                .count();
        // duration_cast truncates, so adding 1 keeps poll from waking just before the due time and
        // spinning: 0.4 ms left gives 0, then 1 ms. The result is clamped to 0..600000.
        return static_cast<int>(std::clamp<long long>(left + 1, 0, 600000));
    }

    void AnswerSearch(const sockaddr_in& from, int ifindex) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        if (o_.unicast) {
            to = from;
        } else {
            to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
            to.sin_port = htons(o_.port);
        }
        const auto now = Clock::now();
        int sent = 0, silent = 0, failed = 0;
        // Each module that is not restarting sends its own reply, all out of the interface the
        // request came in on.
        for (auto& m : modules_) {
            if (now < m.silentUntil) {
                ++silent;
                continue;
            }
            SearchReply r;
            r.Mac = m.state.Mac;
            r.Version = m.state.Version;
            r.Params = m.state.Params;
            auto bytes = EncodeSearchReply(r);
            // The stored raw block overwrites the encoded parameters, so the reply carries exactly
            // what the module holds.
            std::copy(m.block.begin(), m.block.end(), bytes.begin() + kSearchReplyParamsOffset);
            // The source is the module's current IP, which a set frame may have changed.
            if (SendFrom(m.state.Params.ModuleIP, to, ifindex, bytes))
                ++sent;
            else
                ++failed;
        }
        char dst[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &to.sin_addr, dst, sizeof dst);
        Log("answered the search: %d repl%s sent to %s:%u%s%s", sent, sent == 1 ? "y" : "ies", dst,
            static_cast<unsigned>(ntohs(to.sin_port)),
            silent ? (", " + std::to_string(silent) + " module(s) restarting").c_str() : "",
            failed ? (", " + std::to_string(failed) + " failed").c_str() : "");
    }

    bool SendFrom(const IpField& source, const sockaddr_in& to, int ifindex, ByteView bytes) {
        const auto index = static_cast<unsigned>(ifindex);
        int err = brenik::SendFrom(fd_, to, htonl(IpToNumber(source)), index, bytes);
        // These errors mean the module address cannot be the source here. The warning is logged
        // once; then this and every later reply is retried with source 0, the interface's own
        // address.
        if (err == EINVAL || err == EADDRNOTAVAIL || err == EPERM) {
            // The module address is not usable as a source here: use the interface's.
            if (!warnedSource_)
                Log("cannot send from %s (%s); replying from the interface address",
                    IpBytesToText(source).c_str(), ErrnoText(err).c_str());
            warnedSource_ = true;
            err = brenik::SendFrom(fd_, to, 0, index, bytes);
        }
        if (err == 0) return true;
        Log("send failed: %s", ErrnoText(err).c_str());
        return false;
    }

    Options o_;
    // Only grows until it reaches --ignore-searches.
    int ignored_ = 0;  // search requests left unanswered so far
    std::vector<LateAnswer> late_;
    std::vector<Module> modules_;
    int fd_ = -1;
    int sigFd_ = -1;
    // Makes sure the source-address warning is logged only once per run.
    bool warnedSource_ = false;
};

}  // namespace

// --help is looked for before parsing, so it works even next to invalid options.
int RunLanSim(const std::vector<std::string>& words) {
    for (const auto& w : words) {
        if (w == "--help" || w == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
    Options o;
    try {
        o = ParseOptions(words);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "brenik-sim: %s\n(see 'brenik-sim lan --help')\n", e.what());
        // Usage errors exit with kExitUsage, after a hint pointing to --help.
        return kExitUsage;
    }
    if (!o.allowRealNetwork) {
        // Unless --allow-real-network is given, any refusal reason for the current network
        // namespace stops the run with kExitFailed before any socket is opened.
        const std::string refusal = RealNetworkRefusal(CurrentNetworkPlace());
        if (!refusal.empty()) {
            std::fprintf(stderr, "brenik-sim: %s\n", refusal.c_str());
            return kExitFailed;
        }
    }
    return LanSim(std::move(o)).Run();
}

}  // namespace brenik::sim
