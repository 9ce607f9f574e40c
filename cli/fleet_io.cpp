/*
 * Wraps the fleet engine for brenikctl. The constructor builds the session's event callbacks,
 * opens the session and turns each open failure into a CommandError. With verbose on, those
 * callbacks collect the data-stream texts in stream_, and the destructor prints them. With
 * progress on and stderr a terminal, a module count is redrawn on one stderr line. Search,
 * SearchBeforeWrite and Verify forward to the session and turn FleetSearchNotSent into a
 * CommandError that names the local addresses. The free functions word the twin evidence and
 * variant IPs, find the window's settings file and choose the set code of network sets.
 */
#include "cli/fleet_io.h"

#include <cstdio>

#include "cli/help_text.h"
#include "core/atomic_file.h"
#include "core/files_folder.h"
#include "core/paths.h"
#include "core/sys_error.h"
#include "settings/ini_file.h"
#include "settings/settings.h"

namespace brenik::cli {

namespace {

std::string StripCr(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '\r') out.push_back(c);
    return out;
}

}  // namespace

// The lambda runs while session_ is being constructed and captures this. The members it uses
// (texts_, stream_, progressShown_) are declared before session_, so they already exist. progress_
// stays false unless stderr is a terminal.
CtlFleet::CtlFleet(bool verbose, bool progress)
    : verbose_(verbose), progress_(progress && IsTerminal(StdStream::Err)), session_([this] {
          FleetEvents e;
          if (verbose_) {
              e.received = [this](const NetReceived& r) {
                  stream_.push_back(UdpReceiveText(texts_, r.Binding.LocalIp, r.Binding.PeerIp,
                                                   BytesToHexText(r.Data)));
              };
              e.searchSent = [this](const std::string& ip) {
                  stream_.push_back(UdpSendText(texts_, ip, TextToHexText(SearchText)));
              };
              e.setSent = [this](const std::string& ip, ByteView frame) {
                  stream_.push_back(UdpSendText(texts_, ip, BytesToHexText(frame)));
              };
          }
          if (progress_)
              e.searching = [this](std::size_t modules, bool ended) {
                  // When the search ends, the line is erased with "\r\033[K" only if a count was
                  // shown, so a search that printed nothing leaves stderr untouched. Otherwise
                  // "\r" redraws the count over the same line.
                  if (ended) {
                      if (progressShown_) std::fputs("\r\033[K", stderr);
                      progressShown_ = false;
                      return;
                  }
                  std::fprintf(stderr, "\rSearching... %zu module(s)", modules);
                  progressShown_ = true;
              };
          return e;
      }()) {
    // The texts table is set up before Open, so it is ready for any event the session reports.
    if (verbose_) {
        AddBuiltinTexts(lang_);
        lang_.IsChinese = SystemIsChinese();
        texts_.SetTable(&lang_);
    }
    const FleetOpenFailure f = session_.Open();
    // None returns normally. Each other kind becomes a CommandError, so a CtlFleet that was
    // constructed always has an open session. PortBusy names the port, where it is held when
    // known, and the platform's likely holders.
    switch (f.kind) {
        case FleetOpenFailure::Kind::None:
            return;
        case FleetOpenFailure::Kind::PortBusy:
            throw CommandError("UDP port " + std::to_string(f.port) + " is already in use" +
                               (f.where.empty() ? std::string() : " on " + f.where) +
                               ": another program holds it, " + HelpOfThisSystem().udpPortHolders +
                               "; close it and try again");
        case FleetOpenFailure::Kind::Other:
            throw CommandError("cannot open the UDP endpoints: " + f.detail);
        case FleetOpenFailure::Kind::NoAddress:
            throw CommandError("no local IPv4 address to search from");
    }
}

// Runs after the command's output, and also when a CommandError thrown after construction unwinds
// past the object. A throw from the constructor skips it.
CtlFleet::~CtlFleet() {
    if (!verbose_) return;
    std::fputs("--- data stream ---\n", stderr);
    for (const auto& h : stream_) std::fprintf(stderr, "%s\n", StripCr(h).c_str());
}

std::string CtlFleet::LocalAddressesText() const {
    std::string s;
    for (const auto& a : session_.LocalAddresses()) s += (s.empty() ? "" : ", ") + a;
    return s;
}

std::string CtlFleet::SearchNotSentText() const {
    return "the search could not be sent from every local address (" + LocalAddressesText() +
           "); an address may have changed";
}

void CtlFleet::Search(const SearchPlan& plan) {
    try {
        session_.Search(plan);
    } catch (const FleetSearchNotSent&) {
        throw CommandError(SearchNotSentText());
    }
}

