// brenikctl serial against brenik-sim on a pseudo-terminal, both as child processes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/event_loop.h"
#include "params/param_form.h"
#include "protocol/frames.h"
#include "serial/comm.h"
#include "serial_test_support.h"
#include "tests/support/serial_module.h"
#include "tests/support/text_checks.h"

namespace brenik {
namespace {

using test::BinDir;
using test::Child;
using test::Has;
using test::SerialSim;

struct CtlResult {
    int rc;
    std::string out, err;
};

CtlResult Ctl(std::vector<std::string> args, int uid = -1) {
    args.insert(args.begin(), BinDir() + "cli/brenikctl");
    Child c(args, uid);
    CtlResult r;
    r.rc = c.Wait(&r.out);
    r.err = c.Stderr();
    return r;
}

std::string TempPath(const std::string& stem) {
    return "/tmp/brenik-cli-" + stem + "-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

TEST(CliSerial, ReadAndSetAgainstTheSimulator) {
    std::string params = TempPath("params"), state = TempPath("state");
    std::ofstream(params) << test::kSimParamsJson;
    SerialSim sim({"--params", params, "--state", state});
    ASSERT_FALSE(sim.Path().empty()) << sim.Process().Stderr();

    CtlResult r = Ctl({"serial", "read", "--port", sim.Path()});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "Port:             " + sim.Path() + "\nWork mode:        ")) << r.out;
    EXPECT_TRUE(Has(r.out, "10.1.2.3")) << r.out;
    EXPECT_TRUE(Has(r.out, "9600")) << r.out;

    // Options not given keep the module's values (read first, then written back).
    r = Ctl({"serial", "set", "--port", sim.Path(), "--dest-port", "4321", "--rs422", "on"});
    EXPECT_EQ(r.rc, 0) << r.err;
    std::ifstream f(state);
    std::stringstream s;
    s << f.rdbuf();
    EXPECT_TRUE(Has(s.str(), "\"dest_port\":4321")) << s.str();
    EXPECT_TRUE(Has(s.str(), "\"rs422\":true")) << s.str();
    EXPECT_TRUE(Has(s.str(), "\"module_ip\":\"10.1.2.3\"")) << s.str();
    EXPECT_TRUE(Has(s.str(), "\"baud_rate\":9600")) << s.str();

