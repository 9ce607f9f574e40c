// TComm on the Windows communications functions: the device opened overlapped and not
// shared, SetupComm(2048, 1024), the device control block and the five timeouts, line events
// (carrier detect, line error, ring: mask 0x1A0) through WaitCommEvent, overlapped ReadFile
// and WriteFile, PurgeComm and ClearCommError. The driver cuts the blocks: a read of up to
// 1024 bytes completes once the line has been idle for ReadIntervalTimeout ms after a byte.
// Where the port refuses line events (SetCommMask or WaitCommEvent fail: virtual ports, some
// USB adapters), it keeps reading and writing without them rather than hanging up.
#include "serial/comm.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>

#include "core/device_names.h"
#include "core/win32/thread_priority.h"
#include "core/win32/wide.h"
#include "serial/comm_threads.h"

namespace brenik {

struct TComm::Device {
    HANDLE handle = INVALID_HANDLE_VALUE;
};

namespace {

constexpr DWORD kLineEvents = EV_RLSD | EV_ERR | EV_RING;  // 0x1A0
constexpr DWORD kInQueue = 2048, kOutQueue = 1024;
// Received blocks that may wait for the owner's thread, and how often the read thread looks
// again while that many wait.
constexpr int kMaxPendingBlocks = 256;
constexpr DWORD kBacklogCheckMs = 5;

}  // namespace

// State that TComm and its read and write threads share: each thread body holds its own
// shared_ptr, so the state lives as long as any of them.
struct TComm::Shared : detail::CommThreads {
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE closeEvent = nullptr;  // manual reset: set once by ClosePort
    HANDLE queueEvent = nullptr;  // auto reset: a write request was queued
    bool ownsHandles = false;     // set when ClosePort left the threads behind

