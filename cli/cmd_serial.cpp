// brenikctl serial: list the serial ports, read and set a module over a serial port. The same
// operations as the window (open, send, receive, reply timer, close), with in-memory controls
// and the core event loop; a command ends as soon as the answer is complete.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/param_options.h"
#include "core/args.h"
#include "core/event_loop.h"
#include "core/params_json.h"
#include "lang/lang.h"
#include "protocol/frames.h"
#include "serial/com_exchange.h"
#include "serial/comm.h"
#include "serial/memory_controls.h"

namespace brenik::cli {

namespace {

const char* kHelp =
    "Usage: brenikctl serial list [--json]\n"
    "       brenikctl serial read --port NAME|PATH [--json] [--timeout MS] [--verbose]\n"
    "       brenikctl serial set --port NAME|PATH [parameter options] [--timeout MS]\n"
    "                            [--json] [--verbose]\n\n"
    "Talks to a module whose CFG pin is tied to ground, at 9600 baud 8N1.\n"
    "  list       the serial ports of this machine (names as the port list shows them)\n"
    "  read       send the read request 55 BC and show the module's parameters\n"
    "  set        read the module's parameters, change those given, write them back\n"
    "             (the module answers \"K\")\n\n"
    "  --port NAME|PATH  a name from 'serial list' (ttyUSB0 = /dev/ttyUSB0) or a device path\n"
    "  --timeout MS      how long to wait for each answer (default 1500)\n"
    "  --json            print the result as JSON\n"
    "  --verbose         show the operation log and the data stream on stderr\n\n"
    "Opening a port needs membership of the 'dialout' group.\n"
    "Exit codes: 0 done, 1 failed (reason on stderr), 2 usage error.\n\n";

// "2 block(s) of 16, 16 byte(s)" for a few blocks; a count and a total for many.
std::string BlocksSummary(std::uint64_t count, std::uint64_t bytes,
                          const std::vector<std::size_t>& firstSizes) {
    if (count > firstSizes.size())
        return std::to_string(count) + " block(s), " + std::to_string(bytes) + " byte(s) in all";
    std::string sizes;
    for (auto n : firstSizes) sizes += (sizes.empty() ? "" : ", ") + std::to_string(n);
    return std::to_string(count) + " block(s) of " + sizes + " byte(s)";
}

// One serial session: the window's pieces, in memory.
class Session {
  public:
    Session(const std::string& port, int timeoutMs)
        : cm1_(loop_),
          form_(LoadDefaultParams()),
          timer_(loop_, timeoutMs, [this] { OnTimer(); }),
          ex_(cm1_, views_, form_, timer_, ports_),
          timeoutMs_(timeoutMs) {
        ConfigureCm1(cm1_);
        ports_.AddItem(port);
        ports_.SelectIndex(0);
        cm1_.OnReceiveData = [this](TComm&, const Bytes& block) { OnBlock(block); };
    }
    ~Session() { ex_.CloseComCommand(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs one serial command; returns the parameters read (read) or nothing (set).
    // Throws CommandError when there is no complete answer.
    std::optional<TModuleParams> Exchange(bool set, bool verbose) {
        blockCount_ = blockBytes_ = 0;
        firstSizes_.clear();
        // Without --verbose nothing is shown, so nothing is kept (an endless stream of blocks
        // must not pile up as text).
        views_.KeepLog = views_.KeepHex = verbose;
        done_ = false;
        badReply_ = false;
        timedOut_ = false;
        params_.reset();
        expectAck_ = set;
        if (set)
            ex_.BeginComSet();
        else
            ex_.BeginComRead();
        std::string device = ComDevicePath(ports_.SelectedText());
        if (!ex_.ComOpened()) {
            ex_.CloseComCommand();
            timer_.Disable();
            if (verbose) ShowViews();
            throw CommandError(ex_.LastOpenFailure() ? ComOpenFailureText(*ex_.LastOpenFailure())
                                                     : "cannot open " + device);
        }
        loop_.RunUntil([this] { return done_ || timedOut_; }, timeoutMs_);
        ex_.CloseComCommand();
        timer_.Disable();
        if (verbose) ShowViews();
        if (done_) return params_;

        std::string what = set ? "acknowledgement K" : "32-byte reply";
        if (blockCount_ == 0)
            throw CommandError("no answer from " + device + " within " +
                               std::to_string(timeoutMs_) +
                               " ms (check the cable, that the CFG pin is tied to ground, and "
                               "the port)");
        std::string msg = "no valid " + what + " from " + device + ": received " +
                          BlocksSummary(blockCount_, blockBytes_, firstSizes_);
        if (badReply_) msg += "; the 32-byte block has a wrong header or checksum";
        if (!set && !badReply_) msg += "; a reply must arrive as one block of 32 bytes";
        throw CommandError(msg);
    }

    const ParamForm& Form() const { return form_.Form; }
    ParamForm& Form() { return form_.Form; }

  private:
    void OnBlock(const Bytes& block) {
        ++blockCount_;
        blockBytes_ += block.size();
        if (firstSizes_.size() < kListedBlocks) firstSizes_.push_back(block.size());
        ComReceiveResult r = ex_.ComReceive(block);
        if (r.kind == ComBlockKind::BadReply) badReply_ = true;
        if (!expectAck_ && r.kind == ComBlockKind::ReadReply) {
            params_ = r.params;
            done_ = true;
        }
        if (expectAck_ && r.kind == ComBlockKind::SetAck) done_ = true;
    }
    void OnTimer() {
        ex_.ComRcvTimeout();
        timedOut_ = true;
    }
    void ShowViews() const {
        for (const auto& l : views_.LogLines()) std::fprintf(stderr, "log: %s\n", l.c_str());
        for (const auto& l : views_.HexLines()) std::fprintf(stderr, "hex: %s\n", l.c_str());
    }

    EventLoop loop_;
    TComm cm1_;
    MemoryViews views_;
    MemoryParamForm form_;
    MemoryPortList ports_;
    LoopComTimer timer_;
    TComExchange ex_;
    int timeoutMs_;
    // What arrived: counted, with the sizes of the first few blocks for the error message.
    static constexpr std::size_t kListedBlocks = 8;
    std::uint64_t blockCount_ = 0, blockBytes_ = 0;
    std::vector<std::size_t> firstSizes_;
    std::optional<TModuleParams> params_;
    bool done_ = false, badReply_ = false, timedOut_ = false, expectAck_ = false;
};

// The built-in texts for the views shown by --verbose; the language file is not touched.
class BuiltinTexts {
  public:
    BuiltinTexts() {
        if (LanguageTable() != nullptr) return;
        AddBuiltinTexts(table_);
        table_.IsChinese = SystemIsChinese();
        SetLanguageTable(&table_);
        installed_ = true;
    }
    ~BuiltinTexts() {
        if (installed_) SetLanguageTable(nullptr);
    }
    BuiltinTexts(const BuiltinTexts&) = delete;
    BuiltinTexts& operator=(const BuiltinTexts&) = delete;

  private:
    TLangList table_;
    bool installed_ = false;
};

int List(const Words& rest) {
    Args args(rest, {{"json", false}});
    if (!args.Positional().empty())
        throw UsageError("unexpected argument '" + args.Positional().front() + "'");
    auto ports = ListComPorts();
    if (args.Has("json")) {
        std::string s = "[";
        for (std::size_t i = 0; i < ports.size(); ++i) s += (i ? "," : "") + JsonEscape(ports[i]);
        std::printf("%s]\n", s.c_str());
        return kExitOk;
    }
    if (ports.empty()) std::fprintf(stderr, "no serial ports found\n");
    for (const auto& p : ports) std::printf("%s\n", p.c_str());
    return kExitOk;
}

int ReadOrSet(const Words& rest, bool set) {
    std::vector<OptionSpec> spec = {
        {"port", true}, {"timeout", true}, {"json", false}, {"verbose", false}};
    if (set) {
        auto p = ParamOptionSpecs();
        spec.insert(spec.end(), p.begin(), p.end());
    }
    Args args(rest, spec);
    if (!args.Positional().empty())
        throw UsageError("unexpected argument '" + args.Positional().front() + "'");
    auto port = args.Get("port");
    if (!port || port->empty()) throw UsageError("needs --port NAME|PATH");
    int timeoutMs = static_cast<int>(args.GetInt("timeout", kComReplyTimeoutMs, 1, 600000));
    bool json = args.Has("json");
    bool verbose = args.Has("verbose");
    if (set) {
        // Choice options are checked before anything is sent.
        ParamForm probe = LoadDefaultParams();
        ApplyParamOptions(args, probe);
    }

    BuiltinTexts texts;
    Session session(*port, timeoutMs);
    std::string device = ComDevicePath(*port);
    auto params = session.Exchange(false, verbose);
    if (!set) {
        if (json)
            std::printf("{\"port\":%s,\"params\":%s}\n", JsonEscape(device).c_str(),
                        ParamsToJson(*params).c_str());
        else
            std::printf("Port:           %s\n%s", device.c_str(), ParamsText(*params).c_str());
        return kExitOk;
    }

    // The form now shows what the module holds; change what was given and write it back.
    ParamForm& form = session.Form();
    ApplyParamOptions(args, form);
    if (form.ID.empty()) form.ID = "0";
    CheckForm(form);
    auto written = ReadParamsFromControls(form);
    if (!written) throw CommandError("the parameters do not form a frame");
    session.Exchange(true, verbose);
    if (json)
        std::printf("{\"port\":%s,\"result\":\"ok\",\"params\":%s}\n", JsonEscape(device).c_str(),
                    ParamsToJson(*written).c_str());
    else
        std::printf("Module on %s answered K: parameters written.\n%s", device.c_str(),
                    ParamsText(*written).c_str());
    return kExitOk;
}

}  // namespace

int CmdSerial(const Words& words) {
    if (words.empty()) {
        std::fputs(kHelp, stderr);
        return kExitUsage;
    }
    if (WantsHelp(words)) {
        std::fputs(kHelp, stdout);
        if (words.front() == "set") std::fputs(ParamOptionsHelp().c_str(), stdout);
        return kExitOk;
    }
    const std::string sub = words.front();
    Words rest(words.begin() + 1, words.end());
    if (sub == "list") return List(rest);
    if (sub == "read") return ReadOrSet(rest, false);
    if (sub == "set") return ReadOrSet(rest, true);
    throw UsageError("unknown serial command '" + sub + "' (list, read, set)");
}

}  // namespace brenik::cli
