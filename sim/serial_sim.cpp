// brenik-sim serial: one simulated module on a serial line, on a pseudo-terminal that it
// creates (--pty) or on a real device (--device). It recognises the read request 55 BC and the
// 31-byte set frame 55 BA in the byte stream, however the bytes are cut, and answers as a
// module in configuration mode does, at the pace of the line.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/sys_error.h"
#include "params/param_form.h"
#include "protocol/frames.h"
#include "serial/linux/baud.h"
#include "sim/sim.h"
#include "sim/sim_state.h"

namespace brenik::sim {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

const char* kHelp =
    "Usage: brenik-sim serial (--pty | --device PATH) [options]\n"
    "A simulated Brenik-Tavrix module in configuration mode on a serial line. It answers the\n"
    "read request 55 BC with the 32-byte reply and a valid 55 BA set frame with \"K\" (and\n"
    "takes its parameters). Runs until SIGINT or SIGTERM.\n\n"
    "  --pty            create a pseudo-terminal; its path for the tool is printed on stdout\n"
    "  --device PATH    use a serial device (set to raw mode, 8N1, --baud)\n"
    "  --baud N         line speed; answers are paced at it (default 9600)\n"
    "  --params FILE    the module's parameters (JSON, keys as in brenikctl --json)\n"
    "  --state FILE     write the module's parameters there at start and after each set\n"
    "  --byte30 N       byte 30 of the read reply (0..255, default 0)\n\n"
    "Faults:\n"
    "  --split-gap MS   send the read reply in two halves of 16 bytes, MS ms apart\n"
    "  --bad-checksum   send read replies with a wrong checksum\n"
    "  --silent         never answer\n"
    "  --late MS        answer MS ms late\n"
    "  --garbage        put one stray byte (00) before every answer\n"
    "  --line-byte N    the line byte as the module reports it at start (0..255, 0x..),\n"
    "                   bits the tools do not model included; a set stores its block as is\n"
    "  --set-answer HOW reply-split: answer a set frame with the read reply cut 31 + 1 (byte\n"
    "                   30 chosen so that the lone last byte is 4B) and do not take it;\n"
    "                   k-and-reply: take it and answer K followed at once by the read reply\n\n"
    "One line per frame received and per action goes to stderr.\n";

struct Options {
    bool pty = false;
    std::string device;
    long baud = 9600;
    std::string paramsFile, stateFile;
    long byte30 = 0;
    long splitGapMs = -1;
    bool badChecksum = false, silent = false, garbage = false;
    long lateMs = 0;
    int lineByte = -1;
    std::string setAnswer;
};

Options ParseOptions(const std::vector<std::string>& words) {
    Args args(words, {{"pty", false},
                      {"device"},
                      {"baud"},
                      {"params"},
                      {"state"},
                      {"byte30"},
                      {"split-gap"},
                      {"bad-checksum", false},
                      {"silent", false},
                      {"late"},
                      {"garbage", false},
                      {"line-byte"},
                      {"set-answer"}});
    if (!args.Positional().empty())
        throw UsageError("unknown argument '" + args.Positional().front() + "'");
    Options o;
    o.pty = args.Has("pty");
    o.device = args.GetOr("device", "");
    o.baud = args.GetInt("baud", o.baud, 50, 4000000);
    o.paramsFile = args.GetOr("params", "");
    o.stateFile = args.GetOr("state", "");
    o.byte30 = args.GetInt("byte30", o.byte30, 0, 255);
    o.splitGapMs = args.GetInt("split-gap", o.splitGapMs, 0, 60000);
    o.badChecksum = args.Has("bad-checksum");
    o.silent = args.Has("silent");
    o.lateMs = args.GetInt("late", o.lateMs, 0, 600000);
    o.garbage = args.Has("garbage");
    o.lineByte = static_cast<int>(args.GetInt("line-byte", -1, 0, 255, 0));
    o.setAnswer = args.GetOr("set-answer", "");
    if (!o.setAnswer.empty() && o.setAnswer != "reply-split" && o.setAnswer != "k-and-reply")
        throw UsageError("--set-answer takes reply-split or k-and-reply");
    if (o.pty == !o.device.empty()) throw UsageError("give either --pty or --device PATH");
    return o;
}

void Log(const std::string& line) {
    std::fprintf(stderr, "brenik-sim serial: %s\n", line.c_str());
    std::fflush(stderr);
}

bool SetRaw(int fd, long baud) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return false;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) return false;
    (void)detail::SetAnyBaud(fd, static_cast<std::uint32_t>(baud));
    return true;
}

