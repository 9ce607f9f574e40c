// The serial port without a line: port list, device paths, open failures, the line settings'
// termios record.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "ops/serial_session.h"
#include "protocol/frames.h"
#include "serial/linux/termios_map.h"
#include "serial_test_support.h"

namespace brenik {
namespace {

namespace fs = std::filesystem;

// Builds a fake sysfs class tree under a temporary folder: each port folder gets a "device" entry
// when it stands for real hardware and a "type" file when given one; ports without a device entry
// or with UART type "0" must be dropped.
TEST(ListComPorts, KeepsRealDevicesWithAnsweringUartsInDirectoryOrder) {
    // The pid keeps parallel runs apart, and the remove_all clears anything a killed earlier run
    // left behind.
    fs::path root = fs::temp_directory_path() / ("brenik-tty-" + std::to_string(::getpid()));
    fs::remove_all(root);
    auto port = [&](const std::string& name, bool device, const char* type) {
        fs::create_directories(root / name);
        // The link's target does not matter here; the test only needs the "device" entry to exist.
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

    // Taking the order from the same directory_iterator means the check fails if ListComPorts
    // sorts or otherwise reorders the names.
    std::vector<std::string> expected;  // the directory's own order, unsorted
    for (const auto& e : fs::directory_iterator(root)) {
        std::string n = e.path().filename();
        if (n == "ttyUSB0" || n == "ttyS1" || n == "ttyACM0" || n == "ttyS2") expected.push_back(n);
    }
    EXPECT_EQ(ListComPorts(root.string()), expected);
    // A tree that does not exist yields an empty list, not an exception.
    EXPECT_TRUE(ListComPorts((root / "missing").string()).empty());
    fs::remove_all(root);
}

// Every port list, the window's and the command line's, passes through one rule.
TEST(TidyPortNames, OnceEachAndNoneWithAControlCharacter) {
    const std::string longName(300, 'P');
    std::vector<std::string> skipped;
    // Worked case: "COM3" stays once, while "com3" and the second "COM3" are dropped as repeats
    // without being reported; the names with a newline or an escape go to skipped; the
    // 300-character name passes, so length alone is no reason to drop a name.
    EXPECT_EQ(TidyPortNames({"COM3", "COM5\nX", "com3", "COM4", "COM3", "\x1B[31mCOM9", longName},
                            &skipped),
              (std::vector<std::string>{"COM3", "COM4", longName}));
    EXPECT_EQ(skipped, (std::vector<std::string>{"COM5\nX", "\x1B[31mCOM9"}));
}

TEST(ComDevicePath, NameOrAbsolutePath) {
    EXPECT_EQ(ComDevicePath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(ComDevicePath("/dev/pts/7"), "/dev/pts/7");
    // An empty name stays empty rather than becoming "/dev/".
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
        // The record holds path, message, kind, OS cause and detail, in that order; a non-empty
        // detail such as the PID and program must appear in the text.
        std::string text = ComOpenFailureText(
            {"/dev/ttyUSB0", kCommOpenError, c.kind, OsCause::Errno(c.err), c.detail});
        EXPECT_NE(text.find("/dev/ttyUSB0"), std::string::npos) << text;
        EXPECT_NE(text.find(c.part), std::string::npos) << text;
    }
}

// A fresh TComm has name COM2, a 10 ms read interval and CTS flow on; sending on a closed port
// returns false, and closing a closed port does nothing.
TEST(TCommClosed, OpenFailuresSendAndClose) {
    EventLoop loop;
    TComm comm(loop);
    EXPECT_EQ(comm.CommName(), "COM2");
    EXPECT_EQ(comm.Timeouts().ReadIntervalTimeout, 10u);
    EXPECT_TRUE(comm.Line().Outx_CtsFlow);
    const std::uint8_t byte = 0x55;
    EXPECT_FALSE(comm.SendData(&byte, 1));  // closed
    comm.ClosePort();                       // nothing to do

    // mkstemp gives a regular file to stand for a path that is no serial port; only its name is
    // used, so the descriptor is closed at once.
    char file[] = "/tmp/brenik-not-a-port-XXXXXX";
    int fd = ::mkstemp(file);
    ASSERT_GE(fd, 0);
    ::close(fd);
    struct Case {
        const char* name;
        std::string path;
        const char* text;
        ErrorKind kind;
        OsCause cause;
    } cases[] = {
        {"missing device", "/dev/brenik-no-such-port", kCommOpenError, ErrorKind::NotFound,
         OsCause::Errno(ENOENT)},
        {"regular file", file, kCommNotComm, ErrorKind::BadArgument, OsCause{}},
    };
    // Each failed open throws ECommsError carrying the message, kind and OS cause (none for the
    // regular file), and leaves ComHandle at 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        comm.SetCommName(c.path);
        try {
            comm.OpenPort();
            ADD_FAILURE() << "opened it";
        } catch (const ECommsError& e) {
            EXPECT_STREQ(e.what(), c.text);
            EXPECT_EQ(e.Kind(), c.kind);
            EXPECT_EQ(e.Cause(), c.cause);
        }
        EXPECT_EQ(comm.ComHandle(), 0u);
    }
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

    // Mark and Space parity both set CMSPAR (sticky parity); PARODD then picks mark, its absence
    // space.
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
    // TByteSize values 0 to 3 map to CS5 to CS8, so value 2 gives CS7.
    for (int i = 0; i < 4; ++i) {
        line.ByteSize = static_cast<TByteSize>(i);
        detail::LineToTermios(line, t);
        EXPECT_EQ(t.c_cflag & CSIZE, sizes[i]);
    }
    // Only input XON/XOFF is switched on, so IXOFF is expected and IXON stays clear; RTS handshake
    // gives CRTSCTS, the parity check INPCK, and XonChar lands in VSTART.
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

}  // namespace
}  // namespace brenik