    // Closes the handles only when StopThreads gave up on joining; otherwise ReleaseDevice closes
    // them and nulls them here, so each handle is closed once.
    ~Shared() {
        if (!ownsHandles) return;
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        if (closeEvent) CloseHandle(closeEvent);
        if (queueEvent) CloseHandle(queueEvent);
    }
    bool Closing() const { return WaitForSingleObject(closeEvent, 0) == WAIT_OBJECT_0; }
    void NotifyHangup() { PostHangup(); }
};

namespace {

// Declared first in each thread body, so ThreadEnded runs last, after the Overlapped records have
// finished and closed their events.
struct RunningGuard {
    TComm::Shared& s;
    ~RunningGuard() { s.ThreadEnded(); }
};

// An overlapped operation with its own manual-reset event, waited for before it goes away.
struct Overlapped {
    OVERLAPPED ov{};
    bool pending = false;
    // Manual reset and created signaled; Reset clears it before each operation. When creation
    // fails, Ok() is false and the thread hangs up before any I/O.
    Overlapped() { ov.hEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr); }
    ~Overlapped() {
        if (ov.hEvent) CloseHandle(ov.hEvent);
    }
    bool Ok() const { return ov.hEvent != nullptr; }
    // Zeroes the record for a new operation but keeps its event, and unsignals it so a wait cannot
    // see the previous operation's completion.
    void Reset() {
        const HANDLE e = ov.hEvent;
        ov = OVERLAPPED{};
        ov.hEvent = e;
        ResetEvent(e);
    }
    // Cancels the operation and waits until the system is done with this record.
    void Finish(HANDLE h) {
        // CancelIo alone can return before the driver lets go; the blocking GetOverlappedResult
        // keeps the buffer and record in use until it has.
        if (!pending) return;
        CancelIo(h);
        DWORD n = 0;
        GetOverlappedResult(h, &ov, &n, TRUE);
        pending = false;
    }
};

// Go keeps the thread running, Quiet ends it without a report, Hangup ends it and posts a hang-up
// unless a stop was asked for.
enum class Step { Go, Quiet, Hangup };

Step Failure(DWORD err) {
    // An invalid handle means the port was closed under the thread, a quiet end; every other error
    // counts as a hang-up.
    return err == ERROR_INVALID_HANDLE ? Step::Quiet : Step::Hangup;
}

// Posts a finished read's bytes; an empty read (total timeouts, or an interval of all ones)
// is not a block.
Step Deliver(TComm::Shared& s, const std::uint8_t* buf, DWORD n) {
    if (n == 0) return Step::Go;
    return s.NotifyData(Bytes(buf, buf + n)) ? Step::Go : Step::Hangup;
}

Step HandleLineEvent(TComm::Shared& s, DWORD mask) {
    // Example: mask 0x180 (EV_ERR and EV_RING) clears and posts the error flags, then posts
    // kModemRing; a refused post ends the thread with a hang-up.
    const bool error = (mask & EV_ERR) != 0;
    if (error) {
        DWORD errors = 0;
        COMSTAT stat{};
        // ClearCommError both reads the error flags and clears the error state the driver holds
        // for the port.
        if (!ClearCommError(s.handle, &errors, &stat)) return Failure(GetLastError());
        if (!s.NotifyError(errors)) return Step::Hangup;
    }
    std::uint32_t modem = 0;
    if (mask & EV_RLSD) modem |= kModemCarrierChanged;
    if (mask & EV_RING) modem |= kModemRing;
    if (modem != 0 && !s.NotifyModem(modem)) return Step::Hangup;
    if (!error && modem == 0) return Step::Hangup;  // the wait ended with no watched event
    return Step::Go;
}

// The shared_ptr is taken by value, so the shared state outlives TComm for as long as this thread
// runs.
void ReadThreadBody(std::shared_ptr<TComm::Shared> sp) {
    win32::TakeThreadPriority(win32::ThreadRole::SerialRead);
    TComm::Shared& s = *sp;
    RunningGuard running{s};
    Overlapped readOp, eventOp;
    std::uint8_t buf[kCommReadBlock];
    DWORD eventMask = 0;
    // Line events are watched only when both events exist and the port accepts the mask; otherwise
    // the thread only reads.
    bool events = readOp.Ok() && eventOp.Ok() && SetCommMask(s.handle, kLineEvents);
    Step step = readOp.Ok() ? Step::Go : Step::Hangup;

    // Starts line-event waits until one is pending; a port that refuses them goes on without.
    auto armEvents = [&]() -> Step {
        // A wait that completes at once is handled and another started; an error other than
        // pending or invalid handle turns line events off for good.
        while (events && !eventOp.pending) {
            if (s.Closing()) return Step::Quiet;
            eventOp.Reset();
            eventMask = 0;
            if (WaitCommEvent(s.handle, &eventMask, &eventOp.ov)) {
                if (Step st = HandleLineEvent(s, eventMask); st != Step::Go) return st;
                continue;
            }
            const DWORD err = GetLastError();
            if (err == ERROR_IO_PENDING) {
                eventOp.pending = true;
            } else if (err == ERROR_INVALID_HANDLE) {
                return Step::Quiet;
            } else {
                events = false;
            }
        }
        return Step::Go;
    };
    // Starts reads until one is pending.
    auto armRead = [&]() -> Step {
        while (!readOp.pending) {
            if (s.Closing()) return Step::Quiet;
            // With the backlog full no read is started; the main loop then waits with the
            // kBacklogCheckMs timeout and retries here.
            if (s.pendingBlocks->load() >= kMaxPendingBlocks) return Step::Go;  // owner behind
            readOp.Reset();
            DWORD n = 0;
            if (ReadFile(s.handle, buf, kCommReadBlock, &n, &readOp.ov)) {
                if (Step st = Deliver(s, buf, n); st != Step::Go) return st;
                // An empty read returns at once with some timeouts: do not spin.
                if (n == 0 && WaitForSingleObject(s.closeEvent, 1) == WAIT_OBJECT_0)
                    return Step::Quiet;
                continue;
            }
            const DWORD err = GetLastError();
            if (err != ERROR_IO_PENDING) return Failure(err);
            readOp.pending = true;
        }
        return Step::Go;
    };

    if (step == Step::Go) step = armEvents();
    if (step == Step::Go) step = armRead();
    while (step == Step::Go) {
        // closeEvent is always first: WaitForMultipleObjects reports the lowest signaled index, so
        // a close wins over a finished read or line event.
        HANDLE waits[3] = {s.closeEvent};
        DWORD count = 1;
        int eventIndex = -1, readIndex = -1;
        if (eventOp.pending) {
            eventIndex = static_cast<int>(count);
            waits[count++] = eventOp.ov.hEvent;
        }
        if (readOp.pending) {
            readIndex = static_cast<int>(count);
            waits[count++] = readOp.ov.hEvent;
        }
        // With no read pending the wait times out after 5 ms and goes back to armRead: 256 blocks
        // waiting means no read until the owner catches up.
        const DWORD r = WaitForMultipleObjects(count, waits, FALSE,
                                               readOp.pending ? INFINITE : kBacklogCheckMs);
        if (r == WAIT_OBJECT_0) break;
        if (r == WAIT_TIMEOUT) {
            step = armRead();
            continue;
        }
        const int index = static_cast<int>(r - WAIT_OBJECT_0);
        // WAIT_FAILED and abandoned results fall outside the handles waited on and end the thread
        // with a hang-up.
        if (index < 0 || index >= static_cast<int>(count)) {
            step = Step::Hangup;
            break;
        }
        DWORD n = 0;
        if (index == eventIndex) {
            // pending is cleared before the result is read, so Finish at the end does not cancel
            // an operation that has already completed.
            eventOp.pending = false;
            if (!GetOverlappedResult(s.handle, &eventOp.ov, &n, FALSE)) {
                step = Failure(GetLastError());
                break;
            }
            step = HandleLineEvent(s, eventMask);
            if (step == Step::Go) step = armEvents();
        } else if (index == readIndex) {
            readOp.pending = false;
            if (!GetOverlappedResult(s.handle, &readOp.ov, &n, FALSE)) {
                step = Failure(GetLastError());
                break;
            }
            step = Deliver(s, buf, n);
            if (step == Step::Go) step = armRead();
        }
    }
    // A stop asked for by StopThreads is no hang-up, so nothing is posted then.
    if (step == Step::Hangup && !s.stop.load()) s.NotifyHangup();
    PurgeComm(s.handle, PURGE_RXABORT | PURGE_RXCLEAR);
    readOp.Finish(s.handle);
    eventOp.Finish(s.handle);
}

// Writes one block; Go when it was written whole.
Step WriteBlock(TComm::Shared& s, Overlapped& op, const Bytes& block) {
    op.Reset();
    DWORD n = 0;
    if (!WriteFile(s.handle, block.data(), static_cast<DWORD>(block.size()), &n, &op.ov)) {
        const DWORD err = GetLastError();
        if (err != ERROR_IO_PENDING) return Failure(err);
        op.pending = true;
        HANDLE waits[2] = {s.closeEvent, op.ov.hEvent};
        // On close the write is cancelled and waited for before Quiet is returned, so the block's
        // memory stays valid until the driver lets go.
        const DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (r == WAIT_OBJECT_0) {
            op.Finish(s.handle);
            return Step::Quiet;
        }
        op.pending = false;
        if (!GetOverlappedResult(s.handle, &op.ov, &n, TRUE)) return Failure(GetLastError());
    }
    // A write that ends short is a hang-up: 100 bytes with 60 written gives Step::Hangup.
    return n == block.size() ? Step::Go : Step::Hangup;
}

void WriteThreadBody(std::shared_ptr<TComm::Shared> sp) {
    win32::TakeThreadPriority(win32::ThreadRole::SerialWrite);
    TComm::Shared& s = *sp;
    RunningGuard running{s};
    Overlapped op;
    // NotifySendEmpty is posted once each time the queue runs dry: announce is set again only by a
    // block written whole.
    bool announce = true;
    Step step = op.Ok() ? Step::Go : Step::Hangup;
    while (step == Step::Go && !s.stop.load()) {
        std::optional<Bytes> next;
        {
            std::lock_guard lk(s.queueMu);
            if (!s.queue.empty()) {
                next = std::move(s.queue.front());
                s.queue.pop_front();
            }
        }
        if (!next) {
            s.sendDataEmpty->store(true);
            if (announce && !s.NotifySendEmpty()) {
                step = Step::Hangup;
                break;
            }
            announce = false;
            HANDLE waits[2] = {s.closeEvent, s.queueEvent};
            // Sleeps until ClosePort sets closeEvent or SendData sets the auto-reset queueEvent; a
            // failed wait ends the thread with a hang-up.
            const DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
            if (r == WAIT_OBJECT_0) break;
            if (r != WAIT_OBJECT_0 + 1) step = Step::Hangup;
            continue;
        }
        // Checked after a block is taken, so no block starts after ClosePort; the taken block is
        // dropped.
        if (s.Closing()) break;
        step = WriteBlock(s, op, *next);
        if (step == Step::Go) {
            announce = true;
            s.sendDataEmpty->store(true);
        }
    }
    if (step == Step::Hangup && !s.stop.load()) s.NotifyHangup();
    PurgeComm(s.handle, PURGE_TXABORT | PURGE_TXCLEAR);
    op.Finish(s.handle);
    // With writeAlive false, SendData refuses further blocks, since no thread would write them.
    s.writeAlive.store(false);
    s.sendDataEmpty->store(true);
}

}  // namespace

