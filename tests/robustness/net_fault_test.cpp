// Faults of the network side, each inside private network namespaces (tests/support/net_lab.h):
// an interface or its address that goes away while the tool runs, and a flood of datagrams
// during a search. Nothing here can reach a real network. (Port 1500 taken at start-up and at
// a refresh is covered with the LAN tests.)
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/event_loop.h"
#include "lang/lang.h"
#include "present/main_presenter.h"
#include "tests/support/memory_controls.h"
#include "tests/support/memory_views.h"
#include "tests/support/net_lab.h"
#include "tests/support/presenter_rig.h"

using namespace brenik;
using namespace std::chrono_literals;
using brenik::test::NetLab;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kTool = "10.71.1.1";    // t0, the interface the module is on
constexpr const char* kOther = "10.72.1.1";   // t1, another network
constexpr const char* kHostA = "10.71.1.10";  // host a on the same switch as t0
constexpr const char* kModuleMac = "024254000A01";

// A search reply of a module with the given MAC tail.
Bytes ModuleReply(std::uint8_t macTail) {
    SearchReply r;
    r.Mac = {0x02, 0x42, 0x54, 0x00, 0x0F, macTail};
    r.Version = 0x12;
    r.Params = DefaultModuleParams();
    auto bytes = EncodeSearchReply(r);
    return Bytes(bytes.begin(), bytes.end());
}

// A UDP socket as a module on host a has one: bound to port 1500 there, broadcasts allowed.
// Made on a thread inside host a's namespace.
int ModuleSocket(std::uint16_t port = ConfigPort) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, "a0", 3);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, kHostA, &sa.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendTo(int fd, const char* ip, const Bytes& d) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(ConfigPort);
    inet_pton(AF_INET, ip, &to.sin_addr);
    return sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(d.size());
}

long RssKiB() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The lab comes first and goes last: every socket closes inside it.
struct LabHolder {
    std::unique_ptr<NetLab> lab;
};

class NetFaults : public testing::Test, protected LabHolder, protected test::PresenterRig {
  protected:
    explicit NetFaults(IViews* own = nullptr)
        : PresenterRig(LoadDefaultParams(), {}, Own{own, nullptr}) {}
    void SetUp() override {
        std::string why = test::NetLabUnavailableReason();
        if (!why.empty()) GTEST_SKIP() << "no private network lab: " << why;
        lab = std::make_unique<NetLab>(std::vector<std::string>{std::string(kTool) + "/24"},
                                       std::vector<std::string>{std::string(kOther) + "/24"},
                                       std::vector<NetLab::HostSpec>{{'a', 0, "10.71.1.10/24"}});
        AddBuiltinTexts(table);
        SetLanguageTable(&table);
    }
    void TearDown() override { SetLanguageTable(nullptr); }

    // The presenter with a new network session open.
    MainPresenter& OpenPresenter() {
        presenter.CloseNetSession();
        presenter.SetTexts(&table);
        presenter.OpenNetSession();
        return presenter;
    }
    std::vector<std::string> Addresses(const MainPresenter& lst) const {
        std::vector<std::string> a;
        for (const auto& ep : lst.Net()->Endpoints()) a.push_back(ep ? ep->Address() : "(none)");
        return a;
    }
    bool WaitRows(int n, int ms = 5000) {
        return loop.RunUntil([&] { return devices.RowCount() >= n; }, ms);
    }
    // An ip(8) command in the tool's namespace.
    bool ToolIp(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"ip"};
        argv.insert(argv.end(), args.begin(), args.end());
        return lab->Run(lab->ToolNs(), argv) == 0;
    }

    TLangList table;
};

}  // namespace