class SerialModule {
  public:
    SerialModule(const Options& o, int fd, TModuleParams params)
        : o_(o), fd_(fd), params_(params), block_(EncodeParamBlock(params)) {
        if (o.lineByte >= 0) {
            block_[kBlockLineOffset] = static_cast<std::uint8_t>(o.lineByte);
            params_ = DecodeParamBlock(block_);
        }
        // Ten bits per byte on the line: start, eight data bits, stop.
        byteTime_ = microseconds(10'000'000 / o.baud);
    }

    // Runs until a signal arrives on sigFd; returns the exit code.
    int Run(int sigFd) {
        for (;;) {
            auto now = Clock::now();
            std::optional<Clock::time_point> wake;
            auto earliest = [&wake](Clock::time_point t) {
                if (!wake || t < *wake) wake = t;
            };
            if (!out_.empty() && !writeBlocked_) earliest(out_[AnswerEnd()].due);
            if (!in_.empty()) earliest(lastInput_ + kStaleFrame);
            int timeout = -1;
            if (wake) {
                auto ms = std::chrono::ceil<milliseconds>(*wake - now).count();
                timeout = ms < 0 ? 0 : static_cast<int>(ms);
            }
            short events = POLLIN;
            if (writeBlocked_) events |= POLLOUT;
            pollfd fds[2] = {{sigFd, POLLIN, 0}, {fd_, events, 0}};
            int r = ::poll(fds, 2, timeout);
            if (r < 0 && errno != EINTR) {
                Log("poll failed: " + ErrnoText(errno));
                return 1;
            }
            if (fds[0].revents & POLLIN) {
                Log("stopped");
                return 0;
            }
            if (fds[1].revents & POLLOUT) writeBlocked_ = false;
            if (fds[1].revents & POLLIN) {
                std::uint8_t buf[512];
                ssize_t n = ::read(fd_, buf, sizeof buf);
                if (n > 0) {
                    in_.insert(in_.end(), buf, buf + n);
                    // The last byte has fully arrived one byte time after it left the tool.
                    lastInput_ = Clock::now();
                    inputDone_ = lastInput_ + byteTime_ * static_cast<int>(n);
                    ParseInput();
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    Log(n == 0 ? "the line is gone" : "read failed: " + ErrnoText(errno));
                    return 1;
                }
            } else if (fds[1].revents & (POLLHUP | POLLERR)) {
                Log("the line is gone");
                return 1;
            }
            DropStaleInput();
            if (!WriteDue()) return 1;
        }
    }

  private:
    static constexpr milliseconds kStaleFrame{200};

    struct OutByte {
        Clock::time_point due;
        std::uint8_t byte;
        bool ends = false;    // the last byte of an answer
        milliseconds gap{0};  // first byte of an answer: the silence it keeps after the last
    };

    void ParseInput() {
        while (!in_.empty()) {
            if (in_[0] != kComHeader) {
                std::size_t n = 1;
                while (n < in_.size() && in_[n] != kComHeader) ++n;
                Ignore(n);
                continue;
            }
            if (in_.size() < 2) return;
            if (in_[1] == kComReadCode) {
                in_.erase(in_.begin(), in_.begin() + 2);
                Log("received read request 55 BC");
                AnswerRead();
            } else if (in_[1] == kComSetCode) {
                if (in_.size() < kComSetFrameLen) return;
                Bytes frame(in_.begin(), in_.begin() + kComSetFrameLen);
                in_.erase(in_.begin(), in_.begin() + kComSetFrameLen);
                HandleSet(frame);
            } else {
                Ignore(1);
            }
        }
    }

