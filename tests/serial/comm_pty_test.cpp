// TComm on a pseudo-terminal: the test writes on the master side as a module would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/event_loop.h"
#include "ops/serial_session.h"
#include "serial/comm.h"
#include "serial/comm_threads.h"
#include "serial/linux/baud.h"
#include "serial_test_support.h"

namespace brenik {
namespace {

using namespace std::chrono_literals;
using test::PtyPair;

Bytes Pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
}

struct CommPty : ::testing::Test {
    PtyPair pty;
    EventLoop loop;
    TComm comm{loop};
    std::vector<Bytes> blocks;
    int hangups = 0;

    void SetUp() override {
        ASSERT_TRUE(pty.Ok());
        SerialSession::ConfigurePort(comm);  // blocks end after 20 ms of idle line
        comm.SetCommName(pty.SlavePath());
        comm.OnReceiveData = [this](TComm&, const Bytes& b) { blocks.push_back(b); };
        comm.OnRequestHangup = [this](TComm&) { ++hangups; };
        comm.OpenPort();
    }
    std::size_t Received() const {
        std::size_t n = 0;
        for (const auto& b : blocks) n += b.size();
        return n;
    }
    // Turns the loop until `n` bytes have come and the line has then been idle for a while.
    void Collect(std::size_t n) {
        loop.RunUntil([&] { return Received() >= n; }, 3000);
        loop.RunFor(80);
    }
};

TEST_F(CommPty, OpenIsExclusiveAndNotRepeated) {
    std::uint32_t handle = comm.ComHandle();
    EXPECT_NE(handle, 0u);
    try {
        comm.OpenPort();
        FAIL() << "opened twice";
    } catch (const ECommsError& e) {
        EXPECT_STREQ(e.what(), "This serial port already opened");
    }
    EXPECT_EQ(comm.ComHandle(), handle);  // still open, unchanged

    TComm other(loop);
    other.SetCommName(pty.SlavePath());
    try {
        other.OpenPort();
        FAIL() << "a port in use was opened again";
    } catch (const ECommsError& e) {
        EXPECT_STREQ(e.what(), "Error opening serial port");
        EXPECT_EQ(e.Kind(), ErrorKind::Busy);
        EXPECT_EQ(e.Cause(), OsCause::Errno(EBUSY));
    }
    comm.ClosePort();
    EXPECT_EQ(comm.ComHandle(), 0u);
    EXPECT_NO_THROW(other.OpenPort());
}

TEST_F(CommPty, BlocksEndAtIdleGapOrAtFullBuffer) {
    // A reply written without a pause is one block.
    Bytes reply = Pattern(32);
    pty.Write(reply);
    Collect(32);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], reply);

    // An idle gap longer than the interval separates blocks.
    blocks.clear();
    pty.Write({1, 2, 3, 4, 5});
    std::this_thread::sleep_for(80ms);
    pty.Write({6, 7, 8});
    Collect(8);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0], (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(blocks[1], (Bytes{6, 7, 8}));

    // A burst of 1500 bytes: at least two blocks of at most 1024, nothing lost or reordered.
    blocks.clear();
    Bytes burst = Pattern(1500);
    pty.Write(burst);
    Collect(burst.size());
    EXPECT_GE(blocks.size(), 2u);
    Bytes joined;
    for (const auto& b : blocks) {
        EXPECT_LE(b.size(), kCommReadBlock);
        joined.insert(joined.end(), b.begin(), b.end());
    }
    EXPECT_EQ(joined, burst);

    // A longer interval set while open applies at once: the same gap no longer cuts.
    blocks.clear();
    CommTimeouts longer = comm.Timeouts();
    longer.ReadIntervalTimeout = 400;
    comm.SetTimeouts(longer);
    pty.Write({1, 2});
    std::this_thread::sleep_for(80ms);
    pty.Write({3});
    loop.RunUntil([&] { return !blocks.empty(); }, 3000);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], (Bytes{1, 2, 3}));
}