// The module's interface goes away (adapter disabled or unplugged) or only its address does
// (lease lost). Search and set then say that the send failed; "Refresh Local IP" recovers with
// the addresses that are left, and once the interface is back a refresh finds the module again.
TEST_F(NetFaults, InterfaceOrAddressRemovedWhileRunning) {
    struct Case {
        std::vector<std::string> fault, repair;  // no repair: the interface is gone for good
    };
    const std::vector<Case> cases = {
        {{"link", "set", "t0", "down"}, {"link", "set", "t0", "up"}},
        {{"addr", "del", "10.71.1.1/24", "dev", "t0"},
         {"addr", "add", "10.71.1.1/24", "dev", "t0"}},
        {{"link", "del", "t0"}, {}},
    };
    const std::string state =
        lab->StartSim('a', {"--count", "1", "--mac-base", kModuleMac, "--ip-base", "10.71.1.100"});
    lab->EnterTool();
    const std::string failure = LangText("lang_Ts_UdpSendFailure");
    const std::vector<std::string> all = {"127.0.0.1", kTool, kOther};
    const std::vector<std::string> left = {"127.0.0.1", kOther};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault[0] + " " + c.fault[1] + " " + c.fault[2]);
        MainPresenter& lst = OpenPresenter();
        ASSERT_EQ(Addresses(lst), all);
        ASSERT_TRUE(lst.SearchCommand());
        ASSERT_TRUE(WaitRows(1)) << lab->SimLog('a');
        ASSERT_EQ(devices.RowMac(0), kModuleMac);

        ASSERT_TRUE(ToolIp(c.fault));
        views.Hex.clear();
        EXPECT_EQ(lst.NetSet(), NetSetOutcome::SendFailure);
        EXPECT_EQ(views.Log, std::vector<std::string>{failure});
        EXPECT_TRUE(views.Hex.empty());  // nothing went out for the module
        EXPECT_FALSE(lst.SearchCommand());
        EXPECT_EQ(views.Log, std::vector<std::string>{failure});

        // Refresh Local IP: the addresses that are left, and searching works again.
        lst.Net()->OpenEndpoints();
        EXPECT_EQ(Addresses(lst), left);
        EXPECT_TRUE(lst.SearchCommand());
        EXPECT_EQ(views.Log, std::vector<std::string>{LangText("lang_Ts_DidNotSearch")});
        if (c.repair.empty()) break;  // the last case: t0 does not come back

        // The interface is back: a refresh and a search find the module, and a set reaches it.
        ASSERT_TRUE(ToolIp(c.repair));
        lst.Net()->OpenEndpoints();
        ASSERT_EQ(Addresses(lst), all);
        ASSERT_TRUE(lst.SearchCommand());
        ASSERT_TRUE(WaitRows(1));
        EXPECT_EQ(lst.NetSet(), NetSetOutcome::Sent);
        loop.RunFor(700);  // the simulated module restarts for 500 ms after a set
        devices.ClearRows();
    }
}

// Floods port 1500 of the tool from host a, on a thread of its own: `count` datagrams made by
// `make(i)`, every second one broadcast, the others to the tool's address.
class Flood {
  public:
    // `sourcePort`: where the flood comes from (another port when a simulator holds 1500);
    // `gap`: a pause after each datagram (none: as fast as the link takes them).
    Flood(const NetLab& lab, int count, std::function<Bytes(int)> make,
          std::uint16_t sourcePort = ConfigPort, std::chrono::microseconds gap = {})
        : ns_("/run/netns/" + lab.HostNs('a')),
          make_(std::move(make)),
          port_(sourcePort),
          gap_(gap) {
        thread_ = std::thread([this, count] { Run(count); });
    }
    ~Flood() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool Finished() const { return finished_; }
    int Sent() const { return sent_; }

  private:
    void Run(int count) {
        int ns = open(ns_.c_str(), O_RDONLY | O_CLOEXEC);
        if (ns >= 0 && setns(ns, CLONE_NEWNET) == 0) {
            int fd = ModuleSocket(port_);
            for (int i = 0; fd >= 0 && i < count && !stop_; ++i) {
                if (SendTo(fd, i % 2 ? "255.255.255.255" : kTool, make_(i))) {
                    ++sent_;
                    if (gap_.count() > 0) std::this_thread::sleep_for(gap_);
                } else
                    std::this_thread::sleep_for(50us);  // the link's queue is full: next one
            }
            if (fd >= 0) close(fd);
        }
        if (ns >= 0) close(ns);
        finished_ = true;
    }

    std::string ns_;
    std::function<Bytes(int)> make_;
    std::uint16_t port_;
    std::chrono::microseconds gap_;
    std::atomic<bool> stop_{false}, finished_{false};
    std::atomic<int> sent_{0};
    std::thread thread_;
};

using Ms = std::chrono::duration<double, std::milli>;

// A flood of replies while a search runs: figures for the memory the replies take and for how
// long the main loop keeps other work waiting. Each reply adds a row, a record, a PeerIpList
// entry and a data-stream text: that growth is by design (one row per reply).
TEST_F(NetFaults, FloodOfRepliesDuringSearch) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const int kCount = 10000;
#else
    const int kCount = 50000;