    void Ignore(std::size_t n) {
        Log("ignored " + std::to_string(n) +
            " byte(s): " + BytesToHexText(ByteView(in_.data(), n)));
        in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(n));
    }

    // A frame that stops half-way is given up after a pause, as a module's receiver does.
    void DropStaleInput() {
        if (!in_.empty() && Clock::now() >= lastInput_ + kStaleFrame) {
            Log("incomplete frame dropped after a pause");
            Ignore(in_.size());
        }
    }

    void AnswerRead() {
        if (o_.silent) {
            Log("silent: no answer");
            return;
        }
        auto reply = ReadReply(static_cast<std::uint8_t>(o_.byte30));
        std::string what = "answered with the 32-byte reply";
        if (o_.badChecksum) {
            reply[31] = static_cast<std::uint8_t>(reply[31] + 1);
            what += " (wrong checksum)";
        }
        Bytes bytes(reply.begin(), reply.end());
        if (o_.splitGapMs >= 0) {
            Bytes second(bytes.begin() + 16, bytes.end());
            bytes.resize(16);
            Send(bytes, "first half of the reply (16 bytes)", milliseconds(0));
            Send(second, "second half (16 bytes) after " + std::to_string(o_.splitGapMs) + " ms",
                 milliseconds(o_.splitGapMs));
            return;
        }
        Send(bytes, what, milliseconds(0));
    }

    // The read reply of the block held, byte 30 as given.
    std::array<std::uint8_t, kComReadReplyLen> ReadReply(std::uint8_t byte30) const {
        std::array<std::uint8_t, kComReadReplyLen> r{};
        r[kComHeaderOffset] = kComHeader;
        r[kComCodeOffset] = kComReadCode;
        std::copy(block_.begin(), block_.end(), r.begin() + kComParamsOffset);
        r[kComReadByte30Offset] = byte30;
        r[kComReadChecksumOffset] = Sum8(r, kComParamsOffset, kComReadChecksumOffset - 1);
        return r;
    }

    void HandleSet(const Bytes& frame) {
        auto view = DecodeComSetFrame(frame);
        if (!view || !view->ChecksumOk) {
            Log("received set frame with a wrong checksum: ignored");
            return;
        }
        if (o_.setAnswer == "reply-split") {
            // Byte 30 such that the checksum, alone in the second block, is 4B.
            const auto plain = ReadReply(0);
            const auto byte30 = static_cast<std::uint8_t>(kComAck - plain[kComReadChecksumOffset]);
            const auto reply = ReadReply(byte30);
            Send(Bytes(reply.begin(), reply.end() - 1), "set not taken; read reply, 31 bytes",
                 milliseconds(0));
            Send(Bytes{reply.back()}, "its last byte (4B) 60 ms later", milliseconds(60));
            return;
        }
        params_ = view->Params;
        std::copy_n(frame.begin() + kComParamsOffset, kParamBlockLen, block_.begin());
        char line[8];
        std::snprintf(line, sizeof line, "%02X", block_[kBlockLineOffset]);
        Log("received set frame: parameters taken (module IP " + IpBytesToText(params_.ModuleIP) +
            ", baud rate " + std::to_string(params_.BaudRate) + ", line byte " + line + ")");
        if (!o_.stateFile.empty()) {
            std::string err;
            ModuleState st;
            st.Params = params_;
            if (!WriteStateFile(o_.stateFile, {st}, &err))
                Log("cannot write the state file " + o_.stateFile + ": " + err);
        }
        if (o_.silent) {
            Log("silent: no answer");
            return;
        }
        if (o_.setAnswer == "k-and-reply") {
            Bytes bytes{kComAck};
            const auto reply = ReadReply(static_cast<std::uint8_t>(o_.byte30));
            bytes.insert(bytes.end(), reply.begin(), reply.end());
            Send(bytes, "answered K and the read reply at once (33 bytes)", milliseconds(0));
            return;
        }
        Send(Bytes{kComAck}, "answered K", milliseconds(0));
    }

    // Queues bytes for the line: after the request has fully arrived (plus --late, plus
    // `gap` after what is queued already), one byte time each. An answer leaves in one write
    // when its last byte is due, so that a simulator held up by a busy machine delays an
    // answer but never cuts it; the fault options that cut answers queue each piece apart.
    void Send(Bytes bytes, const std::string& what, milliseconds gap) {
        if (o_.garbage && gap == milliseconds(0)) {
            bytes.insert(bytes.begin(), 0x00);
        }
        auto start = std::max(Clock::now(), inputDone_) + milliseconds(o_.lateMs);
        if (!out_.empty()) start = std::max(start, out_.back().due + gap);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            out_.push_back({start + byteTime_ * static_cast<int>(i + 1), bytes[i],
                            i + 1 == bytes.size(),
                            i == 0 && !out_.empty() ? gap : milliseconds(0)});
        std::string note = what;
        if (o_.garbage && gap == milliseconds(0)) note += ", after a stray byte 00";
        if (o_.lateMs > 0) note += ", " + std::to_string(o_.lateMs) + " ms late";
        Log(note);
    }

    // The index of the last byte of the first answer queued.
    std::size_t AnswerEnd() const {
        std::size_t k = 0;
        while (k + 1 < out_.size() && !out_[k].ends) ++k;
        return k;
    }

    // Writes every answer whose time has come; false when the line is gone.
    bool WriteDue() {
        auto now = Clock::now();
        while (!out_.empty() && !writeBlocked_ && out_[AnswerEnd()].due <= now) {
            std::vector<std::uint8_t> buf;
            for (std::size_t i = 0; i <= AnswerEnd(); ++i) buf.push_back(out_[i].byte);
            ssize_t w = ::write(fd_, buf.data(), buf.size());
            if (w > 0) {
                const bool whole = static_cast<std::size_t>(w) == buf.size();
                out_.erase(out_.begin(), out_.begin() + w);
                // A gap asked for is kept on the line even when this answer went out late.
                if (whole && !out_.empty() && out_.front().gap > milliseconds(0)) {
                    const auto earliest = Clock::now() + out_.front().gap + byteTime_;
                    if (out_.front().due < earliest) {
                        const auto shift = earliest - out_.front().due;
                        for (auto& b : out_) b.due += shift;
                    }
                }
            } else if (w < 0 && errno == EAGAIN) {
                writeBlocked_ = true;
            } else if (w < 0 && errno != EINTR) {
                Log("write failed: " + ErrnoText(errno));
                return false;
            }
        }
        return true;
    }

    const Options& o_;
    int fd_;
    TModuleParams params_;
    ParamBlock block_;  // as the module stores it; params_ is what it decodes to
    microseconds byteTime_{};
    std::vector<std::uint8_t> in_;
    Clock::time_point lastInput_{}, inputDone_{};
    std::deque<OutByte> out_;
    bool writeBlocked_ = false;
};

}  // namespace