TEST_F(CommPty, SendDataWritesTheBlockAndAnnouncesTheEmptyQueue) {
    int empties = 0;
    comm.OnSendDataEmpty = [&](TComm&) { ++empties; };
    const std::uint8_t request[] = {0x55, 0xBC};
    EXPECT_FALSE(comm.SendData(request, 0));
    EXPECT_TRUE(comm.SendData(request, 2));
    EXPECT_EQ(pty.Read(2, 2000), (Bytes{0x55, 0xBC}));
    // Announced once the block is written (and perhaps before it, at the thread's start).
    loop.RunUntil([&] { return empties >= 1 && comm.SendDataEmpty(); }, 2000);
    EXPECT_GE(empties, 1);
    EXPECT_TRUE(comm.SendDataEmpty());
    comm.ClosePort();
    EXPECT_FALSE(comm.SendData(request, 2));
}

TEST_F(CommPty, LineSettingsFollowTheProperties) {
    TComm::LineState s;
    ASSERT_TRUE(comm.ReadLineState(s));
    EXPECT_EQ(s.baud, 9600u);
    EXPECT_EQ(s.dataBits, 8);
    EXPECT_FALSE(s.parityOn || s.twoStopBits || s.rtsCts || s.ixon || s.ixoff || s.inputCheck);

    // A line setting changed while open is applied at once; an equal value changes nothing.
    CommLineSettings line = comm.Line();
    auto change = [&](auto edit) {
        edit(line);
        comm.SetLine(line);
    };
    change([](CommLineSettings& l) { l.BaudRate = 19200; });
    ASSERT_TRUE(comm.ReadLineState(s));
    EXPECT_EQ(s.baud, 19200u);
    change([](CommLineSettings& l) { l.BaudRate = 250000; });  // no standard rate
    ASSERT_TRUE(comm.ReadLineState(s));
    EXPECT_EQ(s.baud, 250000u);

    // A pseudo-terminal keeps the stop bits and the flow control flags (not data bits or
    // parity, which it forces to 8N); every other setting re-applies the whole record.
    change([](CommLineSettings& l) { l.StopBits = TStopBits::_2; });
    ASSERT_TRUE(comm.ReadLineState(s));
    EXPECT_TRUE(s.twoStopBits);
    change([](CommLineSettings& l) {
        l.Outx_CtsFlow = true;
        l.Outx_XonXoffFlow = true;
        l.Inx_XonXoffFlow = true;
        l.ParityCheck = true;
    });
    ASSERT_TRUE(comm.ReadLineState(s));
    EXPECT_TRUE(s.twoStopBits && s.rtsCts && s.ixon && s.ixoff && s.inputCheck);
    EXPECT_EQ(s.baud, 250000u);
}

double CpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

TEST_F(CommPty, DeviceGoneMidReadEndsTheThreadsQuietly) {
    pty.Write({0x55, 0xBC, 0x01});
    Collect(3);
    pty.CloseMaster();  // the adapter is pulled
    loop.RunUntil([&] { return hangups > 0; }, 3000);
    EXPECT_GE(hangups, 1);
    // The read thread has ended: no thread spins on the dead descriptor.
    double cpu = CpuSeconds();
    std::this_thread::sleep_for(300ms);
    EXPECT_LT(CpuSeconds() - cpu, 0.15);
    EXPECT_NE(comm.ComHandle(), 0u);  // open until the owner closes it
    comm.ClosePort();
    EXPECT_EQ(comm.ComHandle(), 0u);
}

// The owner's thread does not take blocks for a while (a long handler) while the line keeps
// delivering: the read thread leaves the rest in the driver instead of queueing without end,
// and once the owner turns its loop again every byte arrives, in order.
TEST_F(CommPty, BacklogOfBlocksWaitsInTheDriverAndLosesNothing) {
    const Bytes sent = Pattern(1 << 20);  // 1024 blocks, four times what may wait
    std::thread writer([&] { pty.Write(sent); });
    std::this_thread::sleep_for(400ms);  // the loop is not turned meanwhile
    loop.RunUntil([&] { return Received() >= sent.size(); }, 20000);
    writer.join();
    Bytes got;
    for (const auto& b : blocks) got.insert(got.end(), b.begin(), b.end());
    EXPECT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent) << "bytes lost or out of order";
}