#endif
    lab->EnterTool();
    MainPresenter* lst = &OpenPresenter();
    const long rss0 = RssKiB();
    ASSERT_TRUE(lst->SearchCommand());
    Flood flood(*lab, kCount, [](int i) { return ModuleReply(static_cast<std::uint8_t>(i)); });
    // How long "turn the loop for 100 ms" takes while replies keep coming (the command-line
    // tool waits for replies this way).
    const auto floodStart = Clock::now();
    loop.RunFor(100);
    const auto runFor100 = Clock::now() - floodStart;

    // Meanwhile another thread posts a probe every 5 ms (as the window system posts an input
    // event), and a 10 ms timer ticks: how long does each wait?
    std::atomic<bool> probing{true};
    Clock::duration probeWait{}, timerGap{};
    std::thread prober([&] {
        while (probing) {
            const auto posted = Clock::now();
            loop.Post([&, posted] { probeWait = std::max(probeWait, Clock::now() - posted); });
            std::this_thread::sleep_for(5ms);
        }
    });
    Clock::time_point lastTick = Clock::now();
    std::function<void()> tick = [&] {
        const auto now = Clock::now();
        timerGap = std::max(timerGap, now - lastTick);
        lastTick = now;
        loop.StartTimer(10, tick);
    };
    const auto start = Clock::now();
    lastTick = start;
    loop.StartTimer(10, tick);
    // Turn the loop until the flood has ended and no row came for 300 ms.
    int quiet = 0;
    while (quiet < 3 && Clock::now() - start < 60s) {
        const int rowsBefore = devices.RowCount();
        const auto until = Clock::now() + 100ms;
        loop.RunUntil([until] { return Clock::now() >= until; }, 100);
        quiet = flood.Finished() && devices.RowCount() == rowsBefore ? quiet + 1 : 0;
    }
    const auto handled = Clock::now() - floodStart - 300ms;
    probing = false;
    prober.join();
    flood.Stop();
    const long rssAfter = RssKiB();

    std::uint64_t dropped = 0;
    for (const auto& ep : lst->Net()->Endpoints()) dropped += ep->Dropped();
    const int rows = devices.RowCount();
    const int sent = flood.Sent();
    EXPECT_EQ(lst->Net()->Devices().size(), static_cast<std::size_t>(rows));
    EXPECT_GT(rows, 0);
    EXPECT_LE(rows, sent);

    // Closing while a flood runs does not hang.
    Flood again(*lab, 1 << 30, [](int i) { return ModuleReply(static_cast<std::uint8_t>(i)); });
    std::this_thread::sleep_for(200ms);
    const auto closeStart = Clock::now();
    lst->CloseNetSession();
    const auto closeTime = Clock::now() - closeStart;
    again.Stop();
    loop.RunFor(50);  // tasks still queued for the closed endpoints find nothing

    std::printf(
        "replies flood: %d sent, %d rows, %llu dropped by the queue, %d lost before it\n"
        "replies flood: RSS %ld KiB before, %ld KiB after (+%ld KiB, %.0f bytes per row)\n"
        "replies flood: handled in %.0f ms; a posted task waited at most %.1f ms; the longest "
        "gap between ticks of a 10 ms timer was %.1f ms\n"
        "replies flood: turning the loop for 100 ms took %.0f ms; closing during a flood took "
        "%.1f ms\n",
        sent, rows, static_cast<unsigned long long>(dropped),
        sent - rows - static_cast<int>(dropped), rss0, rssAfter, rssAfter - rss0,
        rows ? static_cast<double>(rssAfter - rss0) * 1024.0 / rows : 0.0, Ms(handled).count(),
        Ms(probeWait).count(), Ms(timerGap).count(), Ms(runFor100).count(), Ms(closeTime).count());
    RecordProperty("rows", rows);
    RecordProperty("rss_growth_kib", static_cast<int>(rssAfter - rss0));
    // Generous: each row with its texts takes well under 4 KiB.
    EXPECT_LT(rssAfter - rss0, 64L * 1024 + rows * 4L);
}

// brenikctl while datagrams of 8 KiB keep arriving from host a without end (the flood stops
// only once the command has returned): waits end at their deadline, so every command ends,
// and a set is verified although the flood never pauses.
TEST_F(NetFaults, CommandsEndWhileAFloodNeverStops) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer build of brenikctl handles datagrams far more slowly: a flood it cannot
    // keep up with fills its queue, and a module's reply is then dropped with the rest.
    const auto gap = 500us;
#else
    const auto gap = 0us;
