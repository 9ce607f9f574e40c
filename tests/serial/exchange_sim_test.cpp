// The serial commands as the window runs them (open, send, reply timer, 2000 ms wait, close)
// against brenik-sim on a pseudo-terminal, in each of its fault modes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "present/main_presenter.h"
#include "protocol/frames.h"
#include "serial_test_support.h"
#include "tests/support/memory_controls.h"
#include "tests/support/presenter_rig.h"
#include "tests/support/serial_module.h"

namespace brenik {
namespace {

using namespace test;

std::string TempPath(const std::string& stem) {
    return "/tmp/brenik-" + stem + "-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct SerialExchange : ::testing::Test, BuiltinLanguage, PresenterRig {
    MainPresenter& ex = presenter;
    int textsSet = (ex.SetTexts(LanguageTable()), 0);
    std::string paramsFile, stateFile;
    std::unique_ptr<SerialSim> sim;

    void SetUp() override {
        paramsFile = TempPath("params");
        stateFile = TempPath("state");
        std::ofstream(paramsFile) << test::kSimParamsJson;
    }
    void TearDown() override {
        ::unlink(paramsFile.c_str());
        ::unlink(stateFile.c_str());
    }
    void StartSim(std::vector<std::string> faults) {
        std::vector<std::string> opts = {"--params", paramsFile, "--state", stateFile};
        opts.insert(opts.end(), faults.begin(), faults.end());
        sim = std::make_unique<SerialSim>(opts);
        ASSERT_FALSE(sim->Path().empty()) << sim->Process().Stderr();
        ports.AddItem(sim->Path());
        ports.SelectIndex(0);
    }
    // One serial command exactly as the window runs it.
    void Command(bool set) {
        if (set)
            ex.BeginComSet();
        else
            ex.BeginComRead();
        loop.RunFor(kComWaitMs);
        ex.CloseComCommand();
    }
    std::vector<std::string> ReceivedHex() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i + 1 < views.HexLines().size(); ++i)
            if (views.HexLines()[i] == "【COM Receive】") out.push_back(views.HexLines()[i + 1]);
        return out;
    }
};

TEST_F(SerialExchange, ReadFillsTheFormAndShowsBothFrames) {
    StartSim({"--byte30", "7"});
    Command(false);
    auto reply = EncodeComReadReply(SimParams(), 7);
    EXPECT_EQ(views.LogLines(), std::vector<std::string>{kComShown});
    EXPECT_EQ(views.HexLines(),
              (std::vector<std::string>{"【COM Send】", "55 BC ", "【COM Receive】",
                                        BytesToHexText(reply)}));
    EXPECT_EQ(form.Form, ShowParams(SimParams()));
    EXPECT_EQ(timeouts, 0);
    EXPECT_FALSE(ex.ComOpened());
}

TEST_F(SerialExchange, SetIsAcknowledgedAndTaken) {
    StartSim({});
    form.Form.ModuleIP = "10.9.8.7";
    form.Form.ID = "";  // sent as 0
    Command(true);
    EXPECT_EQ(views.LogLines(), (std::vector<std::string>{kDoing, "setup success"}));
    EXPECT_EQ(ReceivedHex(), std::vector<std::string>{"4B "});
    EXPECT_EQ(timeouts, 0);
    std::string state = ReadFile(stateFile);
    EXPECT_NE(state.find("\"module_ip\":\"10.9.8.7\""), std::string::npos) << state;
    EXPECT_NE(state.find("\"id\":0"), std::string::npos) << state;
}

