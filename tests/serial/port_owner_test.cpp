// Who else holds a serial port: UUCP lock files and other processes with the device open, on
// a pseudo-terminal, with child processes as the other programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/event_loop.h"
#include "present/main_presenter.h"
#include "serial/comm.h"
#include "serial/linux/port_owner.h"
#include "serial_test_support.h"
#include "tests/support/memory_controls.h"
#include "tests/support/presenter_rig.h"

namespace brenik {
namespace {

namespace fs = std::filesystem;
using test::PtyPair;

// A child process that opens `path` (when given) and waits; `keepMaster` keeps the test's
// master descriptor of the pseudo-terminal open in it as well (the other end of the line).
// `throughTty`: the child makes `path` its controlling terminal and then holds only /dev/tty.
class Holder {
  public:
    // Forks a child and waits on a pipe until it reports that it is ready. The child writes "r"
    // only after every open it was asked for has worked. If the child exits first, the read
    // returns end of file, `c` stays 0 and Ready() is false. A failed pipe leaves the pid at -1
    // and Ready() false.
    Holder(const std::string& path, int master, bool keepMaster, bool throughTty = false) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            // Without keepMaster only the slave is held. With it the child holds both ends of the
            // line, which the table expects FindPortOwner to ignore.
            if (!keepMaster) ::close(master);
            // setsid gives the child a new session with no controlling terminal, so TIOCSCTTY can
            // adopt the slave. Closing `line` afterwards leaves /dev/tty as the child's only
            // descriptor for the line.
            if (throughTty) {
                ::setsid();
                const int line = ::open(path.c_str(), O_RDWR | O_NOCTTY);
                if (line < 0 || ::ioctl(line, TIOCSCTTY, 0) != 0) ::_exit(1);
                if (::open("/dev/tty", O_RDWR | O_NOCTTY) < 0) ::_exit(1);
                ::close(line);
            } else if (!path.empty() && ::open(path.c_str(), O_RDWR | O_NOCTTY) < 0) {
                ::_exit(1);
            }
            (void)!::write(ready[1], "r", 1);
            // The child never returns into the test; it ends only through the SIGKILL sent by
            // End().
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
        ready_ = c == 'r';
    }
    // Destroying a Holder kills and reaps its child, so no child outlives a case or a test.
    ~Holder() { End(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    pid_t Pid() const { return pid_; }
    bool Ready() const { return ready_; }
    // waitpid after SIGKILL reaps the child, so its descriptors are closed before the caller goes
    // on. The Dead case relies on this to name a process that has ended. The last test relies on
    // it to reopen the port.
    void End() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

  private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

// Per-process temporary directory, emptied when built and removed when destroyed, so each case
// starts with no lock files.
struct LockFolder {
    fs::path dir = fs::temp_directory_path() / ("brenik-lock-" + std::to_string(::getpid()));
    LockFolder() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~LockFolder() { fs::remove_all(dir); }
    // One lock directory, and "/proc" as the process root, so the lookup sees real processes but
    // only this folder's locks.
    PortOwnerPlaces Places() const { return {{dir.string()}, "/proc"}; }
};

// Builds the two lock-file names. For "/dev/pts/3" the short form is "LCK..3" and the path form is
// "LCK..pts_3". The path form assumes the device starts with "/dev/".
std::string LockName(const std::string& device, bool pathForm) {
    if (!pathForm) return "LCK.." + device.substr(device.rfind('/') + 1);
    std::string rest = device.substr(5);  // below /dev/
    for (char& c : rest)
        if (c == '/') c = '_';
    return "LCK.." + rest;
}

TEST(PortOwner, LockFilesAndOpenDescriptorsOfOtherProcesses) {
    enum class Device { Line, DevNull, RegularFile, DevTty, DevPtmx };
    enum class Lock { None, Text, Binary, PathForm, Self };
    // Idle opens nothing and only supplies a live pid. Dead is killed after its pid has been taken
    // for the lock file.
    enum class Who { Nobody, Idle, HoldsDevice, HoldsBothEnds, HoldsLineAsTty, Dead };
    struct Case {
        const char* name;
        Device device;  // the path asked about; Line: the pseudo-terminal's slave
        Lock lock;      // a lock file naming the process `who`
        Who who;        // what the other process does
        bool owned;     // FindPortOwner names that process
    } cases[] = {
        {"free port", Device::Line, Lock::None, Who::Nobody, false},
        {"lock file with the process id as text", Device::Line, Lock::Text, Who::Idle, true},
        {"lock file with the process id as a binary int", Device::Line, Lock::Binary, Who::Idle,
         true},
        {"lock file named after the path below /dev", Device::Line, Lock::PathForm, Who::Idle,
         true},
        {"lock file naming a process that has ended", Device::Line, Lock::Text, Who::Dead, false},
        {"lock file naming this process", Device::Line, Lock::Self, Who::Nobody, false},
        {"another process has the device open", Device::Line, Lock::None, Who::HoldsDevice, true},
        {"the other end holds both sides of the line", Device::Line, Lock::None, Who::HoldsBothEnds,
         false},
        {"another process holds the line only as its /dev/tty", Device::Line, Lock::None,
         Who::HoldsLineAsTty, false},
        // No terminal of its own: nobody holds it, whatever is open or locked.
        {"/dev/null open in another process", Device::DevNull, Lock::None, Who::HoldsDevice, false},
        {"regular file open and locked by another process", Device::RegularFile, Lock::Text,
         Who::HoldsDevice, false},
        {"/dev/tty open in another process", Device::DevTty, Lock::None, Who::HoldsLineAsTty,
         false},
        {"/dev/ptmx open in another process", Device::DevPtmx, Lock::None, Who::HoldsDevice, false},
    };
    // Each case builds its own pseudo-terminal, lock folder and holder, so nothing carries over
    // between cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair pty;
        ASSERT_TRUE(pty.Ok());
        LockFolder locks;
        // A plain file inside the lock folder, used as the RegularFile device.
        const std::string file = (locks.dir / "not-a-port").string();
        std::ofstream(file) << "text";
        std::string device;
        switch (c.device) {
            case Device::Line:
                device = pty.SlavePath();
                break;
            case Device::DevNull:
                device = "/dev/null";
                break;
            case Device::RegularFile:
                device = file;
                break;
            case Device::DevTty:
                device = "/dev/tty";
                break;
            case Device::DevPtmx:
                device = "/dev/ptmx";
                break;
        }
        // The optional holder is destroyed at the end of every iteration, including on continue,
        // which kills its child.
        std::optional<Holder> other;
        if (c.who == Who::HoldsLineAsTty) {
            other.emplace(pty.SlavePath(), pty.Master(), false, true);
            ASSERT_TRUE(other->Ready());
        } else if (c.who != Who::Nobody) {
            // Idle passes an empty path, so the child opens no device.
            const bool opens = c.who == Who::HoldsDevice || c.who == Who::HoldsBothEnds;
            other.emplace(opens ? device : std::string(), pty.Master(),
                          c.who == Who::HoldsBothEnds);
            ASSERT_TRUE(other->Ready());
        }
        // The pid is read before End() in the Dead case, so the lock file still names the killed
        // process.
        const pid_t named = c.lock == Lock::Self ? ::getpid() : other ? other->Pid() : 0;
        if (c.who == Who::Dead) other->End();
        if (c.lock != Lock::None) {
            std::ofstream f(locks.dir / LockName(device, c.lock == Lock::PathForm),
                            std::ios::binary);
            // The binary form writes the native bytes of an int. The text form pads the pid to ten
            // columns and ends it with a newline, as in "     14901\n".
            if (c.lock == Lock::Binary) {
                const int v = named;
                f.write(reinterpret_cast<const char*>(&v), sizeof v);
            } else {
                char text[16];
                std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(named));
                f << text;
            }
        }
        auto owner = FindPortOwner(device, locks.Places());
        EXPECT_EQ(owner.has_value(), c.owned);
        // When an owner was expected but none was found, the check above has already failed, so
        // the dereferences below are skipped.
        if (!c.owned || !owner) continue;
        EXPECT_EQ(owner->pid, named);
        EXPECT_EQ(PortOwnerText(*owner),
                  "in use by PID " + std::to_string(named) + " (" + owner->name + ")");
        EXPECT_FALSE(owner->name.empty());
    }
}

// The two forms of lock files, told apart also when a binary int begins with digit bytes.
TEST(PortOwner, LockFilePidTextOrBinary) {
    LockFolder locks;
    // Builds four raw bytes of the native int, for comparing the binary form against the text
    // form.
    auto binary = [](int pid) { return std::string(reinterpret_cast<const char*>(&pid), 4); };
    const struct {
        const char* name;
        std::string bytes;
        pid_t pid;
    } rows[] = {
        {"text, ten columns", "     14901\n", 14901},
        {"text without a line end", "42", 42},
        {"binary", binary(4242), 4242},
        {"binary whose first byte is a digit", binary(14901), 14901},  // "5:\0\0"
        {"four bytes of text", "123\n", 123},
        {"four bytes no process id can be", "pid?", 0},
        {"empty", "", 0},
    };
    // Every row overwrites the same file with truncation, so only that row's bytes are parsed.
    for (const auto& r : rows) {
        const std::string path = (locks.dir / "LCK..x").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << r.bytes;
        EXPECT_EQ(LockFilePid(path), r.pid) << r.name;
    }
}

// Which character devices are terminals of their own comes from the kernel's list of terminal
// drivers; here a list of one line, for the pseudo-terminal's numbers or near them.
TEST(PortDeviceKind, TakenFromTheListOfTerminalDrivers) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    struct stat st {};
    ASSERT_EQ(::stat(pty.SlavePath().c_str(), &st), 0);
    // The slave's own major and minor numbers are used to build driver lines that match it, miss
    // it, or cover it in a range.
    const unsigned maj = major(st.st_rdev), min = minor(st.st_rdev);
    // One line in the drivers-list layout: driver name, path prefix, major, a minor or a minor
    // range, and a type.
    auto line = [](unsigned major, const std::string& minors, const char* type) {
        return "pty_slave            /dev/pts      " + std::to_string(major) + " " + minors + " " +
               type + "\n";
    };
    const auto n = [](unsigned v) { return std::to_string(v); };
    struct Row {
        const char* name;
        std::optional<std::string> list;  // nullopt: no list to read
        PortDeviceKind kind;
    } rows[] = {
        {"its minor alone", line(maj, n(min), "pty:slave"), PortDeviceKind::Terminal},
        {"a range holding it", line(maj, n(min) + "-" + n(min + 5), "pty:slave"),
         PortDeviceKind::Terminal},
        {"a range above it", line(maj, n(min + 1) + "-" + n(min + 9), "pty:slave"),
         PortDeviceKind::NotTerminal},
        {"another major", line(maj + 1, n(min), "pty:slave"), PortDeviceKind::NotTerminal},
        {"a name for other terminals", line(maj, n(min), "system:/dev/tty"),
         PortDeviceKind::SharedTerminal},
        {"no list: opening finds out", std::nullopt, PortDeviceKind::Terminal},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The folder's directory serves as the proc root. tty/drivers is written only when the row
        // has a list, so the nullopt row finds no file.
        LockFolder proc;  // a stand-in for /proc
        if (row.list) {
            fs::create_directories(proc.dir / "tty");
            std::ofstream(proc.dir / "tty" / "drivers") << *row.list;
        }
        EXPECT_EQ(PortDeviceKindOf(pty.SlavePath(), proc.dir.string()), row.kind);
    }
}

// A terminal program that opened the port without any lock: the port is not opened, and the
// reason names the program.
TEST(PortOwner, PortHeldByAnotherProcessIsNotOpened) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    // The child opens the slave without writing any lock file, so only the open-descriptor check
    // can find it.
    Holder terminal(pty.SlavePath(), pty.Master(), false);
    EventLoop loop;
    TComm comm(loop);
    comm.SetCommName(pty.SlavePath());
    try {
        // The open must throw ECommsError of kind Busy with EBUSY as its cause. Its detail must
        // start with the holder's pid in the "in use by PID" text.
        comm.OpenPort();
        FAIL() << "opened a port another program holds";
    } catch (const ECommsError& e) {
        EXPECT_STREQ(e.what(), "Error opening serial port");
        EXPECT_EQ(e.Kind(), ErrorKind::Busy);
        EXPECT_EQ(e.Cause(), OsCause::Errno(EBUSY));
        EXPECT_EQ(e.Detail().rfind("in use by PID " + std::to_string(terminal.Pid()) + " (", 0), 0u)
            << e.Detail();
    }
    // A refused open leaves the handle at 0.
    EXPECT_EQ(comm.ComHandle(), 0u);
    // Once the holder is killed and reaped, the same TComm opens the port without error.
    terminal.End();
    EXPECT_NO_THROW(comm.OpenPort());
}

// The window's read on such a port: "Serial is Occupied", and nothing reaches the line.
TEST(PortOwner, WindowReadOnAHeldPortSaysOccupied) {
    test::BuiltinLanguage lang;
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    Holder terminal(pty.SlavePath(), pty.Master(), false);
    test::PresenterRig rig;
    rig.ports.AddItem(pty.SlavePath());
    rig.ports.SelectIndex(0);
    MainPresenter& ex = rig.presenter;
    // Texts are set before the read, so the log holds the language table's strings. Its second
    // line is the occupied message.
    ex.SetTexts(LanguageTable());
    ex.BeginComRead();
    EXPECT_FALSE(ex.ComOpened());
    ASSERT_GE(rig.views.LogLines().size(), 2u);
    EXPECT_EQ(rig.views.LogLines()[1], "Serial is Occupied");
    // Nothing reaches the master within 200 ms, so the request frame never went out on the line.
    EXPECT_TRUE(pty.Read(2, 200).empty());
    // The close and the disabled timer leave no open port or pending reply timer when the rig is
    // destroyed.
    ex.CloseComCommand();
    rig.timer.Disable();
}

}  // namespace
}  // namespace brenik