TEST_F(CommPty, NoticesQueuedBeforeCloseAreDeliveredButNotAfterDestruction) {
    pty.Write({1, 2, 3});
    std::this_thread::sleep_for(150ms);  // the block is cut and queued; the loop is not turned
    comm.ClosePort();
    loop.ProcessPending();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], (Bytes{1, 2, 3}));

    auto gone = std::make_unique<TComm>(loop);
    SerialSession::ConfigurePort(*gone);
    gone->SetCommName(pty.SlavePath());
    int late = 0;
    gone->OnReceiveData = [&](TComm&, const Bytes&) { ++late; };
    gone->OpenPort();
    pty.Write({4, 5});
    std::this_thread::sleep_for(150ms);
    gone.reset();  // closes the port; the queued notice must not reach a destroyed component
    loop.ProcessPending();
    EXPECT_EQ(late, 0);
}

// A terminal named as the port gets back the settings it had: speed, raw mode, echo.
TEST(CommLineRestore, ClosePutsTheTerminalsOwnSettingsBack) {
    struct Case {
        const char* name;
        speed_t speed;      // B0: the odd rate below
        std::uint32_t odd;  // a rate without a B constant
        bool cooked;        // canonical input with echo, as a login terminal has it
    } cases[] = {
        {"cooked terminal at 38400 with echo", B38400, 0, true},
        {"raw line at 115200", B115200, 0, false},
        {"cooked terminal at a rate of its own", B0, 250000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair pty;
        ASSERT_TRUE(pty.Ok());
        termios before{};
        std::uint32_t baudBefore = 0;
        {
            int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            termios t{};
            ASSERT_EQ(::tcgetattr(fd, &t), 0);
            if (c.cooked) {
                t.c_lflag |= ICANON | ECHO | ISIG;
                t.c_iflag |= ICRNL;
                t.c_oflag |= OPOST | ONLCR;
            } else {
                ::cfmakeraw(&t);
            }
            ::cfsetspeed(&t, c.speed == B0 ? B38400 : c.speed);
            ASSERT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
            if (c.odd != 0) {
                ASSERT_TRUE(detail::SetAnyBaud(fd, c.odd));
            }
            ASSERT_EQ(::tcgetattr(fd, &before), 0);
            baudBefore = detail::GetBaud(fd);
            ::close(fd);
        }
        EventLoop loop;
        TComm comm(loop);
        SerialSession::ConfigurePort(comm);
        comm.SetCommName(pty.SlavePath());
        ASSERT_NO_THROW(comm.OpenPort());
        TComm::LineState open;
        ASSERT_TRUE(comm.ReadLineState(open));
        EXPECT_EQ(open.baud, 9600u);
        comm.ClosePort();

        int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        termios after{};
        ASSERT_EQ(::tcgetattr(fd, &after), 0);
        EXPECT_EQ(detail::GetBaud(fd), baudBefore);
        ::close(fd);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
        EXPECT_EQ(after.c_cflag, before.c_cflag);
    }
}

// Takes no task: the threads' first notice fails, which ends the line like a hang-up. Without
// the hang-up putting the settings back, the terminal would stay raw until ClosePort.
class RefusingDispatcher : public IDispatcher {
  public:
    bool Post(std::function<void()>) override { return false; }
};

TEST(CommLineRestore, HangUpPutsTheSettingsBackAtOnce) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    RefusingDispatcher refusing;
    TComm comm(refusing);
    SerialSession::ConfigurePort(comm);
    comm.SetCommName(pty.SlavePath());
    auto lflag = [&]() -> tcflag_t {
        // The port is taken exclusively; root may still look.
        int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return 0;
        termios t{};
        ::tcgetattr(fd, &t);
        ::close(fd);
        return t.c_lflag;
    };
    const tcflag_t before = lflag();
    ASSERT_NE(before & ECHO, 0u);  // a fresh terminal echoes
    ASSERT_NO_THROW(comm.OpenPort());
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to look at a port taken exclusively";
    tcflag_t now = 0;
    for (int i = 0; i < 100 && (now = lflag()) != before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(now, before);
    EXPECT_NE(comm.ComHandle(), 0u);  // still open until the owner closes it
    comm.ClosePort();
}

// Hands tasks over only once released: a handler that never returns, as far as the read
// thread can tell.
class StuckDispatcher : public IDispatcher {
  public:
    bool Post(std::function<void()>) override {
        ++calls;
        std::unique_lock lk(mu_);
        ++waiting_;
        cv_.notify_all();
        cv_.wait(lk, [this] { return released_; });
        --waiting_;
        cv_.notify_all();
        return false;
    }
    bool WaitStuck(int ms) {
        std::unique_lock lk(mu_);
        return cv_.wait_for(lk, std::chrono::milliseconds(ms), [this] { return waiting_ > 0; });
    }
    std::atomic<int> calls{0};
    void ReleaseAndWait() {
        std::unique_lock lk(mu_);
        released_ = true;
        cv_.notify_all();
        cv_.wait(lk, [this] { return waiting_ == 0; });
    }

  private:
    std::mutex mu_;
    std::condition_variable cv_;
    int waiting_ = 0;
    bool released_ = false;
};

// A fresh dispatcher for each run of a test (a repeated run needs one that holds again) that
// outlives the threads left behind: never destroyed, since nothing joins them.
StuckDispatcher& LastingStuckDispatcher() {
    static auto* kept = new std::vector<StuckDispatcher*>;
    kept->push_back(new StuckDispatcher);
    return *kept->back();
}

TEST(CommClose, AThreadThatDoesNotEndIsLeftBehindAndThePortReleased) {
    StuckDispatcher& stuck = LastingStuckDispatcher();
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    auto comm = std::make_unique<TComm>(stuck);
    EXPECT_EQ(comm->ThreadStopLimitMs(), 10000);
    comm->SetThreadStopLimitMs(200);
    SerialSession::ConfigurePort(*comm);
    comm->SetCommName(pty.SlavePath());
    ASSERT_NO_THROW(comm->OpenPort());
    pty.Write({1, 2, 3});
    ASSERT_TRUE(stuck.WaitStuck(3000));  // the read thread hangs in its notice

    comm->ClosePort();  // returns although the read thread does not end
    EXPECT_EQ(comm->ComHandle(), 0u);
    EXPECT_EQ(comm->AbandonedThreads(), 1);
    comm.reset();

    // The device is free for the next user at once.
    EventLoop loop;
    TComm next(loop);
    next.SetCommName(pty.SlavePath());
    EXPECT_NO_THROW(next.OpenPort());
    next.ClosePort();
    stuck.ReleaseAndWait();
}

// Counts the tasks that reach it.
class CountingDispatcher : public IDispatcher {
  public:
    bool Post(std::function<void()>) override {
        ++posts;
        return true;
    }
    std::atomic<int> posts{0};
};

TEST(CommThreads, ThreadsGivenUpPostNothingMore) {
    // Given up while no thread posts: nothing after that reaches the dispatcher.
    CountingDispatcher counting;
    detail::CommThreads quiet;
    quiet.dispatcher = &counting;
    EXPECT_TRUE(quiet.Notify([](TComm&) {}));
    EXPECT_TRUE(quiet.LeaveDispatcher(1000));
    EXPECT_FALSE(quiet.Notify([](TComm&) {}));
    EXPECT_FALSE(quiet.NotifyData({1, 2}));
    EXPECT_EQ(counting.posts.load(), 1);
    EXPECT_EQ(quiet.pendingBlocks->load(), 0);

    // Given up while a thread is inside a post that does not return: the owner waits only the
    // limit, and the thread's later posts are refused.
    StuckDispatcher& stuck = LastingStuckDispatcher();
    detail::CommThreads busy;
    busy.dispatcher = &stuck;
    std::thread poster([&] {
        busy.Notify([](TComm&) {});
        EXPECT_FALSE(busy.Notify([](TComm&) {})) << "a post after the owner gave it up";
    });
    ASSERT_TRUE(stuck.WaitStuck(3000));
    EXPECT_FALSE(busy.LeaveDispatcher(100));
    stuck.ReleaseAndWait();
    poster.join();
    EXPECT_EQ(stuck.calls.load(), 1);
}

}  // namespace
}  // namespace brenik
