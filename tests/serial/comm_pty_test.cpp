// TComm on a pseudo-terminal: the test writes on the master side as a module would.
#include <gtest/gtest.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "core/event_loop.h"
#include "serial/com_exchange.h"
#include "serial/comm.h"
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
        ConfigureCm1(comm);  // blocks end after 20 ms of idle line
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
        EXPECT_EQ(e.Errno(), EBUSY);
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
    comm.SetReadIntervalTimeout(400);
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
    comm.SetBaudRate(19200);
    ASSERT_TRUE(comm.ReadLineState(s));
    EXPECT_EQ(s.baud, 19200u);
    comm.SetBaudRate(250000);  // no standard rate
    ASSERT_TRUE(comm.ReadLineState(s));
    EXPECT_EQ(s.baud, 250000u);

    // A pseudo-terminal keeps the stop bits and the flow control flags (not data bits or
    // parity, which it forces to 8N); every other setting re-applies the whole record.
    comm.SetStopBits(TStopBits::_2);
    ASSERT_TRUE(comm.ReadLineState(s));
    EXPECT_TRUE(s.twoStopBits);
    comm.SetOutx_CtsFlow(true);
    comm.SetOutx_XonXoffFlow(true);
    comm.SetInx_XonXoffFlow(true);
    comm.SetParityCheck(true);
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
    ConfigureCm1(*gone);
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

}  // namespace
}  // namespace brenik
