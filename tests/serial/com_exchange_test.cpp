// The serial exchange without a line: port list, device paths, open failures, and what every
// kind of received block does to the views, the form and the reply timer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "present/main_presenter.h"
#include "protocol/frames.h"
#include "serial/linux/termios_map.h"
#include "serial_test_support.h"
#include "tests/support/memory_controls.h"
#include "tests/support/presenter_rig.h"

namespace brenik {
namespace {

namespace fs = std::filesystem;
using test::BuiltinLanguage;
using test::PresenterRig;

const std::string kDoing = "Operating, please wait a moment...";
const std::string kComIsNo = "Serial is Occupied";
const std::string kSendFailure = "Serial Send Failure，please try again";
const std::string kShown =
    "Parameters has updated to left form.After change Param,click 【Setup via COM】.";
const std::string kHeadErr = "Packet Header error or check sum is not correct";
const std::string kParamFailure = "Param Failure，Please try again";

TEST(ListComPorts, KeepsRealDevicesWithAnsweringUartsInDirectoryOrder) {
    fs::path root = fs::temp_directory_path() / ("brenik-tty-" + std::to_string(::getpid()));
    fs::remove_all(root);
    auto port = [&](const std::string& name, bool device, const char* type) {
        fs::create_directories(root / name);
        if (device) fs::create_directory_symlink("/", root / name / "device");
        if (type) std::ofstream(root / name / "type") << type << "\n";
    };
    port("ttyUSB0", true, nullptr);
    port("tty1", false, nullptr);  // a virtual terminal: nothing behind it
    port("ttyS0", true, "0");      // serial core port without a UART
    port("ttyS1", true, "4");      // a 16550A
    port("ttyACM0", true, nullptr);
    port("ttyS2", true, nullptr);  // no type attribute: kept, the device is never opened
    port("console", false, nullptr);

    std::vector<std::string> expected;  // the directory's own order, unsorted
    for (const auto& e : fs::directory_iterator(root)) {
        std::string n = e.path().filename();
        if (n == "ttyUSB0" || n == "ttyS1" || n == "ttyACM0" || n == "ttyS2") expected.push_back(n);
    }
    EXPECT_EQ(ListComPorts(root.string()), expected);
    EXPECT_TRUE(ListComPorts((root / "missing").string()).empty());
    fs::remove_all(root);
}

// Every port list, the window's and the command line's, passes through one rule.
TEST(TidyPortNames, OnceEachAndNoneWithAControlCharacter) {
    const std::string longName(300, 'P');
    std::vector<std::string> skipped;
    EXPECT_EQ(TidyPortNames({"COM3", "COM5\nX", "com3", "COM4", "COM3", "\x1B[31mCOM9", longName},
                            &skipped),
              (std::vector<std::string>{"COM3", "COM4", longName}));
    EXPECT_EQ(skipped, (std::vector<std::string>{"COM5\nX", "\x1B[31mCOM9"}));
}

TEST(ComDevicePath, NameOrAbsolutePath) {
    EXPECT_EQ(ComDevicePath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(ComDevicePath("/dev/pts/7"), "/dev/pts/7");
    EXPECT_EQ(ComDevicePath(""), "");
}

TEST(ComOpenFailureText, NamesTheReason) {
    struct Case {
        ErrorKind kind;
        int err;
        std::string part;
        std::string detail;
    } cases[] = {
        {ErrorKind::NotFound, ENOENT, "no such device", ""},
        {ErrorKind::Busy, EBUSY, "in use by another program", ""},
        {ErrorKind::Busy, EBUSY, "in use by PID 4242 (minicom)", "in use by PID 4242 (minicom)"},
        {ErrorKind::Denied, EACCES, "'dialout' group", ""},
        {ErrorKind::BadArgument, 0, "not a serial device", ""}};
    for (const auto& c : cases) {
        std::string text = ComOpenFailureText(
            {"/dev/ttyUSB0", kCommOpenError, c.kind, OsCause::Errno(c.err), c.detail});
        EXPECT_NE(text.find("/dev/ttyUSB0"), std::string::npos) << text;
        EXPECT_NE(text.find(c.part), std::string::npos) << text;
    }
}

TEST(TCommClosed, OpenFailuresSendAndClose) {
    EventLoop loop;
    TComm comm(loop);
    EXPECT_EQ(comm.CommName(), "COM2");
    EXPECT_EQ(comm.Timeouts().ReadIntervalTimeout, 10u);
    EXPECT_TRUE(comm.Line().Outx_CtsFlow);
    const std::uint8_t byte = 0x55;
    EXPECT_FALSE(comm.SendData(&byte, 1));  // closed
    comm.ClosePort();                       // nothing to do

    comm.SetCommName("/dev/brenik-no-such-port");
    try {
        comm.OpenPort();
        FAIL() << "opened a missing device";
    } catch (const ECommsError& e) {
        EXPECT_STREQ(e.what(), "Error opening serial port");
        EXPECT_EQ(e.Kind(), ErrorKind::NotFound);
        EXPECT_EQ(e.Cause(), OsCause::Errno(ENOENT));
    }
    EXPECT_EQ(comm.ComHandle(), 0u);

    char file[] = "/tmp/brenik-not-a-port-XXXXXX";
    int fd = ::mkstemp(file);
    ASSERT_GE(fd, 0);
    ::close(fd);
    comm.SetCommName(file);
    try {
        comm.OpenPort();
        FAIL() << "opened a regular file";
    } catch (const ECommsError& e) {
        EXPECT_STREQ(e.what(), "File handle is not a comm handle ");
    }
    EXPECT_EQ(comm.ComHandle(), 0u);
    ::unlink(file);
}

TEST(LineToTermios, DataBitsParityStopBitsAndFlowControl) {
    EventLoop loop;
    TComm comm(loop);
    SerialSession::ConfigurePort(comm);
    CommLineSettings line = comm.Line();
    termios t{};
    detail::LineToTermios(line, t);  // 8N1, no flow control: what every serial command uses
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_iflag & (INPCK | IXON | IXOFF), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);  // raw
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);