    r = Ctl({"serial", "read", "--port", sim.Path(), "--json"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "\"dest_port\":4321")) << r.out;
    EXPECT_TRUE(Has(r.out, "\"port\":\"" + sim.Path() + "\"")) << r.out;
    ::unlink(params.c_str());
    ::unlink(state.c_str());
}

// The serial set is the block read with only the named fields changed: bits of the line byte
// the tool does not model stay.
TEST(CliSerial, SetKeepsTheBitsItDoesNotName) {
    SerialSim sim({"--line-byte", "0xC3"});
    ASSERT_FALSE(sim.Path().empty()) << sim.Process().Stderr();
    CtlResult r = Ctl({"serial", "set", "--port", sim.Path(), "--dest-port", "4001"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(Has(sim.Process().Stderr(), "line byte C3")) << sim.Process().Stderr();
}

// The "K" is the module's first answer to the set frame: a 4B that ends a reply cut in two is
// not it, and a K followed at once by a repeated reply is.
TEST(CliSerial, TheAcknowledgementIsTheFirstAnswerOnly) {
    {
        SerialSim sim({"--set-answer", "reply-split"});
        ASSERT_FALSE(sim.Path().empty()) << sim.Process().Stderr();
        CtlResult r =
            Ctl({"serial", "set", "--port", sim.Path(), "--dest-port", "4001", "--no-verify"});
        EXPECT_EQ(r.rc, 1) << r.out << r.err;
        EXPECT_FALSE(Has(r.out, "answered K")) << r.out;
        EXPECT_TRUE(Has(r.err, "sent its read reply (55 BC ...) instead of the K")) << r.err;
    }
    {
        SerialSim sim({"--set-answer", "k-and-reply"});
        ASSERT_FALSE(sim.Path().empty()) << sim.Process().Stderr();
        CtlResult r =
            Ctl({"serial", "set", "--port", sim.Path(), "--dest-port", "4001", "--no-verify"});
        EXPECT_EQ(r.rc, 0) << r.err;
        EXPECT_TRUE(Has(r.out, "answered K")) << r.out;
    }
}

// By default the tool accepts an answer for as long as the window does (2 s).
TEST(CliSerial, LateAnswerWithinTheWindowsWaitIsTaken) {
    SerialSim sim({"--late", "1700"});
    ASSERT_FALSE(sim.Path().empty()) << sim.Process().Stderr();
    CtlResult r = Ctl({"serial", "read", "--port", sim.Path()});
    EXPECT_EQ(r.rc, 0) << r.err;
}

TEST(CliSerial, FaultsFailWithTheReason) {
    struct Case {
        std::vector<std::string> faults;
        std::string reason;
    } cases[] = {
        {{"--silent"}, "no answer"},
        {{"--bad-checksum"}, "wrong header or checksum"},
        // 33 bytes, in one block or more as the machine hands them over.
        {{"--garbage"}, "the bytes together are not one 32-byte reply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults.front());
        SerialSim sim(c.faults);
        ASSERT_FALSE(sim.Path().empty());
        CtlResult r = Ctl({"serial", "read", "--port", sim.Path(), "--timeout", "400"});
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(Has(r.err, c.reason)) << r.err;
    }
}

// A reply that comes in pieces (a busy machine, a USB adapter) is the answer when the pieces
// together are exactly one valid reply; anything more or less is not.
TEST(CliSerial, ReplyInPiecesIsTakenWhenTheyMakeExactlyOne) {
    auto reply = EncodeComReadReply(DefaultModuleParams());
    const Bytes good(reply.begin(), reply.end());
    Bytes badSum = good;
    badSum[31] = static_cast<std::uint8_t>(badSum[31] + 1);
    Bytes stray = good;
    stray.push_back(0x00);
    // A held-up machine may join pieces before the tool reads them: then fewer pieces (or
    // none) are named, but those named always make the 32 bytes of the reply.
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::size_t> cuts;  // where a 60 ms gap falls
        int rc;
    } cases[] = {
        {"16 + 16", good, {16}, 0},
        {"2 + 30", good, {2}, 0},
        {"three pieces", good, {1, 20}, 0},
        {"wrong checksum", badSum, {16}, 1},
        {"a stray byte after", stray, {16}, 1},
        {"half a reply", Bytes(good.begin(), good.begin() + 20), {10}, 1},
    };
    // The sizes --verbose names: "came in N pieces (A + B ... bytes)" -> N, A + B + ...
    auto namedPieces = [](const std::string& err) {
        std::pair<std::size_t, std::size_t> countAndSum{0, 0};
        const auto at = err.find("pieces (");
        if (at == std::string::npos) return countAndSum;
        const auto came = err.rfind("came in ", at);
        countAndSum.first = std::stoul(err.substr(came + 8));
        std::istringstream sizes(err.substr(at + 8));
        std::size_t n = 0;
        std::string plus;
        while (sizes >> n) {
            countAndSum.second += n;
            if (!(sizes >> plus) || plus != "+") break;
        }
        return countAndSum;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::PtyPair pty;
        ASSERT_TRUE(pty.Ok());
        std::thread module([&] {
            (void)pty.Read(2, 2000);  // the read request
            std::size_t from = 0;
            for (std::size_t cut : c.cuts) {
                pty.Write(Bytes(c.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                c.bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                from = cut;
            }
            pty.Write(Bytes(c.bytes.begin() + static_cast<std::ptrdiff_t>(from), c.bytes.end()));
        });
        CtlResult r =
            Ctl({"serial", "read", "--port", pty.SlavePath(), "--timeout", "800", "--verbose"});
        module.join();
        EXPECT_EQ(r.rc, c.rc) << r.err;
        if (c.rc == 0) {
            EXPECT_TRUE(Has(r.out, "Dest port:")) << r.out;
            const auto [count, sum] = namedPieces(r.err);
            if (count > 0) {
                EXPECT_LE(count, c.cuts.size() + 1) << r.err;
                EXPECT_EQ(sum, 32u) << r.err;
            }
        } else {
            EXPECT_TRUE(Has(r.err, "no valid 32-byte reply")) << r.err;
            EXPECT_FALSE(Has(r.err, "pieces")) << r.err;
        }
    }
}

// A set whose read and read-back replies come in halves: the pieces are taken, the set verified.
TEST(CliSerial, SetWithRepliesInPiecesIsVerified) {
    SerialSim sim({"--split-gap", "250"});
    ASSERT_FALSE(sim.Path().empty()) << sim.Process().Stderr();
    CtlResult r = Ctl({"serial", "set", "--port", sim.Path(), "--dest-port", "4321", "--verbose"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "done, verified")) << r.out;
    // Unless a busy machine joined them first, the halves are named.
    if (Has(r.err, "came in")) {
        EXPECT_TRUE(Has(r.err, "the reply read back came in 2 pieces (16 + 16 bytes)")) << r.err;
    }
}

// Ctrl-C says what was sent and ends the command as an interrupted program (status 130).
TEST(CliSerial, InterruptSaysWhatWasSent) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        const char* simLine;  // the moment of the Ctrl-C
        const char* says;
    } cases[] = {
        {"set, the frame sent",
         {"set", "--dest-port", "4111"},
         "received set frame",
         "interrupted (Ctrl-C): the set frame was being sent on"},
        {"read", {"read"}, "received read request", "interrupted (Ctrl-C): no set was sent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SerialSim sim({"--late", "1500"});
        ASSERT_FALSE(sim.Path().empty()) << sim.Log();
        std::vector<std::string> argv = {BinDir() + "cli/brenikctl", "serial"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        argv.insert(argv.end(), {"--port", sim.Path(), "--timeout", "9000"});
        Child ctl(argv);
        for (int i = 0; i < 100 && !Has(sim.Log(), c.simLine); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(Has(sim.Log(), c.simLine)) << sim.Log();
        ctl.Kill(SIGINT);
        EXPECT_EQ(ctl.Wait(), -SIGINT);
        EXPECT_TRUE(Has(ctl.Stderr(), c.says)) << ctl.Stderr();
    }
}

// A line that never falls silent: the read ends at its time limit and the error counts the
// blocks instead of listing each one.
TEST(CliSerial, EndlessStreamEndsAtTheLimitWithASummary) {
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    std::atomic<bool> stop{false};
    std::thread talker([&] {
        ::fcntl(pty.Master(), F_SETFL, ::fcntl(pty.Master(), F_GETFL) | O_NONBLOCK);
        const Bytes chunk(512, 0x5A);
        std::uint8_t sink[256];
        while (!stop) {
            (void)!::read(pty.Master(), sink, sizeof sink);  // the read request
            if (::write(pty.Master(), chunk.data(), chunk.size()) <= 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    CtlResult r = Ctl({"serial", "read", "--port", pty.SlavePath(), "--timeout", "500"});
    stop = true;
    talker.join();
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(Has(r.err, "byte(s) in all")) << r.err.substr(0, 300);
    EXPECT_LT(r.err.size(), 300u) << r.err.substr(0, 300);
}

TEST(CliSerial, PortsThatCannotBeOpenedSayWhy) {
    const std::string file = TempPath("file");
    std::ofstream(file) << "not a port";
    struct Case {
        const char* name;
        std::string port;
        const char* reason;
    } cases[] = {
        {"missing device", "/dev/brenik-no-such-port", "no such device"},
        // Open in every process, but no serial port: not taken for a busy one.
        {"/dev/null", "/dev/null", "not a serial device"},
        {"regular file", file, "not a serial device"},
        {"/dev/ptmx", "/dev/ptmx", "not a serial device"},
    };
    CtlResult r;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        r = Ctl({"serial", "read", "--port", c.port});
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(Has(r.err, c.reason)) << r.err;
        EXPECT_FALSE(Has(r.err, "in use")) << r.err;
    }
    ::unlink(file.c_str());

    SerialSim sim;
    ASSERT_FALSE(sim.Path().empty());
    {
        EventLoop loop;
        TComm holder(loop);  // another program has the port
        holder.SetCommName(sim.Path());
        holder.OpenPort();
        r = Ctl({"serial", "read", "--port", sim.Path()});
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(Has(r.err, "in use by another program")) << r.err;
        EXPECT_TRUE(Has(r.err, "in use by PID " + std::to_string(::getpid()))) << r.err;
    }
    if (::geteuid() == 0 && Ctl({"--version"}, 65534).rc == 0) {
        // As an ordinary user outside the terminal's group: permission denied, and for a
        // pseudo-terminal the advice is about its owner, not the dialout group.
        r = Ctl({"serial", "read", "--port", sim.Path()}, 65534);
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(Has(r.err, "permission denied; this pseudo-terminal")) << r.err;
        EXPECT_FALSE(Has(r.err, "dialout")) << r.err;
    }
}

// Keys of a parameter file (and of a JSON plan row, read the same way) reach the message with
// their control characters and bytes that are no UTF-8 escaped, never raw on the terminal.
TEST(CliSerial, ParameterFileKeysAreShownEscaped) {
    struct Row {
        const char* name;
        std::string json, says;
    } rows[] = {
        {"unknown key with an escape sequence", "{\"dest_\\u001b[2Jport\":1}",
         "unknown parameter \"dest_\\x1B[2Jport\""},
        {"unknown key with a byte that is no UTF-8", "{\"a\xFF\":1}",
         "unknown parameter \"a\\xFF\""},
        {"a repeated key with a control character", "{\"x\\u0007\":1,\"x\\u0007\":2}",
         "\"x\\x07\" is given twice"},
    };
    const std::string file = TempPath("params");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << row.json;
        // The file is refused before any port is opened.
        CtlResult r = Ctl({"serial", "set", "--port", "/nonexistent/tty", "--params", file});
        EXPECT_EQ(r.rc, 2) << r.err;
        EXPECT_TRUE(Has(r.err, row.says)) << r.err;
        for (char c : r.err) {
            const auto u = static_cast<unsigned char>(c);
            EXPECT_TRUE(u == '\n' || (u >= 0x20 && u < 0x7F)) << "byte " << +u << ": " << r.err;
        }
    }
    ::unlink(file.c_str());
}

TEST(CliSerial, UsageAndHelp) {
    EXPECT_EQ(Ctl({"serial", "read"}).rc, 2);                            // no --port
    EXPECT_EQ(Ctl({"serial", "read", "--port", "x", "--bogus"}).rc, 2);  // unknown option
    EXPECT_EQ(Ctl({"serial", "set", "--port", "x", "--parity", "maybe"}).rc, 2);
    EXPECT_EQ(Ctl({"serial", "read", "--port", "x", "--timeout", "0"}).rc, 2);
    EXPECT_EQ(Ctl({"serial", "frobnicate"}).rc, 2);
    CtlResult h = Ctl({"serial", "set", "--help"});
    EXPECT_EQ(h.rc, 0);
    EXPECT_TRUE(Has(h.out, "--module-ip")) << h.out;
    const std::string checked = "Every value is checked before the port is opened";
    const auto first = h.out.find(checked);
    EXPECT_NE(first, std::string::npos) << h.out;
    EXPECT_EQ(h.out.find(checked, first + 1), std::string::npos) << "said twice:\n" << h.out;
    EXPECT_EQ(Ctl({"serial", "list"}).rc, 0);
}

}  // namespace
}  // namespace brenik