// The handle value as a 32-bit number, or 0 when no port is open.
std::uint32_t TComm::ComHandle() const {
    if (!device_) return 0;
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(device_->handle));
}

// sendDataEmpty_ starts true and is handed to each Shared the port creates; self_ is given to the
// threads' shared state as its owner.
TComm::TComm(IDispatcher& dispatcher)
    : dispatcher_(dispatcher),
      sendDataEmpty_(std::make_shared<std::atomic<bool>>(true)),
      self_(std::make_shared<TComm*>(this)) {}

TComm::~TComm() {
    self_.reset();
    ClosePort();
}

void TComm::OpenPort() {
    // A second OpenPort without ClosePort throws Busy rather than opening a second handle.
    if (device_) throw ECommsError(kCommAlreadyOpen, ErrorKind::Busy, {}, commName_);
    // CON, NUL, LPT1, CONIN$ ... are devices of another kind: not opened at all.
    const std::string reserved = WindowsDeviceName(commName_);
    // A reserved name that does not begin with COM throws before anything is opened; an empty
    // result or a COM name goes on.
    if (!reserved.empty() && reserved.rfind("COM", 0) != 0)
        throw ECommsError(kCommNotComm, ErrorKind::BadArgument, {}, commName_);
    // Share mode 0 opens the port exclusively, and FILE_FLAG_OVERLAPPED lets the read and write
    // threads use the one handle at once.
    HANDLE h = CreateFileW(win32::Widen(commName_).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        // A port that another program holds answers "access denied"; so does a folder.
        const DWORD attributes = GetFileAttributesW(win32::Widen(commName_).c_str());
        if (err == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            throw ECommsError(kCommNotComm, ErrorKind::BadArgument, {}, commName_);
        // Access denied on something that is no folder is taken as another program holding the
        // port; errors other than NotFound, Busy and Denied become OsFailure.
        ErrorKind kind = err == ERROR_ACCESS_DENIED ? ErrorKind::Busy : win32::ErrorKindOf(err);
        if (kind != ErrorKind::NotFound && kind != ErrorKind::Busy && kind != ErrorKind::Denied)
            kind = ErrorKind::OsFailure;
        throw ECommsError(kCommOpenError, kind, OsCause::Windows(err), commName_,
                          win32::ErrorText(err));
    }
    if (GetFileType(h) != FILE_TYPE_CHAR) {
        CloseHandle(h);
        throw ECommsError(kCommNotComm, ErrorKind::BadArgument, {}, commName_);
    }
    if (!SetupComm(h, kInQueue, kOutQueue)) {
        const DWORD err = GetLastError();
        CloseHandle(h);
        // A character device that is no serial port (NUL, a console) refuses it too.
        throw ECommsError(kCommNoBuffer, ErrorKind::BadArgument, OsCause::Windows(err), commName_,
                          win32::ErrorText(err));
    }
    device_ = std::make_unique<Device>();
    device_->handle = h;
    PurgeComm(h, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    sendDataEmpty_->store(true);

    auto shared = std::make_shared<Shared>();
    shared->handle = h;
    shared->sendDataEmpty = sendDataEmpty_;
    shared->dispatcher = &dispatcher_;
    shared->owner = self_;
    shared_ = shared;
    ApplyTimeouts();
    ApplyLineSettings();

    // The events are made last; on failure ReleaseDevice closes the handle and whichever event
    // exists, since ownsHandles is still false.
    shared->closeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    shared->queueEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (shared->closeEvent == nullptr || shared->queueEvent == nullptr) {
        const DWORD err = GetLastError();
        ReleaseDevice();
        throw ECommsError(kCommNoEvent, ErrorKind::OsFailure, OsCause::Windows(err), commName_);
    }
    // The threads start only once settings and events are in place, because both bodies use
    // closeEvent from their first step.
    detail::CommThreads::StartThreadsOrThrow(
        shared, readThread_, writeThread_, ReadThreadBody, WriteThreadBody,
        [this] { StopThreads(); }, [this] { ReleaseDevice(); }, commName_);
}

void TComm::ClosePort() {
    if (!device_) return;
    // Threads stop before the handles close, so no joined thread is still using a handle when it
    // is closed.
    StopThreads();
    ReleaseDevice();
}

void TComm::StopThreads() {
    if (!shared_) return;
    // stop is set before closeEvent, so a thread woken by the close sees it and posts no hang-up.
    shared_->stop.store(true);
    if (shared_->closeEvent) SetEvent(shared_->closeEvent);
    // Purging aborts pending reads and writes, so the threads' waits end without waiting on the
    // line.
    PurgeComm(device_->handle, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    sendDataEmpty_->store(true);
    // JoinThreads waits up to stopLimitMs_; when it returns false the threads keep running and the
    // shared state takes over the handles.
    if (shared_->JoinThreads(readThread_, writeThread_, stopLimitMs_)) return;
    // The threads left behind post nothing more: the dispatcher may end before they do.
    shared_->LeaveDispatcher(std::min(stopLimitMs_, 1000));
    // The threads left behind keep the shared state, which now owns the handles they may
    // still use.
    ++abandoned_;
    shared_->ownsHandles = true;
}

void TComm::ReleaseDevice() {
    // When the threads were left behind the handles stay open for them and Shared's destructor
    // closes them; otherwise they are closed here and nulled in Shared.
    const bool leftBehind = shared_ && shared_->ownsHandles;
    if (device_ && !leftBehind) CloseHandle(device_->handle);
    device_.reset();
    if (shared_ && !leftBehind) {
        if (shared_->closeEvent) CloseHandle(shared_->closeEvent);
        if (shared_->queueEvent) CloseHandle(shared_->queueEvent);
        shared_->closeEvent = shared_->queueEvent = nullptr;
        shared_->handle = INVALID_HANDLE_VALUE;
    }
    if (shared_) {
        // The queue is cleared under queueMu because a writer left behind may still be taking from
        // it.
        std::lock_guard lk(shared_->queueMu);
        shared_->queue.clear();
    }
    shared_.reset();
}

bool TComm::SendData(const std::uint8_t* data, std::uint16_t count) {
    // Refused when no port is open, the write thread has ended, or the block is empty; count is at
    // most 65535 by its type.
    if (!shared_ || !shared_->writeAlive.load() || count == 0 || data == nullptr) return false;
    {
        std::lock_guard lk(shared_->queueMu);
        shared_->queue.emplace_back(data, data + count);
    }
    sendDataEmpty_->store(false);
    return SetEvent(shared_->queueEvent) != 0;
}

void TComm::ApplyTimeouts() {
    if (!device_) return;
    COMMTIMEOUTS t{};
    GetCommTimeouts(device_->handle, &t);
    t.ReadIntervalTimeout = timeouts_.ReadIntervalTimeout;
    t.ReadTotalTimeoutMultiplier = timeouts_.ReadTotalTimeoutMultiplier;
    t.ReadTotalTimeoutConstant = timeouts_.ReadTotalTimeoutConstant;
    t.WriteTotalTimeoutMultiplier = timeouts_.WriteTotalTimeoutMultiplier;
    t.WriteTotalTimeoutConstant = timeouts_.WriteTotalTimeoutConstant;
    SetCommTimeouts(device_->handle, &t);
}

void TComm::ApplyLineSettings() {
    if (!device_) return;
    const HANDLE h = device_->handle;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(h, &dcb);
    COMMPROP props{};
    GetCommProperties(h, &props);
    DWORD mask = 0;
    GetCommMask(h, &mask);
    // The whole flag word is rewritten: every flag not set here (abort-on-error among them)
    // is off.
    const BYTE eof = static_cast<BYTE>(dcb.EofChar), evt = static_cast<BYTE>(dcb.EvtChar);
    const DWORD baud = line_.BaudRate;
    DCB d{};
    d.DCBlength = sizeof d;
    d.BaudRate = baud;
    d.fBinary = 1;
    d.fParity = line_.ParityCheck ? 1 : 0;
    d.fOutxCtsFlow = line_.Outx_CtsFlow ? 1 : 0;
    d.fOutxDsrFlow = line_.Outx_DsrFlow ? 1 : 0;
    d.fDtrControl = line_.DtrControl == TDtrControl::DtrEnable    ? DTR_CONTROL_ENABLE
                    : line_.DtrControl == TDtrControl::DtrDisable ? DTR_CONTROL_DISABLE
                                                                  : DTR_CONTROL_HANDSHAKE;
    d.fDsrSensitivity = line_.DsrSensitivity ? 1 : 0;
    d.fTXContinueOnXoff = line_.TxContinueOnXoff ? 1 : 0;
    d.fOutX = line_.Outx_XonXoffFlow ? 1 : 0;
    d.fInX = line_.Inx_XonXoffFlow ? 1 : 0;
    d.fErrorChar = line_.ReplaceWhenParityError ? 1 : 0;
    d.fNull = line_.IgnoreNullChar ? 1 : 0;
    switch (line_.RtsControl) {
        case TRtsControl::RtsEnable:
            d.fRtsControl = RTS_CONTROL_ENABLE;
            break;
        case TRtsControl::RtsDisable:
            d.fRtsControl = RTS_CONTROL_DISABLE;
            break;
        case TRtsControl::RtsHandshake:
            d.fRtsControl = RTS_CONTROL_HANDSHAKE;
            break;
        case TRtsControl::RtsTransmissionAvailable:
            d.fRtsControl = RTS_CONTROL_TOGGLE;
            break;
    }
    d.XonLim = line_.XonLimit;
    d.XoffLim = line_.XoffLimit;
    // The enum counts from 5 data bits, so value 3 gives 8 bits.
    d.ByteSize = static_cast<BYTE>(static_cast<int>(line_.ByteSize) + 5);
    d.Parity = static_cast<BYTE>(line_.Parity);
    d.StopBits = static_cast<BYTE>(line_.StopBits);
    d.XonChar = static_cast<char>(line_.XonChar);
    d.XoffChar = static_cast<char>(line_.XoffChar);
    d.ErrorChar = static_cast<char>(line_.ReplacedChar);
    d.EofChar = static_cast<char>(eof);
    d.EvtChar = static_cast<char>(evt);
    SetCommState(h, &d);
}

// Reads the driver's record rather than line_, so it shows what the port accepted; false when
// closed or the read fails.
bool TComm::ReadLineState(LineState& out) const {
    if (!device_) return false;
    DCB d{};
    d.DCBlength = sizeof d;
    if (!GetCommState(device_->handle, &d)) return false;
    out = LineState{};
    out.baud = d.BaudRate;
    out.dataBits = d.ByteSize;
    out.parityOn = d.Parity != NOPARITY;
    // Mark parity counts as odd and space as even, with parityStick set for both: MARKPARITY gives
    // on, odd and stick.
    out.parityOdd = d.Parity == ODDPARITY || d.Parity == MARKPARITY;
    out.parityStick = d.Parity == MARKPARITY || d.Parity == SPACEPARITY;
    out.inputCheck = d.fParity != 0;
    out.twoStopBits = d.StopBits != ONESTOPBIT;
    out.rtsCts = d.fOutxCtsFlow != 0;
    out.ixon = d.fOutX != 0;
    out.ixoff = d.fInX != 0;
    return true;
}

}  // namespace brenik