    struct Case {
        TParity parity;
        tcflag_t flags;  // of PARENB | PARODD | CMSPAR
    } parities[] = {{TParity::None, 0},
                    {TParity::Odd, PARENB | PARODD},
                    {TParity::Even, PARENB},
                    {TParity::Mark, PARENB | PARODD | CMSPAR},
                    {TParity::Space, PARENB | CMSPAR}};
    for (const auto& c : parities) {
        line.Parity = c.parity;
        detail::LineToTermios(line, t);
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.flags);
    }
    const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    for (int i = 0; i < 4; ++i) {
        line.ByteSize = static_cast<TByteSize>(i);
        detail::LineToTermios(line, t);
        EXPECT_EQ(t.c_cflag & CSIZE, sizes[i]);
    }
    line.StopBits = TStopBits::_2;
    line.RtsControl = TRtsControl::RtsHandshake;
    line.Inx_XonXoffFlow = true;
    line.ParityCheck = true;
    line.XonChar = 0x21;
    detail::LineToTermios(line, t);
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_iflag & (INPCK | IXON | IXOFF), static_cast<tcflag_t>(INPCK | IXOFF));
    EXPECT_EQ(t.c_cc[VSTART], 0x21);
}

// The window's pieces in memory, with a closed component.
struct ExchangeFixture : ::testing::Test, BuiltinLanguage, PresenterRig {
    MainPresenter& ex = presenter;
    int textsSet = (ex.SetTexts(LanguageTable()), 0);
};