#endif
    lab->StartSim('a', {"--count", "1", "--mac-base", kModuleMac, "--ip-base", "10.71.1.100"});
    const std::string ctl = test::BinDir() + "cli/brenikctl";
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int code;
        const char* says;
    } rows[] = {
        {"search --wait 1000", {"search", "--wait", "1000"}, 0, "024254000A01"},
        {"set --verify",
         {"set", "--mac", kModuleMac, "--dest-port", "4321", "--verify"},
         0,
         "Verified"},
        {"read of a module that is not there",
         {"read", "--mac", "0000000000FF", "--wait", "500"},
         1,
         "no module with MAC 0000000000FF"},
    };
    for (const auto& row : rows) {
        Flood flood(
            *lab, 1 << 30, [](int i) { return Bytes(8192, static_cast<std::uint8_t>(i)); }, 1501,
            gap);
        std::vector<std::string> argv = {ctl};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        std::string out, err;
        const int code = lab->Run(lab->ToolNs(), argv, &out, &err);
        const bool flooding = !flood.Finished();
        flood.Stop();
        EXPECT_TRUE(flooding) << row.name << ": the flood ended before the command, sent "
                              << flood.Sent();
        EXPECT_EQ(code, row.code) << row.name << "\n" << out << err;
        EXPECT_NE((out + err).find(row.says), std::string::npos) << row.name << "\n" << out << err;
    }
}

// Views that keep nothing, so that only the endpoints' own memory shows.
class CountingViews : public IViews {
  public:
    void LogAdd(const std::string&) override {}
    void LogSet(const std::string&) override {}
    void HexAdd(const std::string&) override { ++hex; }
    void HexSet(const std::string&) override {}
    int hex = 0;
};

// The same, with views that only count what they are given.
struct QuietViews {
    CountingViews quiet;
};
class QuietNetFaults : protected QuietViews, public NetFaults {
  protected:
    QuietNetFaults() : NetFaults(&quiet) {}
};

// Large datagrams flood in while the main loop is blocked (a long handler, a modal wait that
// does not turn this loop): what waits for the main thread is bounded by the endpoint's
// hand-over queue (64 MiB), the rest is dropped. Then the loop turns for a while, and the
// search object is closed with datagrams still waiting: that is quick and frees them.
TEST_F(QuietNetFaults, FloodWhileTheLoopIsBlockedStaysBounded) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const int kCount = 1000;
#else
    const int kCount = 14000;  // 112 MiB of 8192-byte datagrams
#endif
    lab->EnterTool();
    MainPresenter* lst = &OpenPresenter();
    const long rss0 = RssKiB();
    long rssPeak = rss0;
    Flood flood(*lab, kCount, [](int i) { return Bytes(8192, static_cast<std::uint8_t>(i)); });
    const auto start = Clock::now();
    while (!flood.Finished() && Clock::now() - start < 30s) {
        std::this_thread::sleep_for(20ms);  // the main thread does not turn the loop
        rssPeak = std::max(rssPeak, RssKiB());
    }
    std::this_thread::sleep_for(200ms);  // the receive thread empties the socket buffers
    rssPeak = std::max(rssPeak, RssKiB());
    std::uint64_t dropped = 0;
    for (const auto& ep : lst->Net()->Endpoints()) dropped += ep->Dropped();

    // The loop turns for 500 ms (each posted task handles a batch of datagrams).
    const auto turnEnd = Clock::now() + 500ms;
    loop.RunUntil([turnEnd] { return Clock::now() >= turnEnd; }, 500);
    const int handled = quiet.hex;
    const auto closeStart = Clock::now();
    lst->CloseNetSession();
    const auto closeTime = Clock::now() - closeStart;
    loop.RunFor(20);
    const long rssAfter = RssKiB();

    std::printf(
        "blocked flood: %d datagrams of 8192 bytes sent, %llu dropped by the queue, %d handled "
        "in the 500 ms the loop turned\n"
        "blocked flood: RSS %ld KiB before, %ld KiB at most while blocked (+%ld KiB), %ld KiB "
        "after closing with datagrams waiting (closing took %.1f ms)\n",
        flood.Sent(), static_cast<unsigned long long>(dropped), handled, rss0, rssPeak,
        rssPeak - rss0, rssAfter, Ms(closeTime).count());
    RecordProperty("rss_peak_growth_kib", static_cast<int>(rssPeak - rss0));
    EXPECT_GT(handled, 0);
    EXPECT_LE(handled, flood.Sent());
    // The queue's 64 MiB with generous room for allocator overhead; freed on closing.
    EXPECT_LT(rssPeak - rss0, 160L * 1024);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // both hold freed memory back
    EXPECT_LT(rssAfter - rss0, 32L * 1024);
#endif
}
