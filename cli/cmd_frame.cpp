// brenikctl frame: print a frame as hex text, built exactly as the program builds it.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/param_options.h"
#include "core/args.h"
#include "protocol/frames.h"

namespace brenik::cli {

namespace {

const char* kHelp =
    "Usage: brenikctl frame net-set --mac MAC [--set-code CODE] [parameter options]\n"
    "       brenikctl frame com-set [parameter options]\n"
    "       brenikctl frame search | com-read\n"
    "Prints the frame as hex text (two upper-case digits and a space per byte).\n"
    "Parameters not given take the factory defaults. --set-code overrides the six-character\n"
    "set code of the network frame (default 482913).\n\n"
    "Examples:\n"
    "  brenikctl frame net-set --mac 001122334455 --dest-port 4321\n"
    "  brenikctl frame com-set --baud-rate 9600 | brenikctl decode -\n\n";

}  // namespace

int CmdFrame(const Words& words) {
    // With no words at all the help goes to standard error with the usage exit code; an explicit
    // help request prints the same text to standard output and succeeds.
    if (WantsHelp(words) || words.empty()) {
        std::fputs(kHelp, words.empty() ? stderr : stdout);
        std::fputs(ParamOptionsHelp().c_str(), words.empty() ? stderr : stdout);
        return words.empty() ? kExitUsage : kExitOk;
    }
    const std::string kind = words.front();
    Words rest(words.begin() + 1, words.end());
    // Only net-set adds --mac and --set-code to the parameter options; com-set parses with the
    // parameter options alone.
    auto spec = ParamOptionSpecs();
    if (kind == "net-set") {
        spec.push_back({"mac", true});
        spec.push_back({"set-code", true});
    } else if (kind != "com-set") {
        // search and com-read take no further words: for 'frame search --wait 5' rest is not
        // empty, so it ends in the unknown-frame error like any other kind.
        if ((kind == "search" || kind == "com-read") && rest.empty()) {
            Bytes b = kind == "search" ? SearchRequestBytes()
                                       : Bytes(kComReadRequest.begin(), kComReadRequest.end());
            std::printf("%s\n", BytesToHexText(b).c_str());
            return kExitOk;
        }
        throw UsageError("unknown frame '" + kind + "' (net-set, com-set, search, com-read)");
    }
    Args args(rest, spec);
    if (!args.Positional().empty())
        throw UsageError("unexpected argument '" + args.Positional().front() + "'");
    // Every field starts at the factory default, and only the options given overwrite it.
    ParamForm form = LoadDefaultParams();
    ApplyParamOptions(args, form);

    if (kind == "net-set") {
        auto mac = args.Get("mac");
        if (!mac) throw UsageError("net-set needs --mac MAC");
        std::string macText = NormalizeMacOption(*mac);
        // The set code falls back to kDefaultSetCode and must pass IsSetCode before the form is
        // checked or any frame is built.
        std::string code = args.GetOr("set-code", std::string(kDefaultSetCode));
        if (!IsSetCode(code)) throw UsageError("--set-code needs " + std::string(kSetCodeRule));
        CheckForm(form);
        auto macBytes = MacBytesFromText(macText);
        auto params = ReadParamsFromControls(form).params;
        // A MAC text that yields no bytes, parameters that do not parse, and a builder that gives
        // no frame all end in the same error.
        auto frame = macBytes && params ? BuildNetSetFrame(*macBytes, *params, code) : std::nullopt;
        if (!frame) throw CommandError("the parameters do not form a frame");
        std::printf("%s\n", BytesToHexText(*frame).c_str());
        return kExitOk;
    }
    // Only com-set gets here, since net-set returned above; the ID is filled in before CheckForm
    // sees the form.
    if (form.ID.empty()) form.ID = std::string("0");  // as the serial builder does
    CheckForm(form);
    auto params = ReadParamsFromControls(form).params;
    if (!params) throw CommandError("the parameters do not form a frame");
    std::printf("%s\n", BytesToHexText(BuildComSetFrame(*params)).c_str());
    return kExitOk;
}

}  // namespace brenik::cli
