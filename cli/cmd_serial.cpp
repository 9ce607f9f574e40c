// brenikctl serial: list the serial ports, read and set a module over a serial port, with the
// serial transactions of the operations layer on a plain event loop; a command ends as soon as
// the answer is complete.
#include <cstdio>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/help_text.h"
#include "cli/param_options.h"
#include "cli/program_io.h"
#include "core/args.h"
#include "core/event_loop.h"
#include "core/json.h"
#include "lang/lang.h"
#include "ops/param_values.h"
#include "ops/serial_session.h"
#include "params/params_json.h"
#include "present/texts.h"
#include "protocol/frames.h"
#include "serial/comm.h"

namespace brenik::cli {

namespace {

// The fixed lines are joined with the platform parts of HelpOfThisSystem (port option, port
// access, examples), so one text serves every system. CmdSerial prints it on stdout for --help and
// on stderr when no subcommand is given.
std::string Help() {
    const PlatformHelp& h = HelpOfThisSystem();
    return std::string(
               "Usage: brenikctl serial list [--json]\n"
               "       brenikctl serial read --port NAME|PATH [--json] [--timeout MS] [--verbose]\n"
               "       brenikctl serial set --port NAME|PATH [parameter options] [--params FILE]\n"
               "                            [--no-verify] [--any-baud] [--timeout MS] [--json] "
               "[--verbose]\n\n"
               "Talks to a module whose CFG pin is tied to ground, at 9600 baud 8N1.\n"
               "  list       the serial ports of this machine (names as the port list shows them)\n"
               "  read       send the read request 55 BC and show the module's parameters\n"
               "  set        read the module's parameters, change those given, write them back\n"
               "             (the module answers \"K\"), then read them again and compare every "
               "field;\n"
               "             nothing is written when nothing would change\n\n") +
           h.portOption +
           "  --timeout MS      how long to wait for each answer (default 2000, as the window)\n"
           "  --json            print the result as JSON\n"
           "  --verbose         show the data stream (the window's texts) on stderr\n"
           "  --params FILE     parameters as JSON (what 'read --json' prints; all or some "
           "fields)\n"
           "  --no-verify       do not read back after the \"K\"\n"
           "  --any-baud        take any baud rate above 0, not only the standard rates\n\n"
           "Every value is checked before the port is opened (a baud rate no serial line uses and\n"
           "a module IP that is no module's address are refused; the network or broadcast address\n"
           "of the module's subnet is refused once its mask is read, before anything is "
           "written).\n" +
           h.portAccess +
           "Exit codes: 0 done, 1 failed (reason on stderr), 2 usage error.\n\nExamples:\n" +
           h.serialExamples;
}

// The window's data-stream texts of a serial exchange, for --verbose.
class VerboseTrace {
  public:
    // When off, neither the table nor texts_ is set up, and Trace hands out an empty SerialTrace.
    // When on, the table is filled and its language chosen before texts_ is pointed at it.
    explicit VerboseTrace(bool on) : on_(on) {
        if (!on_) return;
        AddBuiltinTexts(table_);
        table_.IsChinese = SystemIsChinese();
        texts_.SetTable(&table_);
    }
    // Both callbacks capture this, so the VerboseTrace must outlive every exchange that is given
    // its Trace().
    SerialTrace Trace() {
        if (!on_) return {};
        return {[this](ByteView b) { Print(ComSendText(texts_, b)); },
                [this](ByteView b) { Print(ComReceiveText(texts_, b)); }};
    }

