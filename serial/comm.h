// TComm: one serial port with a read thread and a write thread. Everything that happens on the
// line reaches the owner's thread as events, in order, through an IDispatcher; blocks travel as
// values. Opening errors are raised as ECommsError with fixed texts.
//
// Linux mapping: the device is opened with O_RDWR|O_NOCTTY|O_NONBLOCK|O_CLOEXEC and taken for
// exclusive use (flock plus TIOCEXCL); the line settings become a raw termios record; the read
// thread waits in poll() on the device and a close eventfd and cuts a block after
// ReadIntervalTimeout ms of idle line once a byte has come, or at 1024 bytes. Line errors and
// carrier-detect / ring changes come from the driver's interrupt counters (TIOCGICOUNT),
// sampled every 50 ms by the read thread on ports that have them (not on pseudo-terminals).
// A hang-up (POLLHUP, end of file or EIO: an adapter pulled, the other side of a
// pseudo-terminal closed) posts OnRequestHangup and ends the read thread; the port stays open
// until ClosePort. On Linux the threads run at normal priority (raising it needs
// CAP_SYS_NICE); on Windows the read thread runs at the highest priority below time-critical
// and the write thread above normal.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/dispatcher.h"
#include "core/error.h"
#include "protocol/encoding.h"

namespace brenik {

enum class TDtrControl { DtrEnable, DtrDisable, DtrHandshake };
enum class TRtsControl { RtsEnable, RtsDisable, RtsHandshake, RtsTransmissionAvailable };
enum class TByteSize { _5, _6, _7, _8 };
enum class TParity { None, Odd, Even, Mark, Space };
enum class TStopBits { _1, _1_5, _2 };

// The line settings of a port, set and read whole (TComm::SetLine). The defaults are the
// component's own; a serial command sets its own values (8N1 at 9600 baud).
struct CommLineSettings {
    std::uint32_t BaudRate = 9600;
    bool ParityCheck = false;
    bool Outx_CtsFlow = true;
    bool Outx_DsrFlow = true;
    TDtrControl DtrControl = TDtrControl::DtrEnable;
    bool DsrSensitivity = false;
    bool TxContinueOnXoff = true;
    bool Outx_XonXoffFlow = false;
    bool Inx_XonXoffFlow = false;
    bool ReplaceWhenParityError = false;
    bool IgnoreNullChar = false;
    TRtsControl RtsControl = TRtsControl::RtsEnable;
    std::uint16_t XonLimit = 10;
    std::uint16_t XoffLimit = 10;
    TByteSize ByteSize = TByteSize::_8;
    TParity Parity = TParity::None;
    TStopBits StopBits = TStopBits::_1;
    std::uint8_t XonChar = 0x11;
    std::uint8_t XoffChar = 0x13;
    std::uint8_t ReplacedChar = 0x00;
    bool operator==(const CommLineSettings&) const = default;
};

// The five timeouts of a port in milliseconds, set and read whole (TComm::SetTimeouts). On
// Linux the read thread cuts a block after ReadIntervalTimeout ms of idle line.
struct CommTimeouts {
    std::uint32_t ReadIntervalTimeout = 10;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;
    bool operator==(const CommTimeouts&) const = default;
};

// An opening error with one of the fixed texts below. Kind() says "missing", "busy", "no
// permission" or "not a serial device" (bad argument); the subject is the device's name.
class ECommsError : public Error {
  public:
    explicit ECommsError(const std::string& text, ErrorKind kind = ErrorKind::OsFailure,
                         OsCause cause = {}, std::string subject = {}, std::string detail = {})
        : Error(kind, text, cause, std::move(subject)), detail_(std::move(detail)) {}
    // More about the reason where it is known, e.g. "in use by PID 1234 (minicom)".
    const std::string& Detail() const { return detail_; }

  private:
    std::string detail_;
};

// The fixed texts of ECommsError.
inline constexpr const char* kCommAlreadyOpen = "This serial port already opened";
inline constexpr const char* kCommOpenError = "Error opening serial port";
inline constexpr const char* kCommNotComm = "File handle is not a comm handle ";
inline constexpr const char* kCommNoBuffer = "Cannot setup comm buffer";
inline constexpr const char* kCommNoEvent = "Unable to create event";
inline constexpr const char* kCommNoReadThread = "Unable to create read thread";
inline constexpr const char* kCommNoWriteThread = "Unable to create write thread";

// Line error flags of OnReceiveError (the values the Windows API gives them).
inline constexpr std::uint32_t kCommErrRxOver = 0x0001;  // input buffer overflow
inline constexpr std::uint32_t kCommErrOverrun = 0x0002;
inline constexpr std::uint32_t kCommErrParity = 0x0004;
inline constexpr std::uint32_t kCommErrFrame = 0x0008;
inline constexpr std::uint32_t kCommErrBreak = 0x0010;
// Modem bits of OnModemStateChange.
inline constexpr std::uint32_t kModemCarrierChanged = 8;
inline constexpr std::uint32_t kModemRing = 4;

// Largest block one read delivers.
inline constexpr std::size_t kCommReadBlock = 1024;
// How long ClosePort waits for the read and write threads before it leaves them behind.
inline constexpr int kCommThreadStopLimitMs = 10000;

class TComm {
  public:
    using TReceiveDataEvent = std::function<void(TComm& sender, const Bytes& block)>;
    using TReceiveErrorEvent = std::function<void(TComm& sender, std::uint32_t eventMask)>;
    using TModemStateChangeEvent = std::function<void(TComm& sender, std::uint32_t modemEvent)>;
    using TNotifyEvent = std::function<void(TComm& sender)>;
    using TSendDataEmptyEvent = std::function<void(TComm& sender)>;