int RunSerialSim(const std::vector<std::string>& words) {
    for (const auto& w : words) {
        if (w == "--help" || w == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
    Options o;
    try {
        o = ParseOptions(words);
    } catch (const UsageError& u) {
        std::fprintf(stderr, "brenik-sim serial: %s\n(see 'brenik-sim serial --help')\n", u.what());
        return kExitUsage;
    }

    TModuleParams params = DefaultModuleParams();
    if (!o.paramsFile.empty()) {
        std::string err;
        auto loaded = LoadParamsFile(o.paramsFile, &err);
        if (!loaded) {
            Log("cannot use " + o.paramsFile + ": " + err);
            return 1;
        }
        params = *loaded;
    }
    if (!o.stateFile.empty()) {
        std::string err;
        ModuleState st;
        st.Params = params;
        if (!WriteStateFile(o.stateFile, {st}, &err)) {
            Log("cannot write the state file " + o.stateFile + ": " + err);
            return 1;
        }
    }

    // SIGINT and SIGTERM end the loop through a signalfd.
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGTERM);
    if (sigprocmask(SIG_BLOCK, &mask, nullptr) != 0) return 1;
    int sigFd = ::signalfd(-1, &mask, SFD_CLOEXEC);
    if (sigFd < 0) {
        Log("signalfd: " + ErrnoText(errno));
        return 1;
    }

    int fd = -1;
    int slaveFd = -1;
    std::string toolPath;
    if (o.pty) {
        fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0 ||
            ::ptsname_r(fd, name, sizeof name) != 0) {
            Log("cannot create a pseudo-terminal: " + ErrnoText(errno));
            return 1;
        }
        toolPath = name;
        // Holding the tool's side open keeps the terminal alive between the tool's opens
        // (otherwise the master reports a hang-up while no one has it open).
        slaveFd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slaveFd < 0 || !SetRaw(slaveFd, o.baud)) {
            Log("cannot prepare " + toolPath + ": " + ErrnoText(errno));
            return 1;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    } else {
        toolPath = o.device;
        fd = ::open(o.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 || !SetRaw(fd, o.baud)) {
            Log("cannot open " + o.device + ": " + ErrnoText(errno));
            return 1;
        }
    }
    std::printf("%s\n", toolPath.c_str());
    std::fflush(stdout);
    Log("module ready on " + toolPath + " at " + std::to_string(o.baud) + " baud");

    SerialModule module(o, fd, params);
    int rc = module.Run(sigFd);
    if (slaveFd >= 0) ::close(slaveFd);
    ::close(fd);
    ::close(sigFd);
    return rc;
}

}  // namespace brenik::sim