  private:
    // Every '\r' is dropped, so a text holding one cannot move a terminal's cursor back over the
    // "hex: " prefix, and each text stays one stderr line.
    static void Print(const std::string& text) {
        std::string line;
        for (char c : text)
            if (c != '\r') line.push_back(c);
        std::fprintf(stderr, "hex: %s\n", line.c_str());
    }
    bool on_;
    TLangList table_;
    Texts texts_;
};

// Throws CommandError naming why an exchange gave no answer.
void ThrowFailure(const SerialResult& r, const std::string& device, int timeoutMs, bool set) {
    // An open failure is reported first, then a timeout. Only the remaining failures describe the
    // blocks that did arrive.
    if (r.Open) throw CommandError(ComOpenFailureText(*r.Open));
    if (r.Failure == SerialFailure::Timeout)
        throw CommandError("no answer from " + device + " within " + std::to_string(timeoutMs) +
                           " ms (check the cable, that the CFG pin is tied to ground, and "
                           "the port)");
    std::string what = set ? "acknowledgement K" : "32-byte reply";
    // The sizes of a few blocks, a summary of a stream.
    std::string sizes;
    // The sizes are joined with ", ". With FirstSizes {20, 12} and Blocks 2, the message reads
    // "received 2 block(s) of 20, 12 byte(s)".
    for (std::size_t n : r.FirstSizes) sizes += (sizes.empty() ? "" : ", ") + std::to_string(n);
    std::string msg = "no valid " + what + " from " + device + ": received " +
                      std::to_string(r.Blocks) + " block(s) of " + sizes + " byte(s)";
    // When more blocks came than sizes were kept, the total is shown instead. For example, Blocks
    // 5, FirstSizes {8, 8, 8} and Bytes 40 give "received 5 block(s), 40 byte(s) in all (the first
    // of 8, 8, 8 byte(s))".
    if (r.Blocks > r.FirstSizes.size())
        msg = "no valid " + what + " from " + device + ": received " + std::to_string(r.Blocks) +
              " block(s), " + std::to_string(r.Bytes) + " byte(s) in all (the first of " + sizes +
              " byte(s))";
    if (r.Failure == SerialFailure::BadReply)
        msg += "; the 32-byte block has a wrong header or checksum";
    // Only a read whose failure is not BadReply gets this sentence; a set never does.
    if (!set && r.Failure != SerialFailure::BadReply)
        msg += "; the bytes together are not one 32-byte reply with a good header and checksum";
    if (!r.Note.empty()) msg += "; " + r.Note;
    throw CommandError(msg);
}

// With --verbose: an answer taken from several blocks says so.
void SayJoined(const SerialResult& r, bool verbose, const char* what) {
    // The sizes are joined with " + " here, so FirstSizes {16, 16} prints as "16 + 16 bytes".
    if (!verbose || !r.Joined) return;
    std::string sizes;
    for (std::size_t n : r.FirstSizes) sizes += (sizes.empty() ? "" : " + ") + std::to_string(n);
    std::fprintf(stderr,
                 "brenikctl serial: the %s came in %zu pieces (%s bytes); together they are "
                 "exactly one valid answer, taken as it\n",
                 what, r.Blocks, sizes.c_str());
}

// Takes only --json; any positional word is a usage error. The ports come from /sys/class/tty, and
// names holding a control character are left out and printed escaped through JsonEscape.
int List(const Words& rest) {
    Args args(rest, {{"json", false}});
    if (!args.Positional().empty())
        throw UsageError("unexpected argument '" + args.Positional().front() + "'");
    std::vector<std::string> skipped;
    auto ports = ListComPorts("/sys/class/tty", &skipped);
    for (const auto& name : skipped)
        std::fprintf(stderr,
                     "brenikctl serial list: left out a port name holding a control "
                     "character: %s\n",
                     JsonEscape(name).c_str());
    // With --json, the list is printed as a JSON array of escaped names, "[]" when there are none.
    // Without it, an empty list prints a note on stderr, and both cases exit 0.
    if (args.Has("json")) {
        std::string s = "[";
        for (std::size_t i = 0; i < ports.size(); ++i) s += (i ? "," : "") + JsonEscape(ports[i]);
        std::printf("%s]\n", s.c_str());
        return kExitOk;
    }
    if (ports.empty()) std::fprintf(stderr, "no serial ports found\n");
    for (const auto& p : ports) std::printf("%s\n", ShownText(p).c_str());
    return kExitOk;
}

// read accepts only --port, --timeout, --json and --verbose. set adds the parameter options,
// --params, --no-verify and --any-baud.
int ReadOrSet(const Words& rest, bool set) {
    std::vector<OptionSpec> spec = {
        {"port", true}, {"timeout", true}, {"json", false}, {"verbose", false}};
    if (set) {
        auto p = ParamOptionSpecs();
        spec.insert(spec.end(), p.begin(), p.end());
        spec.insert(spec.end(), {{"params", true}, {"no-verify", false}, {"any-baud", false}});
    }
    Args args(rest, spec);
    if (!args.Positional().empty())
        throw UsageError("unexpected argument '" + args.Positional().front() + "'");
    auto port = args.Get("port");
    if (!port || port->empty()) throw UsageError("needs --port NAME|PATH");
    // The timeout defaults to kComWaitMs and is bounded to 1..600000 ms. The same value is used
    // for each exchange: the read, the write and the read back.
    int timeoutMs = static_cast<int>(args.GetInt("timeout", kComWaitMs, 1, 600000));
    bool json = args.Has("json");
    bool verbose = args.Has("verbose");
    // Every value is checked before the port is opened.
    ParamEdits edits;
    if (set) {
        if (auto file = args.Get("params"))
            edits = ParamEditsFromJson(ReadOptionFile(*file, "--params", true), *file);
        ParamEdits fromOptions = ParamEditsFromArgs(args);
        RefuseInsaneEdits(fromOptions, args.Has("any-baud"), "");
        edits.insert(edits.end(), fromOptions.begin(), fromOptions.end());
        if (edits.empty()) throw UsageError("set needs parameter options or --params FILE");
    }

    // One loop and one TComm carry the whole command: the read, the write and the read back all
    // run on cm1. The port is configured once, before the first exchange.
    EventLoop loop;
    TComm cm1(loop);
    SerialSession::ConfigurePort(cm1);
    VerboseTrace trace(verbose);
    // device is used only in messages and output; each exchange is given the port name as the user
    // wrote it.
    std::string device = ComDevicePath(*port);
    SerialResult read = SerialRead(cm1, loop, *port, timeoutMs, trace.Trace());
    // ThrowFailure always throws, so past this line read.ok() holds, and read.Params and
    // read.Block are dereferenced.
    if (!read.ok()) ThrowFailure(read, device, timeoutMs, false);
    SayJoined(read, verbose, "reply");
    if (!set) {
        if (json)
            std::printf("{\"port\":%s,\"params\":%s}\n", JsonEscape(device).c_str(),
                        ParamsToJson(*read.Params).c_str());
        else
            std::printf("Port:             %s\n%s", device.c_str(),
                        ParamsText(*read.Params).c_str());
        return kExitOk;
    }

    // Start from what the module holds; change what was given and write it back.
    const TModuleParams want = ApplyEdits(edits, *read.Params);
    RefuseInsaneEdits(edits, args.Has("any-baud"), "", &*read.Params);
    const AddressCheck addresses = CheckAddresses(edits, want, LocalSubnets());
    if (!addresses.error.empty()) throw UsageError(addresses.error + "; nothing sent");
    for (const auto& warning : addresses.warnings)
        std::fprintf(stderr, "brenikctl serial set: warning: %s\n", warning.c_str());
    const auto changes = DescribeChanges(*read.Params, want);
    // When no field would change, nothing is written and the command exits 0.
    if (changes.empty()) {
        std::printf("Module on %s: nothing to change; nothing sent.\n", device.c_str());
        return kExitOk;
    }
    // The block as read, changed only in the fields that change.
    InterruptNote("the set frame was being sent on " + device +
                  "; whether the module took it is unknown: read it again");
    SerialResult ack =
        SerialWrite(cm1, loop, *port, PatchParamBlock(*read.Block, want), timeoutMs, trace.Trace());
    if (!ack.ok()) ThrowFailure(ack, device, timeoutMs, true);
    SayJoined(ack, verbose, "acknowledgement");
    InterruptNote("the module on " + device +
                  " answered K to the set, not yet read back: read it again");
    std::string result = "answered K, not read back (--no-verify)";
    // The read back is a fresh read, and its failure only tells a timeout from an invalid reply.
    // The whole parameter set is compared; each difference is listed on its own indented line as
    // written -> reported.
    if (!args.Has("no-verify")) {
        // Read back over the line: only values the module reports count as written.
        SerialResult back = SerialRead(cm1, loop, *port, timeoutMs, trace.Trace());
        if (!back.ok())
            throw CommandError("the module answered K, but reading the parameters back failed: " +
                               std::string(back.Failure == SerialFailure::Timeout
                                               ? "no answer"
                                               : "no valid reply"));
        SayJoined(back, verbose, "reply read back");
        if (*back.Params != want) {
            std::string diff;
            for (const auto& c : DescribeChanges(want, *back.Params)) diff += "\n    " + c;
            throw CommandError(
                "the module answered K but reports other values (written -> "
                "reported):" +
                diff);
        }
        result = "done, verified";
    }
    // The result text and the JSON "verified" field tell a verified write from one sent with
    // --no-verify. The printed values are want, which equals the read-back values whenever
    // verification ran.
    if (json)
        std::printf("{\"port\":%s,\"result\":\"ok\",\"verified\":%s,\"params\":%s}\n",
                    JsonEscape(device).c_str(), args.Has("no-verify") ? "false" : "true",
                    ParamsToJson(want).c_str());
    else
        std::printf("Module on %s: %s (%zu change(s)).\n%s", device.c_str(), result.c_str(),
                    changes.size(), ParamsText(want).c_str());
    return kExitOk;
}

}  // namespace

// With no words, the help goes to stderr and the exit code means usage error. With --help
// anywhere, it goes to stdout, plus the parameter options when the first word is set. Otherwise
// the first word picks the subcommand, which gets the remaining words.
int CmdSerial(const Words& words) {
    if (words.empty()) {
        std::fputs(Help().c_str(), stderr);
        return kExitUsage;
    }
    if (WantsHelp(words)) {
        std::fputs(Help().c_str(), stdout);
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
