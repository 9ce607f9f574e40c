#include "ops/serial_session.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "core/sys_error.h"
#include "serial/port_list.h"

namespace brenik {

SerialFailure ComOpenFailure::Kind() const {
    switch (kind) {
        case ErrorKind::NotFound:
            return SerialFailure::Missing;
        case ErrorKind::Busy:
            return SerialFailure::Busy;
        case ErrorKind::Denied:
            return SerialFailure::NoPermission;
        case ErrorKind::BadArgument:
            return SerialFailure::NotSerial;
        default:
            return SerialFailure::OpenError;
    }
}

std::string ComOpenFailureText(const ComOpenFailure& f) {
    std::string where = f.device.empty() ? std::string("no port chosen") : f.device;
    std::string s = "cannot open " + where + ": ";
    switch (f.Kind()) {
        case SerialFailure::Missing:
            s += f.device.empty() ? "no port name given" : "no such device (unplugged?)";
            break;
        case SerialFailure::Busy:
            s += "the port is in use by another program";
            if (!f.detail.empty()) return s + "; " + f.detail;
            break;
        case SerialFailure::NoPermission:
            s += "permission denied; " + PortPermissionAdvice(f.device);
            break;
        case SerialFailure::NotSerial:
            s += "not a serial device (" + NotSerialAdvice() + ")";
            break;
        default:
            s += f.cause ? f.cause.Text() : f.text;
            return s;
    }
    if (f.cause && f.Kind() != SerialFailure::NotSerial) s += " (" + f.cause.Text() + ")";
    return s;
}

ComBlock ClassifyComBlock(ByteView block) {
    ComBlock r;
    if (IsComAck(block)) {
        r.kind = ComBlockKind::SetAck;
    } else if (block.size() == kComReadReplyLen) {
        auto parsed = ParseComReply(block);
        if (parsed.outcome == FrameOutcome::Ok) {
            r.kind = ComBlockKind::ReadReply;
            r.params = parsed.Params;
            r.block = parsed.Block;
        } else {
            r.kind = ComBlockKind::BadReply;
        }
    }
    return r;
}

void SerialSession::ConfigurePort(TComm& cm1) {
    cm1.SetCommName("COM2");
    cm1.SetLine({.BaudRate = kComLinkBaud,
                 .ParityCheck = false,
                 .Outx_CtsFlow = false,
                 .Outx_DsrFlow = false,
                 .DtrControl = TDtrControl::DtrEnable,
                 .DsrSensitivity = false,
                 .TxContinueOnXoff = false,
                 .Outx_XonXoffFlow = false,
                 .Inx_XonXoffFlow = false,
                 .ReplaceWhenParityError = false,
                 .IgnoreNullChar = false,
                 .RtsControl = TRtsControl::RtsEnable,
                 .XonLimit = 10,
                 .XoffLimit = 10,
                 .ByteSize = TByteSize::_8,
                 .Parity = TParity::None,
                 .StopBits = TStopBits::_1,
                 .XonChar = 0x11,
                 .XoffChar = 0x13,
                 .ReplacedChar = 0x00});
    cm1.SetTimeouts({.ReadIntervalTimeout = kCm1ReadIntervalMs,
                     .ReadTotalTimeoutMultiplier = 0,
                     .ReadTotalTimeoutConstant = 0,
                     .WriteTotalTimeoutMultiplier = 0,
                     .WriteTotalTimeoutConstant = 0});
}

bool SerialSession::Open(const std::string& portName) {
    ComOpenFailure failure;
    try {
        port_.ClosePort();
        failure.device = ComDevicePath(portName);
        port_.SetCommName(failure.device);
        CommLineSettings line = port_.Line();
        line.BaudRate = kComLinkBaud;
        line.ParityCheck = false;
        line.Parity = TParity::None;
        line.ByteSize = TByteSize::_8;
        line.StopBits = TStopBits::_1;
        port_.SetLine(line);
        port_.OpenPort();
        opened_ = true;
        lastOpenFailure_.reset();
    } catch (const ECommsError& e) {
        failure.text = e.what();
        failure.kind = e.Kind();
        failure.cause = e.Cause();
        failure.detail = e.Detail();
        opened_ = false;
        lastOpenFailure_ = failure;
    } catch (const std::exception& e) {
        failure.text = e.what();
        opened_ = false;
        lastOpenFailure_ = failure;
    }
    return opened_;
}

void SerialSession::Close() {
    port_.ClosePort();
    opened_ = false;
}

bool SerialSession::Send(ByteView bytes) {
    if (!opened_) return false;
    // The count is 16-bit; the frames of this exchange are 2 and 31 bytes.
    auto count = static_cast<std::uint16_t>(std::min<std::size_t>(bytes.size(), 0xFFFF));
    (void)port_.SendData(bytes.data(), count);
    return true;
}

namespace {

// The port's idle cut during a transaction: the bytes reach the transaction about as they
// come, and it cuts the blocks itself.
constexpr std::uint32_t kTransactReadIntervalMs = 1;

// One transaction: open, send, collect until `done` says the answer is complete or the
// deadline passed, close. The port delivers bytes as they come; the transaction cuts them into
// blocks as the window's port does (a block ends after kCm1ReadIntervalMs of idle line), but
// ends a block, and the wait, as soon as it holds the complete answer instead of waiting for
// the idle line after it. The receive handler and the timeouts of the port are this
// transaction's while it runs.
SerialResult Transact(TComm& port, EventLoop& loop, const std::string& portName, ByteView frame,
                      bool wantAck, int waitMs, const SerialTrace& trace) {
    using Clock = std::chrono::steady_clock;
    SerialResult r;
    SerialSession session(port);
    bool done = false, badReply = false, lateK = false;
    Bytes pending;  // the block being received
    Clock::time_point lastChunk{};
    Bytes head;  // the first bytes received, to say what came instead of the "K"
    constexpr std::size_t kHeadBytes = 64;
    Bytes stream;  // every byte since the send, while it may still be one answer
    std::size_t streamBytes = 0;
    constexpr std::size_t kLongestAnswer = 1 + kComReadReplyLen;

    // Classifies a block (`finished`: no more bytes will join it); true when it is the answer.
    auto answer = [&](const Bytes& block, bool finished) {
        ComBlock kind = ClassifyComBlock(block);
        const bool first = r.Bytes == 0;
        bool complete = false;
        if (wantAck) {
            // The "K" is the module's first answer to the set frame, alone or followed at once
            // by a good read reply in the same block.
            const bool kThenReply =
                block.size() == 1 + kComReadReplyLen && block[0] == kComAck &&
                ParseComReply(ByteView(block).subspan(1)).outcome == FrameOutcome::Ok;
            const bool k = kind.kind == ComBlockKind::SetAck || kThenReply;
            complete = first && k;
            if (finished && !first && k) lateK = true;
        } else {
            complete = kind.kind == ComBlockKind::ReadReply;
        }
        if (!complete && !finished) return false;
        ++r.Blocks;
        r.Bytes += block.size();
        if (r.FirstSizes.size() < SerialResult::kKeptSizes) r.FirstSizes.push_back(block.size());
        if (head.size() < kHeadBytes)
            head.insert(head.end(), block.begin(),
                        block.begin() + static_cast<std::ptrdiff_t>(
                                            std::min(block.size(), kHeadBytes - head.size())));
        if (trace.OnReceived) trace.OnReceived(block);
        if (kind.kind == ComBlockKind::BadReply) badReply = true;
        if (complete && !wantAck) {
            r.Params = kind.params;
            r.Block = kind.block;
        }
        return complete;
    };
    // The whole stream as one answer: the pieces of a reply that a busy machine or a USB
    // adapter handed over with gaps between them, taken together when they are exactly one
    // valid answer (header, length and checksum of the reply; the "K" first for a set).
    auto wholeStreamIsAnswer = [&] {
        if (streamBytes != stream.size() || stream.empty()) return false;
        const ByteView all(stream);
        if (!wantAck)
            return all.size() == kComReadReplyLen && ParseComReply(all).outcome == FrameOutcome::Ok;
        if (all[0] != kComAck) return false;
        return all.size() == 1 || (all.size() == kLongestAnswer &&
                                   ParseComReply(all.subspan(1)).outcome == FrameOutcome::Ok);
    };
    auto takeWholeStream = [&] {
        if (!pending.empty()) {
            ++r.Blocks;
            r.Bytes += pending.size();
            if (r.FirstSizes.size() < SerialResult::kKeptSizes)
                r.FirstSizes.push_back(pending.size());
            if (trace.OnReceived) trace.OnReceived(pending);
            pending.clear();
        }
        r.Joined = true;
        if (!wantAck) {
            ComBlock kind = ClassifyComBlock(stream);
            r.Params = kind.params;
            r.Block = kind.block;
        }
        done = true;
    };
    auto closeBlock = [&] {
        if (pending.empty() || done) return;
        done = answer(pending, true);
        pending.clear();
    };
    auto previous = std::move(port.OnReceiveData);
    const CommTimeouts before = port.Timeouts();
    CommTimeouts during = before;
    during.ReadIntervalTimeout = kTransactReadIntervalMs;
    during.ReadTotalTimeoutMultiplier = 0;
    during.ReadTotalTimeoutConstant = 0;
    port.SetTimeouts(during);
    // The time a byte takes on the line (start, data and stop bits): a chunk of n bytes began
    // to arrive about n byte times before it was handed over, so a read thread that was held
    // up does not make a gap out of bytes that came without one.
    const auto byteTime =
        std::chrono::microseconds(10'000'000 / std::max<std::uint32_t>(1, port.Line().BaudRate));
    port.OnReceiveData = [&](TComm&, const Bytes& chunk) {
        if (done) return;  // the answer is complete; what follows is not ours
        const auto now = Clock::now();
        const auto began = now - byteTime * static_cast<long long>(chunk.size());
        if (!pending.empty() && began - lastChunk >= std::chrono::milliseconds(kCm1ReadIntervalMs))
            closeBlock();
        if (done) return;
        lastChunk = now;
        pending.insert(pending.end(), chunk.begin(), chunk.end());
        streamBytes += chunk.size();
        if (stream.size() < kLongestAnswer)
            stream.insert(stream.end(), chunk.begin(),
                          chunk.begin() + static_cast<std::ptrdiff_t>(std::min(
                                              chunk.size(), kLongestAnswer - stream.size())));
        // A block holds at most kCommReadBlock bytes, as the port's own blocks.
        while (pending.size() >= kCommReadBlock && !done) {
            Bytes block(pending.begin(), pending.begin() + kCommReadBlock);
            pending.erase(pending.begin(), pending.begin() + kCommReadBlock);
            done = answer(block, true);
        }
        if (done) return;
        if (answer(pending, false)) {
            done = true;
            pending.clear();
            return;
        }
        if (r.Blocks > 0 && wholeStreamIsAnswer()) takeWholeStream();
    };
    if (!session.Open(portName)) {
        r.Open = session.LastOpenFailure();
        r.Failure = r.Open ? r.Open->Kind() : SerialFailure::OpenError;
    } else {
        session.Send(frame);
        if (trace.OnSent) trace.OnSent(frame);
        loop.RunUntil([&] { return done; }, waitMs);
        session.Close();
        closeBlock();  // what came before the deadline counts
        if (!done) {
            if (r.Blocks == 0)
                r.Failure = SerialFailure::Timeout;
            else if (badReply)
                r.Failure = SerialFailure::BadReply;
            else
                r.Failure = SerialFailure::SplitReply;
            if (wantAck && head.size() >= kComReadReplyLen &&
                ParseComReply(ByteView(head).first(kComReadReplyLen)).outcome == FrameOutcome::Ok)
                r.Note = "the module sent its read reply (55 BC ...) instead of the K";
            else if (wantAck && lateK)
                r.Note = "a 4B came only after other bytes: it ends another frame, it is not the K";
        }
    }
    port.OnReceiveData = std::move(previous);
    port.SetTimeouts(before);
    return r;
}

}  // namespace

SerialResult SerialRead(TComm& port, EventLoop& loop, const std::string& portName, int waitMs,
                        const SerialTrace& trace) {
    return Transact(port, loop, portName, kComReadRequest, false, waitMs, trace);
}

SerialResult SerialWrite(TComm& port, EventLoop& loop, const std::string& portName,
                         const TModuleParams& params, int waitMs, const SerialTrace& trace) {
    ComSetFrame frame = BuildComSetFrame(params);
    return Transact(port, loop, portName, frame, true, waitMs, trace);
}

SerialResult SerialWrite(TComm& port, EventLoop& loop, const std::string& portName,
                         const ParamBlock& block, int waitMs, const SerialTrace& trace) {
    ComSetFrame frame = BuildComSetFrame(block);
    return Transact(port, loop, portName, frame, true, waitMs, trace);
}

}  // namespace brenik
