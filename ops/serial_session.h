// The serial session: opening the configuration port at 9600 baud 8N1, sending the read
// request or a set frame, and telling what a received block is. Results are values (an open
// failure kind, a block kind with the parameters read); the window's texts for them are chosen
// by the presenter (present/). For the command line there are two blocking transactions
// (read, set) that run the session on an EventLoop until the answer or the deadline.
//
// The window's serial component cm1 is the TComm this session drives; ConfigurePort gives it
// cm1's design-time settings.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/event_loop.h"
#include "protocol/frames.h"
#include "protocol/params.h"
#include "serial/comm.h"
#include "serial/port_list.h"

namespace brenik {

inline constexpr int kComReplyTimeoutMs = 1500;  // the window's reply timer
inline constexpr int kComWaitMs = 2000;          // the window's wait per serial command
inline constexpr std::uint32_t kComLinkBaud = 9600;
inline constexpr std::uint32_t kCm1ReadIntervalMs = 20;

// Why a serial exchange did not give its answer.
enum class SerialFailure {
    None,
    Missing,       // no such device
    Busy,          // in use by another program
    NoPermission,  // the device cannot be opened by this user
    NotSerial,     // not a serial device
    OpenError,     // another opening error
    NotOpen,       // a send without an open port
    Timeout,       // nothing complete within the wait
    BadReply,      // a 32-byte reply with a wrong header or checksum
    SplitReply,    // bytes came, but not as one 32-byte block (or not the "K")
};

// Why the last open failed.
struct ComOpenFailure {
    std::string device;  // the path that was opened
    std::string text;    // the ECommsError text (or the text of another error)
    ErrorKind kind = ErrorKind::OsFailure;
    OsCause cause;       // the system's reason where it gave one
    std::string detail;  // more about the reason where known ("in use by PID 1234 (minicom)")
    SerialFailure Kind() const;
};
// "cannot open /dev/ttyUSB0: ..." naming the reason: missing, busy (with the program holding
// the port where it is known), no permission (then the `dialout` group, or for a
// pseudo-terminal its owner), or not a serial device. The command line's text; the window
// shows none.
std::string ComOpenFailureText(const ComOpenFailure& failure);

// What a received block is.
enum class ComBlockKind {
    Other,      // shown only
    SetAck,     // the one byte "K"
    ReadReply,  // 32 bytes with a good header and checksum
    BadReply,   // 32 bytes refused (header or checksum)
};
struct ComBlock {
    ComBlockKind kind = ComBlockKind::Other;
    std::optional<TModuleParams> params;  // with ReadReply
    ParamBlock block{};                   // with ReadReply: the block as received
};
ComBlock ClassifyComBlock(ByteView block);

class SerialSession {
  public:
    explicit SerialSession(TComm& port) : port_(port) {}
    SerialSession(const SerialSession&) = delete;
    SerialSession& operator=(const SerialSession&) = delete;

    // cm1's design-time settings (no hardware or XON/XOFF flow control, DTR and RTS raised, a
    // block ends after 20 ms of idle line, no total timeouts).
    static void ConfigurePort(TComm& port);

    // Closes the port, then opens `portName` (see ComDevicePath) at 9600 baud 8N1.
    bool Open(const std::string& portName);
    void Close();
    bool IsOpen() const { return opened_; }
    const std::optional<ComOpenFailure>& LastOpenFailure() const { return lastOpenFailure_; }
    // Writes the block; false (nothing written) when no port is open.
    bool Send(ByteView bytes);

    TComm& Port() { return port_; }

  private:
    TComm& port_;
    bool opened_ = false;
    std::optional<ComOpenFailure> lastOpenFailure_;
};

// What a blocking transaction saw.
struct SerialTrace {
    std::function<void(ByteView)> OnSent;      // each block written
    std::function<void(ByteView)> OnReceived;  // each block read
};
struct SerialResult {
    SerialFailure Failure = SerialFailure::None;
    std::optional<ComOpenFailure> Open;   // with an opening failure
    std::optional<TModuleParams> Params;  // read: what the module holds
    std::optional<ParamBlock> Block;      // read: the block as the module sent it
    std::string Note;                     // set without its "K": what came instead, when known
    std::size_t Blocks = 0;               // blocks received
    std::size_t Bytes = 0;                // bytes received
    std::vector<std::size_t> FirstSizes;  // sizes of the first kKeptSizes blocks
    bool Joined = false;  // the answer came as several blocks that together make exactly one
    static constexpr std::size_t kKeptSizes = 8;
    bool ok() const { return Failure == SerialFailure::None; }
};

// Opens `portName`, sends the read request and collects blocks until a good 32-byte reply or
// `waitMs` passed; closes the port. Stops collecting at the deadline however much arrives. The
// command line's rule for a reply in pieces: when all the bytes received so far, in several
// blocks, are together exactly one valid reply, they are the answer (Joined).
SerialResult SerialRead(TComm& port, EventLoop& loop, const std::string& portName, int waitMs,
                        const SerialTrace& trace = {});
// Opens `portName`, sends the serial set frame of `params` and waits for the "K" until `waitMs`
// passed; closes the port. The "K" counts only as the module's first answer: the one byte 4B
// as the first block, or a first block of 4B followed at once by a good read reply (a module
// that repeats its reply). A 4B that ends other bytes (a reply cut in two) is not the "K". The
// "K" followed by a read reply may come in pieces as well (Joined).
SerialResult SerialWrite(TComm& port, EventLoop& loop, const std::string& portName,
                         const TModuleParams& params, int waitMs, const SerialTrace& trace = {});
// The same with a whole parameter block (PatchParamBlock: the block read, changed only where
// asked).
SerialResult SerialWrite(TComm& port, EventLoop& loop, const std::string& portName,
                         const ParamBlock& block, int waitMs, const SerialTrace& trace = {});

}  // namespace brenik