TEST_F(SerialExchange, FaultModes) {
    auto reply = EncodeComReadReply(SimParams());
    Bytes bad(reply.begin(), reply.end());
    bad[31] = static_cast<std::uint8_t>(bad[31] + 1);
    Bytes stray = {0x00};
    stray.insert(stray.end(), reply.begin(), reply.end());
    struct Case {
        std::vector<std::string> faults;
        std::vector<std::string> log;
        std::vector<std::string> received;
        int timeouts;
    } cases[] = {
        // No answer: the timeout text at 1.5 s, nothing received.
        {{"--silent"}, {kDoing, kComTimeout}, {}, 1},
        // Two halves with a gap: both shown, neither parsed, the timer stopped.
        {{"--split-gap", "250"},
         {kDoing},
         {BytesToHexText(ByteView(reply).first(16)), BytesToHexText(ByteView(reply).last(16))},
         0},
        {{"--bad-checksum"}, {kDoing, kHeadErr}, {BytesToHexText(bad)}, 0},
        // 33 bytes: shown only.
        {{"--garbage"}, {kDoing}, {BytesToHexText(stray)}, 0},
        // After the timer but before the close: the timeout text is replaced by the success.
        {{"--late", "1650"}, {kComShown}, {BytesToHexText(reply)}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults.front());
        ports.ClearItems();
        timeouts = 0;
        form.Form = LoadDefaultParams();
        StartSim(c.faults);
        Command(false);
        EXPECT_EQ(views.LogLines(), c.log);
        EXPECT_EQ(ReceivedHex(), c.received);
        EXPECT_EQ(timeouts, c.timeouts);
        EXPECT_EQ(form.Form == ShowParams(SimParams()), c.log.front() == kComShown);
        sim.reset();
    }
}

TEST_F(SerialExchange, SecondCommandWhileTheFirstWaitsReopensThePort) {
    // A command started during another's wait: its open closes the port first, and the first
    // command's close finds it closed.
    StartSim({});
    ex.BeginComRead();
    loop.RunFor(300);
    ex.BeginComRead();
    EXPECT_TRUE(ex.ComOpened());
    loop.RunFor(300);
    ex.CloseComCommand();
    ex.CloseComCommand();
    EXPECT_EQ(cm1.ComHandle(), 0u);
    EXPECT_EQ(views.LogLines(), std::vector<std::string>{kComShown});
}

}  // namespace
}  // namespace brenik

namespace brenik {
namespace {

// The simulator on its own: frames cut anywhere, stray bytes, a set frame that fails its check.
TEST(SerialSimulator, RecognisesFramesCutAnywhere) {
    test::SerialSim sim;
    ASSERT_FALSE(sim.Path().empty());
    int fd = ::open(sim.Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    auto send = [fd](Bytes b) { ASSERT_EQ(::write(fd, b.data(), b.size()), ssize_t(b.size())); };
    auto receive = [fd](std::size_t n, int ms) {
        Bytes out;
        pollfd p{fd, POLLIN, 0};
        while (out.size() < n && ::poll(&p, 1, ms) > 0) {
            std::uint8_t buf[64];
            ssize_t r = ::read(fd, buf, sizeof buf);
            if (r <= 0) break;
            out.insert(out.end(), buf, buf + r);
        }
        return out;
    };
    auto reply = EncodeComReadReply(DefaultModuleParams());

    send({0x13, 0x55});  // a stray byte, then the request in two pieces
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    send({0xBC});
    EXPECT_EQ(receive(32, 2000), Bytes(reply.begin(), reply.end()));

    TModuleParams p = DefaultModuleParams();
    p.DePort = 4000;
    auto frame = BuildComSetFrame(p);
    Bytes bad(frame.begin(), frame.end());
    bad[30] = static_cast<std::uint8_t>(bad[30] + 1);
    send(bad);  // wrong checksum: no answer
    EXPECT_TRUE(receive(1, 300).empty());
    send(Bytes(frame.begin(), frame.begin() + 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    send(Bytes(frame.begin() + 10, frame.end()));
    EXPECT_EQ(receive(1, 2000), Bytes{kComAck});
    send({0x55, 0xBC});
    auto after = EncodeComReadReply(p);
    EXPECT_EQ(receive(32, 2000), Bytes(after.begin(), after.end()));
    ::close(fd);
}

}  // namespace
}  // namespace brenik