const HeardModule& CtlFleet::SearchBeforeWrite(const ModuleChoice& which, int waitMs) {
    ChoiceResult c;
    try {
        c = session_.SearchBeforeWrite(which, waitMs);
    } catch (const FleetSearchNotSent&) {
        throw CommandError(SearchNotSentText());
    }
    const std::string searched = " answered within " + std::to_string(waitMs) +
                                 " ms (searched from " + LocalAddressesText() + ")";
    switch (c.kind) {
        case ChoiceResult::Kind::Found:
            return *c.module;
        case ChoiceResult::Kind::NoMac:
            throw CommandError("no module with MAC " + which.mac + searched);
        case ChoiceResult::Kind::NoIp:
            throw CommandError("no module with IP " + which.ip + searched);
        case ChoiceResult::Kind::IpShared: {
            std::string macs;
            for (const std::string& m : c.macs) macs += " " + m;
            throw CommandError("IP " + which.ip + " is used by " + std::to_string(c.macs.size()) +
                               " modules (MAC" + macs + "); choose one with --mac");
        }
        // Twins leaves the switch and falls through to the throw after it, whose text explains why
        // the MAC cannot be told apart.
        case ChoiceResult::Kind::Twins:
            break;
    }
    throw CommandError(TwinsText(*c.module));
}

FleetSession::Verification CtlFleet::Verify(const std::string& mac, const TModuleParams& before,
                                            const TModuleParams& want, int timeoutMs, int waitMs) {
    try {
        return session_.Verify(mac, before, want, timeoutMs, waitMs);
    } catch (const FleetSearchNotSent&) {
        throw CommandError(SearchNotSentText());
    }
}

std::string VariantIpsText(const std::vector<std::string>& ips, std::size_t variants) {
    // With one IP, two variants give "both with module IP x" and three give "all 3 with module IP
    // x". With several IPs, they are listed after "module IPs " separated by ", ".
    if (ips.size() == 1)
        return (variants == 2 ? "both with module IP "
                              : "all " + std::to_string(variants) + " with module IP ") +
               ips.front();
    std::string out = "module IPs ";
    for (std::size_t i = 0; i < ips.size(); ++i) out += (i ? ", " : "") + ips[i];
    return out;
}

std::string VariantIpsText(const HeardModule& m) {
    return VariantIpsText(m.VariantIps(), m.Variants.size());
}

std::string CtlFleet::TwinsText(const HeardModule& m) const {
    return cli::TwinsText(m, session_.Twins(m));
}

// None gives an empty text. AnswersDiffer is proven by differing values; MoreAnswers only by the
// count of answers, so its message also allows another program searching at the same time.
std::string TwinsText(const HeardModule& m, TwinEvidence evidence) {
    switch (evidence.kind) {
        case TwinEvidence::Kind::None:
            return {};
        case TwinEvidence::Kind::AnswersDiffer:
            return "MAC " + m.Mac() + " answers with " + std::to_string(m.Variants.size()) +
                   " different sets of values (" + VariantIpsText(m) +
                   "): two modules share this MAC; give one of them another MAC first";
        case TwinEvidence::Kind::MoreAnswers:
            break;
    }
    return "two modules answer for MAC " + m.Mac() + " (" + m.Ip() +
           "): more answers came than searches were sent (or another program searched at "
           "the same time); a set frame names only the MAC, so both would take it; give "
           "one of them another MAC first";
}

std::string WindowSettingsPath() {
    // In a build tree the window lives in ../app beside this tool's folder; installed, in the
    // same folder. Its files folder follows the window's own rule.
    std::string mine = ProgramFolder();
    // mine is used as a prefix for "../app/", so ProgramFolder's result has to end with a
    // separator. The window folder is taken as the build-tree one only when its brenik-setup file
    // exists there.
    std::string windowFolder = mine;
    if (PathExists(mine + "../app/brenik-setup")) windowFolder = mine + "../app/";
    return FilesFolderFor(windowFolder) + std::string(kSettingsFileName);
}

std::string ResolveSetCode(const Args& args) {
    // The three sources exclude one another, and each pair is refused. A source that is given must
    // yield a valid code; none of them falls back to the factory code.
    args.RefuseTogether("set-code", "set-code-file");
    args.RefuseTogether("set-code", "settings");
    args.RefuseTogether("set-code-file", "settings");
    if (auto code = args.Get("set-code")) {
        if (!IsSetCode(*code)) throw UsageError("--set-code needs " + std::string(kSetCodeRule));
        return *code;
    }
    if (auto file = args.Get("set-code-file")) {
        const std::string text = ReadOptionFile(*file, "--set-code-file", true);
        // Only the first line counts, and a trailing '\r' is dropped for CRLF files. "abc\r\nxyz"
        // yields "abc". The error then tells an empty file from an empty first line and from an
        // invalid code.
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
        // Reserved device names are refused before any read is tried.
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