    // Events are raised on the thread that runs `dispatcher`'s tasks (the owner's thread).
    // The dispatcher must outlive the component; notices still queued when the component is
    // destroyed are dropped.
    explicit TComm(IDispatcher& dispatcher);
    // Closes the port if it is open (the threads are always stopped and joined).
    ~TComm();
    TComm(const TComm&) = delete;
    TComm& operator=(const TComm&) = delete;

    // Events (unassigned by default; a notice for an unassigned event is dropped).
    TReceiveDataEvent OnReceiveData;
    TReceiveErrorEvent OnReceiveError;
    TModemStateChangeEvent OnModemStateChange;
    TNotifyEvent OnRequestHangup;
    TSendDataEmptyEvent OnSendDataEmpty;

    // Opens the device named by CommName and starts both threads; ECommsError on failure.
    // A path that is no terminal of its own (a file, /dev/null, /dev/tty, /dev/ptmx) fails with
    // kCommNotComm (a bad argument, no system reason) before anything else, without being opened.
    // A port that another program holds (a lock of its own, a UUCP lock file naming a live
    // process, or another process with the device open) fails with EBUSY, the holder named
    // in Detail(); such a port is not opened at all, so its modem lines stay as they are.
    // The line settings the port had are kept and put back when it is closed or hangs up.
    void OpenPort();
    // Stops both threads, puts the port's own line settings back and closes the device;
    // nothing when closed. Notices already queued for the owner's thread are still delivered.
    // The threads get ThreadStopLimitMs() to end; a thread that has not ended by then (stuck
    // in a handler it called) is left behind and counted in AbandonedThreads(), so closing
    // never hangs.
    void ClosePort();
    int ThreadStopLimitMs() const { return stopLimitMs_; }
    void SetThreadStopLimitMs(int ms) { stopLimitMs_ = ms; }
    int AbandonedThreads() const { return abandoned_; }
    // Queues a copy of the block for the write thread. False when the port is closed (or its
    // write thread has ended) or count is 0. Returns before any byte is written.
    bool SendData(const std::uint8_t* data, std::uint16_t count);

    // The open device as a number (a descriptor, a handle); 0 while closed.
    std::uint32_t ComHandle() const;
    // True at construction, false from SendData until the write thread has written the block.
    bool SendDataEmpty() const { return sendDataEmpty_->load(); }

    // Properties. CommName is only stored (it reaches the port at the next open). The line
    // settings and the timeouts are each set and read as one value: an equal value changes
    // nothing, a new one is applied at once while open (the whole record). A new Parity alone
    // is only stored: it reaches the port at the next open or with the next change of another
    // line setting.
    const std::string& CommName() const { return commName_; }
    void SetCommName(const std::string& v) { commName_ = v; }
    const CommLineSettings& Line() const { return line_; }
    void SetLine(const CommLineSettings& v) {
        if (v == line_) return;
        CommLineSettings sameParity = v;
        sameParity.Parity = line_.Parity;
        const bool apply = !(sameParity == line_);
        line_ = v;
        if (apply && device_) ApplyLineSettings();
    }
    const CommTimeouts& Timeouts() const { return timeouts_; }
    void SetTimeouts(const CommTimeouts& v) {
        if (v == timeouts_) return;
        timeouts_ = v;
        if (device_) ApplyTimeouts();
    }

    // The settings the open port actually has, for tests and diagnostics (nullopt-like: false
    // when closed or not readable).
    struct LineState {
        std::uint32_t baud = 0;
        int dataBits = 0;
        bool parityOn = false, parityOdd = false, parityStick = false, inputCheck = false;
        bool twoStopBits = false, rtsCts = false, ixon = false, ixoff = false;
    };
    bool ReadLineState(LineState& out) const;

    // State shared with the worker threads; public only so that the thread bodies in the
    // implementation file can name it.
    struct Shared;

  private:
    void ApplyLineSettings();
    void ApplyTimeouts();
    void StopThreads();
    void ReleaseDevice();

    IDispatcher& dispatcher_;
    std::string commName_ = "COM2";
    CommLineSettings line_;
    CommTimeouts timeouts_;
    // The open device and the line settings to put back; defined per platform, present
    // while open.
    struct Device;
    std::unique_ptr<Device> device_;
    int stopLimitMs_ = kCommThreadStopLimitMs;
    int abandoned_ = 0;
    std::shared_ptr<std::atomic<bool>> sendDataEmpty_;
    std::shared_ptr<Shared> shared_;  // present while open
    std::thread readThread_, writeThread_;
    // Expires with the component, so notices queued for a destroyed component are dropped.
    std::shared_ptr<TComm*> self_;
};

}  // namespace brenik
