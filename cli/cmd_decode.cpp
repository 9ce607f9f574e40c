// brenikctl decode: take a frame apart.
#include <cstdio>
#include <iostream>
#include <iterator>

#include "cli/commands.h"
#include "cli/param_options.h"
#include "core/args.h"
#include "params/params_json.h"
#include "protocol/frames.h"

namespace brenik::cli {

namespace {

// Usage text printed by --help.
const char* kHelp =
    "Usage: brenikctl decode [--json] HEX...\n"
    "       brenikctl decode [--json] -        (hex text from standard input)\n"
    "Decodes a 35-byte search reply, a 32-byte serial read reply, a 40-byte network set\n"
    "frame (or the search request) and a 31-byte serial set frame. Spaces between bytes are\n"
    "optional. Exit code 1 when a serial frame fails its header or checksum check.\n\n"
    "Examples:\n"
    "  brenikctl frame search | brenikctl decode -\n"
    "  brenikctl frame net-set --mac 001122334455 | brenikctl decode --json -\n";

// Writes the JSON literals for a bool.
std::string JsonBool(bool b) {
    return b ? "true" : "false";
}

// The set code for the terminal: as it is when every byte is printable ASCII, otherwise as
// hex, so that no control byte (NUL, ESC) or stray byte of another encoding reaches it.
std::string SetCodeText(const std::string& code) {
    // The first byte outside 0x20..0x7e switches the whole code to hex. For example, "AB" followed
    // by ESC and "123" is shown in hex, while "AB1234" is shown as it is.
    for (char c : code) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f) {
            return "hex " + BytesToHexText(ByteView(
                                reinterpret_cast<const std::uint8_t*>(code.data()), code.size()));
        }
    }
    // Every byte is printable here. An empty code yields an empty text.
    return code;
}

}  // namespace

int CmdDecode(const Words& words) {
    if (WantsHelp(words)) {
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    // --json is the only option.
    Args args(words, {{"json", false}});
    const bool json = args.Has("json");
    std::string text;
    // All positional words are joined with spaces, and each "-" reads the rest of standard input.
    // Spaces between bytes are allowed, so hex can be split across words and standard input.
    for (const auto& w : args.Positional()) {
        if (w == "-") {
            text.append(std::istreambuf_iterator<char>(std::cin), {});
        } else {
            text += w;
        }
        text += ' ';
    }
    // Checked after the loop, which does nothing when no word is given.
    if (args.Positional().empty()) throw UsageError("give the frame as hex text, or - for stdin");
    // An empty result means the text was not pairs of hex digits.
    auto bytes = HexTextToBytes(text);
    if (!bytes) throw UsageError("not hex text: give pairs of hex digits, optionally spaced");
    ByteView b(*bytes);

    std::string out;
    int rc = kExitOk;
    // The formats are tried in a fixed order: search reply first, then a serial read reply by
    // length alone. A 40-byte frame equal to SearchText is taken as the search request before the
    // network set decoder can claim it. The serial set frame comes last.
    if (auto reply = DecodeSearchReply(b)) {
        if (json) {
            out =
                "{\"kind\":\"search-reply\",\"length\":35,\"mac\":" + JsonEscape(reply->MacText()) +
                ",\"version\":" + JsonEscape(reply->VersionText()) +
                ",\"params\":" + ParamsToJson(reply->Params) + "}\n";
        } else {
            out = "Search reply (35 bytes)\nMAC:              " + reply->MacText() +
                  "\nVersion:          " + reply->VersionText() + "\n" + ParamsText(reply->Params);
        }
    } else if (b.size() == kComReadReplyLen) {
        // The header is judged by its first two bytes. The checksum is Sum8 over the range Sum8
        // takes from 2 and 30, compared with the last byte, b[31].
        bool header = b[0] == kComHeader && b[1] == kComReadCode;
        bool sum = Sum8(b, 2, 30) == b[31];
        // The parameter block is decoded whatever the checks say, so a refused reply still shows
        // its values.
        TModuleParams p = DecodeParamBlock(b.subspan(2, kParamBlockLen));
        // A failed check sets exit code 1, but the decoded output is still printed.
        if (!(header && sum)) rc = kExitFailed;
        if (json) {
            out =
                "{\"kind\":\"serial-read-reply\",\"length\":32,\"header_ok\":" + JsonBool(header) +
                ",\"checksum_ok\":" + JsonBool(sum) + ",\"accepted\":" + JsonBool(header && sum) +
                ",\"byte30\":" + std::to_string(b[30]) + ",\"params\":" + ParamsToJson(p) + "}\n";
        } else {
            out = "Serial read reply (32 bytes)\nHeader:           " +
                  std::string(header ? "ok (55 BC)" : "wrong") +
                  "\nChecksum:         " + std::string(sum ? "ok" : "wrong") +
                  "\nVerdict:          " +
                  std::string(header && sum ? "accepted" : "refused (header or checksum error)") +
                  "\n" + ParamsText(p);
        }
    } else if (b.size() == kNetSetFrameLen && std::equal(b.begin(), b.end(), SearchText.begin())) {
        out =
            json ? "{\"kind\":\"search-request\",\"length\":40}\n" : "Search request (40 bytes)\n";
    } else if (auto set = DecodeNetSetFrame(b)) {
        std::string mac = MacBytesToText(set->Mac);
        if (json) {
            out = "{\"kind\":\"net-set-frame\",\"length\":40,\"mac\":" + JsonEscape(mac) +
                  ",\"set_code\":" + JsonEscapeBytes(set->SetCode) +
                  ",\"params\":" + ParamsToJson(set->Params) + "}\n";
        } else {
            out = "Network set frame (40 bytes)\nTarget MAC:       " + mac +
                  "\nSet code:         " + SetCodeText(set->SetCode) + "\n" +
                  ParamsText(set->Params);
        }
    } else if (auto cs = DecodeComSetFrame(b)) {
        // As for the read reply: a header or checksum fault gives exit code 1, but the frame is
        // still printed.
        if (!(cs->HeaderOk && cs->ChecksumOk)) rc = kExitFailed;
        if (json) {
            out = "{\"kind\":\"serial-set-frame\",\"length\":31,\"header_ok\":" +
                  JsonBool(cs->HeaderOk) + ",\"checksum_ok\":" + JsonBool(cs->ChecksumOk) +
                  ",\"params\":" + ParamsToJson(cs->Params) + "}\n";
        } else {
            out = "Serial set frame (31 bytes)\nHeader:           " +
                  std::string(cs->HeaderOk ? "ok (55 BA)" : "wrong") +
                  "\nChecksum:         " + std::string(cs->ChecksumOk ? "ok" : "wrong") + "\n" +
                  ParamsText(cs->Params);
        }
    } else {
        // Every format was tried and none matched; the message gives the byte count against the
        // expected lengths.
        throw CommandError("cannot decode " + std::to_string(b.size()) +
                           " bytes: expected 35 (search reply), 32 (serial read reply), 40 "
                           "(network set frame or search request) or 31 (serial set frame)");
    }
    // The output is written in one piece, only after decoding succeeded.
    std::fputs(out.c_str(), stdout);
    return rc;
}

}  // namespace brenik::cli