TEST_F(ExchangeFixture, EveryKindOfBlock) {
    TModuleParams other = DefaultModuleParams();
    other.ModuleIP = {9, 0, 0, 10};
    other.BaudRate = 9600;
    auto reply = EncodeComReadReply(other);
    Bytes good(reply.begin(), reply.end());
    Bytes badSum = good;
    badSum[30] = 0x01;  // byte 30 changed, checksum not
    auto setFrame = BuildComSetFrame(other);
    Bytes wrongHeader(good);
    wrongHeader[1] = kComSetCode;
    wrongHeader[31] = Sum8(wrongHeader, 2, 30);

    struct Case {
        const char* name;
        Bytes block;
        std::vector<std::string> log;  // after a starting "doing" line
        ComBlockKind kind;
        bool formFilled;
    } cases[] = {
        {"K", {0x4B}, {kDoing, "setup success"}, ComBlockKind::SetAck, false},
        {"KK", {0x4B, 0x4B}, {kDoing}, ComBlockKind::Other, false},
        {"other byte", {0x4C}, {kDoing}, ComBlockKind::Other, false},
        {"reply", good, {kShown}, ComBlockKind::ReadReply, true},
        {"bad checksum", badSum, {kDoing, kHeadErr}, ComBlockKind::BadReply, false},
        {"55 BA header", wrongHeader, {kDoing, kHeadErr}, ComBlockKind::BadReply, false},
        {"33 bytes", Bytes(33, 0x55), {kDoing}, ComBlockKind::Other, false},
        {"set frame echo",
         Bytes(setFrame.begin(), setFrame.end()),
         {kDoing},
         ComBlockKind::Other,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form.Form = LoadDefaultParams();
        views.Log = {kDoing};
        views.Hex = {"【COM Send】", "55 BC "};
        timer.Enable();
        ComBlock r = ex.ComReceive(c.block);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_FALSE(timer.IsEnabled());  // any block stops the reply timer
        EXPECT_EQ(views.LogLines(), c.log);
        ASSERT_EQ(views.HexLines().size(), 4u);
        EXPECT_EQ(views.HexLines()[2], "【COM Receive】");
        EXPECT_EQ(views.HexLines()[3], BytesToHexText(c.block));
        EXPECT_EQ(form.Form, c.formFilled ? ShowParams(other) : LoadDefaultParams());
        if (c.formFilled) {
            EXPECT_EQ(r.params, other);
        }
    }
}

TEST_F(ExchangeFixture, SetFrameBuildAndSendFailures) {
    // Not open: the frame is built (the empty ID becomes "0" in the form), the send fails.
    form.Form.ID = "";
    views.Hex = {"earlier"};
    ex.ComSendSet();
    EXPECT_EQ(form.Form.ID, "0");
    EXPECT_EQ(views.LogLines(), std::vector<std::string>{kSendFailure});
    EXPECT_EQ(views.HexLines(), std::vector<std::string>{"earlier"});

    // A value that does not convert: the failure line only, nothing sent.
    views.Log.clear();
    form.Form.DePort = "65536";
    ex.ComSendSet();
    EXPECT_EQ(views.LogLines(), std::vector<std::string>{kParamFailure});
}

TEST_F(ExchangeFixture, ReadWithoutPortLogsThreeLinesInOrder) {
    // The drop-down was opened on a machine without ports: nothing in the list or selected.
    ports.ClearItems();
    views.Hex = {"earlier"};
    EXPECT_FALSE(ex.BeginComRead());  // nothing left: no reply to wait for
    EXPECT_FALSE(ex.ComOpened());
    ASSERT_TRUE(ex.LastOpenFailure().has_value());
    EXPECT_EQ(ex.LastOpenFailure()->text, "Error opening serial port");
    EXPECT_FALSE(timer.IsEnabled());
    loop.RunFor(kComWaitMs);
    ex.CloseComCommand();
    EXPECT_EQ(timeouts, 0);
    EXPECT_EQ(views.LogLines(), (std::vector<std::string>{kDoing, kComIsNo, kSendFailure}));
    EXPECT_EQ(views.HexLines(), std::vector<std::string>{"earlier"});
}

TEST_F(ExchangeFixture, CloseUpSelectsFirstPort) {
    ports.Entries = {"ttyUSB1", "ttyUSB0"};
    ports.Selected = -1;
    ex.ComListCloseUp();
    EXPECT_EQ(ports.SelectedText(), "ttyUSB1");
    ports.Selected = 1;
    ex.ComListCloseUp();
    EXPECT_EQ(ports.SelectedText(), "ttyUSB0");
}

}  // namespace
}  // namespace brenik
